#pragma once

#include "HttpHeader.h"
#include "HttpUrl.h"
#include "IHttpRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>

class FCurlHttpResponse;
class FHttpManager;
struct FHttpSettings;

// A request carried out by libcurl. The game thread sets it up and finishes it; between
// ProcessRequest and completion only the transport thread drives its easy handle. The request
// observes the manager that made it without keeping it: a request used after the HTTP module
// is unloaded fails with a warning.
class FCurlHttpRequest : public IHttpRequest, public TSharedFromThis<FCurlHttpRequest, ESPMode::ThreadSafe>
{
public:
    explicit FCurlHttpRequest(const TWeakPtr<FHttpManager, ESPMode::ThreadSafe>& InManager);
    ~FCurlHttpRequest() override;

    FString GetURL() const override { return URL; }
    FString GetHeader(const FString& HeaderName) const override;
    TArray<FString> GetAllHeaders() const override;
    const TArray<uint8>& GetContent() const override { return Content; }

    FString GetVerb() const override { return Verb; }
    void SetURL(const FString& InURL) override;
    void SetVerb(const FString& InVerb) override;
    void SetHeader(const FString& HeaderName, const FString& HeaderValue) override;
    void SetContent(const TArray<uint8>& ContentPayload) override;
    void SetContent(TArray<uint8>&& ContentPayload) override;
    void SetContentAsString(const FString& ContentString) override;

    FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return CompleteDelegate; }

    bool ProcessRequest() override;
    void CancelRequest() override;

    EHttpRequestStatus GetStatus() const override { return Status.load(std::memory_order_acquire); }
    FHttpResponsePtr GetResponse() const override;

    // Transport thread.
    CURL* GetEasyHandle() const { return EasyHandle; }
    void SetCurlResult(CURLcode InResult) { CurlResult = InResult; }
    bool IsCancelRequested() const { return bCancelRequested.load(std::memory_order_acquire); }

    // Game thread, once the transport is done with the request: sets the outcome and
    // runs the completion delegate.
    void FinishRequest();

private:
    bool CanChange() const;
    // Empty when the request can go on the wire as it is set up, else what is wrong.
    FString FindSetupProblem();
    bool SetupEasyHandle(const FHttpSettings& Settings);
    bool ApplyVerbAndContent();
    bool ApplySettings(const FHttpSettings& Settings);
    bool ApplyHeaders();
    void FailBeforeStart(FHttpManager& StartingManager, const FString& Reason);
    void ReleaseEasyHandle();
    // Whether the connection, TLS included for https, is established.
    bool IsConnected() const;

    static std::size_t ReceiveHeader(char* Buffer, std::size_t Size, std::size_t Count, void* UserData);
    static std::size_t ReceiveContent(char* Buffer, std::size_t Size, std::size_t Count, void* UserData);
    static int CheckProgress(void* UserData, curl_off_t DownloadTotal, curl_off_t DownloadNow, curl_off_t UploadTotal, curl_off_t UploadNow);

    TWeakPtr<FHttpManager, ESPMode::ThreadSafe> Manager;
    FString URL;
    // The URL as the transfer uses it, read at ProcessRequest.
    FHttpUrl ParsedURL;
    FString Verb = TEXT("GET");
    TArray<FHttpHeader> Headers;
    TArray<uint8> Content;
    FHttpRequestCompleteDelegate CompleteDelegate;
    std::atomic<EHttpRequestStatus> Status{EHttpRequestStatus::NotStarted};
    std::atomic<bool> bCancelRequested{false};

    // Alive from ProcessRequest until FinishRequest; libcurl reads them while it sends.
    CURL* EasyHandle = nullptr;
    curl_slist* HeaderList = nullptr;
    TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> Response;
    CURLcode CurlResult = CURLE_OK;
    // Transport thread, for the activity time-out: bytes moved so far and when they last
    // changed. The clock runs once the connection is up; until then the connect time-out rules.
    std::chrono::steady_clock::duration ActivityTimeout{};
    curl_off_t BytesMoved = -1;
    std::chrono::steady_clock::time_point LastActivity;
    bool bSecure = false;
    bool bConnected = false;
    bool bInactive = false;
    FString FailureReason;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
};
