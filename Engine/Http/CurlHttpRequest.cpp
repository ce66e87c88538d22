#include "CurlHttpRequest.h"

#include "CurlHttpResponse.h"
#include "HttpLog.h"
#include "HttpManager.h"
#include "HttpSettings.h"

#include <algorithm>
#include <string>

namespace
{
struct FLongOption
{
    CURLoption Option;
    long Value;
};

struct FTextOption
{
    CURLoption Option;
    const char* Value;
};

// Every request: no signals from a worker thread, certificates verified, http and https only.
constexpr FLongOption FixedLongOptions[] = {
    {CURLOPT_NOSIGNAL, 1L},
    {CURLOPT_SSL_VERIFYPEER, 1L},
    {CURLOPT_SSL_VERIFYHOST, 2L},
};

constexpr FTextOption FixedTextOptions[] = {
    {CURLOPT_PROTOCOLS_STR, "http,https"},
    {CURLOPT_REDIR_PROTOCOLS_STR, "http,https"},
};

// Headers libcurl would add by itself; an empty value removes them, so that the request
// goes out with the caller's headers (and Host) only. No Expect: 100-continue stall.
constexpr const TCHAR* SuppressedDefaultHeaders[] = {
    TEXT("Accept"),
    TEXT("Expect"),
    TEXT("Content-Type"),
};

// Below this libcurl sends the body with the request head and needs no upload buffer.
constexpr int32 SmallBodySize = 64 * 1024;
constexpr long MinUploadBufferSize = 16 * 1024;

template <typename ValueType>
bool SetOption(CURL* Handle, CURLoption Option, ValueType Value)
{
    return curl_easy_setopt(Handle, Option, Value) == CURLE_OK;
}

// The URL for the log: a userinfo part (RFC 3986, 3.2.1) may hold credentials.
FString MaskUserInfo(const FString& URL)
{
    const int32 AuthorityStart = URL.Find(TEXT("://"));
    if (AuthorityStart < 0)
    {
        return URL;
    }
    const int32 HostStart = AuthorityStart + 3;
    int32 AuthorityEnd = HostStart;
    int32 At = -1;
    for (; AuthorityEnd < URL.Len(); ++AuthorityEnd)
    {
        const TCHAR Char = URL[AuthorityEnd];
        if (Char == TEXT('/') || Char == TEXT('?') || Char == TEXT('#'))
        {
            break;
        }
        if (Char == TEXT('@'))
        {
            At = AuthorityEnd;
        }
    }
    if (At < 0)
    {
        return URL;
    }
    return URL.Left(HostStart) + TEXT("***") + URL.Mid(At);
}

// Empty when libcurl can use the URL, else the reason.
FString CheckURL(const FString& URL)
{
    CURLU* Parsed = curl_url();
    FString Reason;
    const std::string Utf8 = URL.ToUtf8();
    const CURLUcode Code = curl_url_set(Parsed, CURLUPART_URL, Utf8.c_str(), 0);
    if (Code != CURLUE_OK)
    {
        Reason = FString::FromUtf8(curl_url_strerror(Code));
    }
    else
    {
        char* Scheme = nullptr;
        curl_url_get(Parsed, CURLUPART_SCHEME, &Scheme, 0);
        const std::string_view SchemeText = Scheme ? Scheme : "";
        if (SchemeText != "http" && SchemeText != "https")
        {
            Reason = FString::Printf(TEXT("scheme %s is not supported"), FString::FromUtf8(SchemeText));
        }
        curl_free(Scheme);
    }
    curl_url_cleanup(Parsed);
    return Reason;
}
}

DEFINE_LOG_CATEGORY(LogHttp)

FCurlHttpRequest::FCurlHttpRequest(FHttpManager& InManager) : Manager(InManager)
{
}

FCurlHttpRequest::~FCurlHttpRequest()
{
    ReleaseEasyHandle();
}

FString FCurlHttpRequest::GetHeader(const FString& HeaderName) const
{
    return HttpHeaders::GetValue(Headers, HeaderName);
}

TArray<FString> FCurlHttpRequest::GetAllHeaders() const
{
    return HttpHeaders::ToLines(Headers);
}

bool FCurlHttpRequest::CanChange() const
{
    if (GetStatus() == EHttpRequestStatus::Processing)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s is processing and cannot be changed"), MaskUserInfo(URL));
        return false;
    }
    return true;
}

void FCurlHttpRequest::SetURL(const FString& InURL)
{
    if (CanChange())
    {
        URL = InURL;
    }
}

void FCurlHttpRequest::SetVerb(const FString& InVerb)
{
    if (CanChange())
    {
        Verb = InVerb;
    }
}

void FCurlHttpRequest::SetHeader(const FString& HeaderName, const FString& HeaderValue)
{
    if (!CanChange())
    {
        return;
    }
    const int32 Index = HttpHeaders::Find(Headers, HeaderName);
    if (Index >= 0)
    {
        Headers[Index].Value = HeaderValue;
    }
    else
    {
        Headers.Add(FHttpHeader{HeaderName, HeaderValue});
    }
}

void FCurlHttpRequest::SetContent(const TArray<uint8>& ContentPayload)
{
    if (CanChange())
    {
        Content = ContentPayload;
    }
}

void FCurlHttpRequest::SetContent(TArray<uint8>&& ContentPayload)
{
    if (CanChange())
    {
        Content = std::move(ContentPayload);
    }
}

void FCurlHttpRequest::SetContentAsString(const FString& ContentString)
{
    const std::string Utf8 = ContentString.ToUtf8();
    SetContent(TArray<uint8>(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size())));
}

FHttpResponsePtr FCurlHttpRequest::GetResponse() const
{
    return GetStatus() == EHttpRequestStatus::Succeeded ? FHttpResponsePtr(Response) : FHttpResponsePtr();
}

bool FCurlHttpRequest::ProcessRequest()
{
    if (GetStatus() == EHttpRequestStatus::Processing)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s is already processing"), MaskUserInfo(URL));
        return false;
    }
    bCancelRequested.store(false, std::memory_order_release);
    CurlResult = CURLE_OK;
    FailureReason = FString();
    ErrorBuffer[0] = '\0';
    Status.store(EHttpRequestStatus::Processing, std::memory_order_release);

    const FString URLProblem = CheckURL(URL);
    if (!URLProblem.IsEmpty())
    {
        FailBeforeStart(URLProblem);
        return false;
    }
    if (!SetupEasyHandle())
    {
        FailBeforeStart(TEXT("libcurl could not set up the transfer"));
        return false;
    }
    Manager.StartRequest(AsShared());
    return true;
}

void FCurlHttpRequest::CancelRequest()
{
    if (GetStatus() == EHttpRequestStatus::Processing)
    {
        bCancelRequested.store(true, std::memory_order_release);
        Manager.WakeTransport();
    }
}

void FCurlHttpRequest::FailBeforeStart(const FString& Reason)
{
    FailureReason = Reason;
    ReleaseEasyHandle();
    Manager.FinishLater(AsShared());
}

bool FCurlHttpRequest::SetupEasyHandle()
{
    ReleaseEasyHandle();
    EasyHandle = curl_easy_init();
    if (!EasyHandle)
    {
        return false;
    }
    Response = MakeShared<FCurlHttpResponse, ESPMode::ThreadSafe>(URL);
    const std::string UrlUtf8 = URL.ToUtf8();
    bool bOk = SetOption(EasyHandle, CURLOPT_URL, UrlUtf8.c_str())
        && SetOption(EasyHandle, CURLOPT_PRIVATE, static_cast<void*>(this))
        && SetOption(EasyHandle, CURLOPT_ERRORBUFFER, ErrorBuffer)
        && SetOption(EasyHandle, CURLOPT_HEADERFUNCTION, &FCurlHttpRequest::ReceiveHeader)
        && SetOption(EasyHandle, CURLOPT_HEADERDATA, static_cast<void*>(this))
        && SetOption(EasyHandle, CURLOPT_WRITEFUNCTION, &FCurlHttpRequest::ReceiveContent)
        && SetOption(EasyHandle, CURLOPT_WRITEDATA, static_cast<void*>(this));
    for (const FLongOption& Option : FixedLongOptions)
    {
        bOk = bOk && SetOption(EasyHandle, Option.Option, Option.Value);
    }
    for (const FTextOption& Option : FixedTextOptions)
    {
        bOk = bOk && SetOption(EasyHandle, Option.Option, Option.Value);
    }
    return bOk && ApplySettings() && ApplyVerbAndContent() && ApplyHeaders();
}

bool FCurlHttpRequest::ApplySettings()
{
    const FHttpSettings& Settings = Manager.GetSettings();
    bool bOk = true;
    if (Settings.ConnectTimeoutSeconds > 0.0)
    {
        bOk = bOk && SetOption(EasyHandle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Settings.ConnectTimeoutSeconds * 1000.0));
    }
    // libcurl's low-speed limit averages over several seconds; the progress callback sees
    // every byte count change and ends a transfer that stays still for the time-out.
    ActivityTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, Settings.ActivityTimeoutSeconds)));
    BytesMoved = -1;
    bInactive = false;
    bOk = bOk && SetOption(EasyHandle, CURLOPT_NOPROGRESS, 0L)
        && SetOption(EasyHandle, CURLOPT_XFERINFOFUNCTION, &FCurlHttpRequest::CheckProgress)
        && SetOption(EasyHandle, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    if (Settings.TotalTimeoutSeconds > 0.0)
    {
        bOk = bOk && SetOption(EasyHandle, CURLOPT_TIMEOUT_MS, static_cast<long>(Settings.TotalTimeoutSeconds * 1000.0));
    }
    bOk = bOk && SetOption(EasyHandle, CURLOPT_FOLLOWLOCATION, Settings.MaxRedirects > 0 ? 1L : 0L)
        && SetOption(EasyHandle, CURLOPT_MAXREDIRS, static_cast<long>(Settings.MaxRedirects));
    if (Content.Num() > SmallBodySize)
    {
        const long BufferSize = std::clamp(static_cast<long>(Content.Num()), MinUploadBufferSize, std::max(MinUploadBufferSize, static_cast<long>(Settings.UploadBufferSize)));
        bOk = bOk && SetOption(EasyHandle, CURLOPT_UPLOAD_BUFFERSIZE, BufferSize);
    }
    return bOk;
}

bool FCurlHttpRequest::ApplyVerbAndContent()
{
    const std::string VerbUtf8 = Verb.ToUtf8();
    if (VerbUtf8 == "POST" || !Content.IsEmpty())
    {
        // Sent straight from the request's own bytes; libcurl does not copy them.
        static const char NoContent[] = "";
        const void* Body = Content.IsEmpty() ? static_cast<const void*>(NoContent) : static_cast<const void*>(Content.GetData());
        return SetOption(EasyHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Content.Num()))
            && SetOption(EasyHandle, CURLOPT_POSTFIELDS, Body)
            && (VerbUtf8 == "POST" || SetOption(EasyHandle, CURLOPT_CUSTOMREQUEST, VerbUtf8.c_str()));
    }
    if (VerbUtf8 == "GET")
    {
        return SetOption(EasyHandle, CURLOPT_HTTPGET, 1L);
    }
    if (VerbUtf8 == "HEAD")
    {
        return SetOption(EasyHandle, CURLOPT_NOBODY, 1L);
    }
    return SetOption(EasyHandle, CURLOPT_CUSTOMREQUEST, VerbUtf8.c_str());
}

bool FCurlHttpRequest::ApplyHeaders()
{
    for (const FHttpHeader& Header : Headers)
    {
        // "Name;" is libcurl's form for a header with an empty value; "Name:" would remove it.
        const FString Line = Header.Value.IsEmpty() ? Header.Name + TEXT(";") : Header.Name + TEXT(": ") + Header.Value;
        HeaderList = curl_slist_append(HeaderList, Line.ToUtf8().c_str());
    }
    for (const TCHAR* Name : SuppressedDefaultHeaders)
    {
        if (HttpHeaders::Find(Headers, Name) < 0)
        {
            HeaderList = curl_slist_append(HeaderList, (FString(Name) + TEXT(":")).ToUtf8().c_str());
        }
    }
    return HeaderList && SetOption(EasyHandle, CURLOPT_HTTPHEADER, HeaderList);
}

void FCurlHttpRequest::ReleaseEasyHandle()
{
    if (EasyHandle)
    {
        curl_easy_cleanup(EasyHandle);
        EasyHandle = nullptr;
    }
    curl_slist_free_all(HeaderList);
    HeaderList = nullptr;
}

void FCurlHttpRequest::FinishRequest()
{
    const bool bCancelled = CurlResult == CURLE_ABORTED_BY_CALLBACK && IsCancelRequested();
    const bool bSucceeded = FailureReason.IsEmpty() && CurlResult == CURLE_OK && EasyHandle;
    if (bSucceeded)
    {
        long ResponseCode = 0;
        curl_easy_getinfo(EasyHandle, CURLINFO_RESPONSE_CODE, &ResponseCode);
        Response->SetResponseCode(static_cast<int32>(ResponseCode));
    }
    else
    {
        FString Reason = FailureReason;
        if (Reason.IsEmpty())
        {
            Reason = bCancelled ? FString(TEXT("cancelled"))
                : bInactive ? FString(TEXT("no data moved within the activity time-out"))
                : FString::FromUtf8(ErrorBuffer[0] ? ErrorBuffer : curl_easy_strerror(CurlResult));
        }
        UE_LOG(LogHttp, Warning, TEXT("Request to %s failed: %s"), MaskUserInfo(URL), Reason);
        Response.Reset();
    }
    ReleaseEasyHandle();
    Status.store(bSucceeded ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed, std::memory_order_release);
    CompleteDelegate.ExecuteIfBound(AsShared(), GetResponse(), bSucceeded);
}

std::size_t FCurlHttpRequest::ReceiveHeader(char* Buffer, std::size_t Size, std::size_t Count, void* UserData)
{
    static_cast<FCurlHttpRequest*>(UserData)->Response->AddHeaderLine(Buffer, Size * Count);
    return Size * Count;
}

std::size_t FCurlHttpRequest::ReceiveContent(char* Buffer, std::size_t Size, std::size_t Count, void* UserData)
{
    return static_cast<FCurlHttpRequest*>(UserData)->Response->AppendContent(Buffer, Size * Count) ? Size * Count : 0;
}

int FCurlHttpRequest::CheckProgress(void* UserData, curl_off_t DownloadTotal, curl_off_t DownloadNow, curl_off_t UploadTotal, curl_off_t UploadNow)
{
    auto* Request = static_cast<FCurlHttpRequest*>(UserData);
    if (Request->IsCancelRequested())
    {
        return 1;
    }
    const auto Now = std::chrono::steady_clock::now();
    const curl_off_t Moved = DownloadNow + UploadNow;
    if (Moved != Request->BytesMoved)
    {
        Request->BytesMoved = Moved;
        Request->LastActivity = Now;
        return 0;
    }
    if (Request->ActivityTimeout.count() > 0 && Now - Request->LastActivity >= Request->ActivityTimeout)
    {
        Request->bInactive = true;
        return 1;
    }
    return 0;
}
