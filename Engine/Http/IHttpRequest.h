#pragma once

#include "Delegate.h"
#include "IHttpBase.h"
#include "SharedPointer.h"

class IHttpRequest;
class IHttpResponse;

using FHttpRequestRef = TSharedRef<IHttpRequest, ESPMode::ThreadSafe>;
using FHttpRequestPtr = TSharedPtr<IHttpRequest, ESPMode::ThreadSafe>;
using FHttpResponsePtr = TSharedPtr<IHttpResponse, ESPMode::ThreadSafe>;

// Called once per started request, on the thread that ticks the HTTP manager, with the
// request, the response (none when the transfer failed) and whether the transfer succeeded.
using FHttpRequestCompleteDelegate = TTSDelegate<void(FHttpRequestPtr, FHttpResponsePtr, bool)>;

enum class EHttpRequestStatus : uint8
{
    NotStarted,
    Processing,
    Failed,
    Succeeded,
};

// A request of the HTTP module. Set everything, then ProcessRequest; while it is
// processing, the setters are refused.
class IHttpRequest : public IHttpBase
{
public:
    virtual FString GetVerb() const = 0;
    virtual void SetURL(const FString& URL) = 0;
    virtual void SetVerb(const FString& Verb) = 0;
    // Replaces a header of the same name (case-insensitive).
    virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;
    // Keeps its own copy of the bytes.
    virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;
    virtual void SetContent(TArray<uint8>&& ContentPayload) = 0;
    virtual void SetContentAsString(const FString& ContentString) = 0;

    virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;

    // Hands the request to the HTTP module and returns at once; false when it could not
    // start, in which case it completes as failed at the next tick. A request whose HTTP
    // module is shutting down or unloaded fails at once with a warning and without a
    // completion call, since no tick of that module follows. The method must be a token and
    // so must header names; header values must hold no CR, LF or NUL (RFC 9110, 5.5, 9.1).
    virtual bool ProcessRequest() = 0;
    // Ends a request in flight; it completes as failed.
    virtual void CancelRequest() = 0;

    virtual EHttpRequestStatus GetStatus() const = 0;
    // The response once the request has succeeded, else none.
    virtual FHttpResponsePtr GetResponse() const = 0;
};
