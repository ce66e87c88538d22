#pragma once

#include "HttpHeader.h"
#include "HttpSettings.h"
#include "HttpUrl.h"
#include "IHttpRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FCurlEasyHandle;
class FCurlHttpResponse;
class FHttpManager;

// A request carried out by libcurl. The game thread sets it up and finishes it; between
// ProcessRequest and completion only the transport thread touches its transfer. The request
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

    // Transport thread, between ProcessRequest and FinishRequest. StartTransfer sets up the
    // handle for this request, which keeps it until EndTransfer gives it back; a request
    // that is waiting or done holds no easy handle.
    bool StartTransfer(std::unique_ptr<FCurlEasyHandle> InHandle);
    CURL* GetEasyHandle() const;
    const std::string& GetHostKey() const { return ParsedURL.GetHostKey(); }
    bool IsCancelRequested() const { return bCancelRequested.load(std::memory_order_acquire); }
    // Keeps what the completion needs of the transfer that ended with Result (or that never
    // started) and frees the rest; returns the handle, if the request had one.
    std::unique_ptr<FCurlEasyHandle> EndTransfer(CURLcode Result);

    // Game thread, once the transport is done with the request: sets the outcome and
    // runs the completion delegate.
    void FinishRequest();

private:
    bool CanChange() const;
    // Empty when the request can go on the wire as it is set up, else what is wrong.
    FString FindSetupProblem();
    // The URL, the callbacks into this request and what every request sets alike.
    bool ApplyFixedOptions();
    bool ApplyVerbAndContent();
    bool ApplySettings();
    bool ApplyHeaders();
    void FailBeforeStart(FHttpManager& StartingManager, const FString& Reason);
    // Whether the connection, TLS included for https, is established.
    bool IsConnected() const;

    static std::size_t ReceiveHeader(char* Buffer, std::size_t Size, std::size_t Count, void* UserData);
    static std::size_t ReceiveContent(char* Buffer, std::size_t Size, std::size_t Count, void* UserData);
    static int CheckProgress(void* UserData, curl_off_t DownloadTotal, curl_off_t DownloadNow, curl_off_t UploadTotal, curl_off_t UploadNow);

    TWeakPtr<FHttpManager, ESPMode::ThreadSafe> Manager;
    FString URL;
    // The URL as the transfer uses it, read at ProcessRequest and freed when the transfer ends.
    FHttpUrl ParsedURL;
    FString Verb = TEXT("GET");
    TArray<FHttpHeader> Headers;
    TArray<uint8> Content;
    FHttpRequestCompleteDelegate CompleteDelegate;
    std::atomic<EHttpRequestStatus> Status{EHttpRequestStatus::NotStarted};
    std::atomic<bool> bCancelRequested{false};

    // The settings in force at ProcessRequest.
    FHttpSettings Settings;
    // Alive from StartTransfer until EndTransfer; libcurl reads them while it sends.
    std::unique_ptr<FCurlEasyHandle> EasyHandle;
    std::string HeaderText;
    std::vector<curl_slist> HeaderList;
    // Made by StartTransfer; the completion gets it.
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
    // Empty for a request that succeeded.
    FString FailureReason;
};
