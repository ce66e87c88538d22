/*
 * Runs an HTTP request through a libcurl easy handle. ProcessRequest checks the request and hands
 * it to the manager, StartTransfer turns its fields into libcurl options, static callbacks collect
 * the response and watch for cancellation or a stall, EndTransfer records the outcome and gives
 * the handle back, and FinishRequest publishes the status and runs the completion delegate. While
 * the status is Processing the setters refuse changes, because libcurl reads the body straight
 * from this object. FailureReason carries the verdict between these steps; empty means that
 * nothing has failed so far.
 */
#include "CurlHttpRequest.h"

#include "CurlEasyHandle.h"
#include "CurlHttpResponse.h"
#include "HttpLog.h"
#include "HttpManager.h"
#include "HttpSettings.h"
#include "LogQuote.h"
#include "StringConv.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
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

// Headers libcurl would add by itself, each with the line that removes it, so that the request
// goes out with the caller's headers (and Host) only. No Expect: 100-continue stall.
struct FSuppressedHeader
{
    const TCHAR* Name;
    const char* Line;
};

// GetSuppressedNames keeps this order, so ApplyHeaders can use one index for both the name and the
// line.
constexpr FSuppressedHeader SuppressedDefaultHeaders[] = {
    {TEXT("Accept"), "Accept:"},
    {TEXT("Expect"), "Expect:"},
    {TEXT("Content-Type"), "Content-Type:"},
};

// Below this libcurl sends the body with the request head and needs no upload buffer.
constexpr int32 SmallBodySize = 64 * 1024;
constexpr long MinUploadBufferSize = 16 * 1024;

// curl_easy_setopt is variadic and converts nothing, so the value must already have the type the
// option expects; hence the 1L and curl_off_t at the calls.
template <typename ValueType>
bool SetOption(CURL* Handle, CURLoption Option, ValueType Value)
{
    return curl_easy_setopt(Handle, Option, Value) == CURLE_OK;
}

// Empty when method and headers can go out as they are, else what is wrong: libcurl writes
// them verbatim, so a line break in one would start a header line of its own.
FString CheckVerbAndHeaders(const FString& Verb, const TArray<FHttpHeader>& Headers)
{
    if (!HttpHeaders::IsToken(Verb))
    {
        return FString::Printf(TEXT("the method %s is not a token (RFC 9110, 9.1)"), QuoteForLog(Verb));
    }
    for (const FHttpHeader& Header : Headers)
    {
        if (!HttpHeaders::IsToken(Header.Name))
        {
            return FString::Printf(TEXT("the header name %s is not a token (RFC 9110, 5.1)"), QuoteForLog(Header.Name));
        }
        // The value itself stays out of the log: it may be a credential.
        const int32 Forbidden = HttpHeaders::FindForbiddenValueChar(Header.Value);
        if (Forbidden >= 0)
        {
            const TCHAR* Name = Header.Value[Forbidden] == TEXT('\r') ? TEXT("CR") : Header.Value[Forbidden] == TEXT('\n') ? TEXT("LF") : TEXT("NUL");
            return FString::Printf(TEXT("the value of header %s holds %s, which a field value must not (RFC 9110, 5.5)"), QuoteForLog(Header.Name), Name);
        }
    }
    return FString();
}

// The names of SuppressedDefaultHeaders as engine texts, made once.
const TArray<FString>& GetSuppressedNames()
{
    // A static local is initialized once even when several threads arrive together, and is only
    // read afterwards.
    static const TArray<FString> Names = [] {
        TArray<FString> Made;
        for (const FSuppressedHeader& Suppressed : SuppressedDefaultHeaders)
        {
            Made.Add(FString(Suppressed.Name));
        }
        return Made;
    }();
    return Names;
}

// Appends the UTF-8 form of Text. Header text is ASCII but for rare values; its ASCII start
// is copied unit by unit, cheaper for a short text than the converter's set-up.
void AppendUtf8(std::string& Out, const FString& Text)
{
    const TCHAR* const Chars = *Text;
    const int32 Count = Text.Len();
    int32 Ascii = 0;
    while (Ascii < Count && Chars[Ascii] < 0x80)
    {
        ++Ascii;
    }
    const std::size_t Start = Out.size();
    Out.resize(Start + static_cast<std::size_t>(Ascii + StringConv::Utf8Length(Chars + Ascii, Count - Ascii)));
    char* const Dest = Out.data() + Start;
    for (int32 Index = 0; Index < Ascii; ++Index)
    {
        Dest[Index] = static_cast<char>(Chars[Index]);
    }
    StringConv::EncodeUtf8(Chars + Ascii, Count - Ascii, reinterpret_cast<UTF8CHAR*>(Dest + Ascii));
}
}

// The manager is held weakly, so a request that a caller keeps does not keep the manager alive;
// each use has to pin it and cope with null.
FCurlHttpRequest::FCurlHttpRequest(const TWeakPtr<FHttpManager, ESPMode::ThreadSafe>& InManager) : Manager(InManager)
{
}

FCurlHttpRequest::~FCurlHttpRequest() = default;

FString FCurlHttpRequest::GetHeader(const FString& HeaderName) const
{
    return HttpHeaders::GetValue(Headers, HeaderName);
}

TArray<FString> FCurlHttpRequest::GetAllHeaders() const
{
    return HttpHeaders::ToLines(Headers);
}

// Goes by the status alone, so changes are possible again as soon as FinishRequest has stored an
// end state, even from within the completion delegate.
bool FCurlHttpRequest::CanChange() const
{
    if (GetStatus() == EHttpRequestStatus::Processing)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s is processing and cannot be changed"), FHttpUrl::FormatForLog(URL));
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
    // Setting a header again replaces its value in place; its position and the name as first given
    // stay.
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
    // The move happens only after the check, so a refused call leaves the caller's array as it
    // was.
    if (CanChange())
    {
        Content = std::move(ContentPayload);
    }
}

void FCurlHttpRequest::SetContentAsString(const FString& ContentString)
{
    const std::string Utf8 = ContentString.ToUtf8();
    // Only the bytes are set; a Content-Type header stays up to the caller.
    SetContent(TArray<uint8>(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size())));
}

FHttpResponsePtr FCurlHttpRequest::GetResponse() const
{
    // The status is tested first because Response exists, still being filled, while the transfer
    // runs.
    return GetStatus() == EHttpRequestStatus::Succeeded ? FHttpResponsePtr(Response) : FHttpResponsePtr();
}

// Returns true only when the request was handed to the manager for transfer. Without a usable
// manager it fails at once and no delegate runs; a bad URL, method or header also returns false
// but still goes through FinishLater.
bool FCurlHttpRequest::ProcessRequest()
{
    if (GetStatus() == EHttpRequestStatus::Processing)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s is already processing"), FHttpUrl::FormatForLog(URL));
        return false;
    }
    // Refused at once, without completion: no tick would deliver one, and a retrying handler would keep shut-down busy.
    const TSharedPtr<FHttpManager, ESPMode::ThreadSafe> StartingManager = Manager.Pin();
    const TCHAR* Refusal = !StartingManager ? TEXT("the HTTP module that made it is no longer loaded")
        : StartingManager->IsShuttingDown() ? TEXT("the HTTP module is shutting down")
        : nullptr;
    if (Refusal)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s failed: %s"), FHttpUrl::FormatForLog(URL), Refusal);
        Response.Reset();
        Status.store(EHttpRequestStatus::Failed, std::memory_order_release);
        return false;
    }
    // What an earlier run left is cleared before Processing is stored, so the same request object
    // can be processed again.
    bCancelRequested.store(false, std::memory_order_release);
    CurlResult = CURLE_OK;
    FailureReason = FString();
    Response.Reset();
    // No real byte count equals -1, so the first CheckProgress call that passes the cancel test
    // counts as activity and starts the clock.
    BytesMoved = -1;
    bConnected = false;
    bInactive = false;
    Settings = StartingManager->GetSettings();
    Status.store(EHttpRequestStatus::Processing, std::memory_order_release);

    const FString Problem = FindSetupProblem();
    if (!Problem.IsEmpty())
    {
        FailBeforeStart(*StartingManager, Problem);
        return false;
    }
    StartingManager->StartRequest(AsShared());
    return true;
}

void FCurlHttpRequest::CancelRequest()
{
    if (GetStatus() != EHttpRequestStatus::Processing)
    {
        return;
    }
    // This only asks for the end: CheckProgress sees the flag and aborts the transfer, and the
    // status stays Processing until FinishRequest. The flag is set before the wake-up so that the
    // woken transport can see it.
    bCancelRequested.store(true, std::memory_order_release);
    if (const TSharedPtr<FHttpManager, ESPMode::ThreadSafe> RunningManager = Manager.Pin())
    {
        RunningManager->WakeTransport();
    }
    else
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s cannot be cancelled: the HTTP module that made it is no longer loaded"), FHttpUrl::FormatForLog(URL));
    }
}

// Besides checking, this fills ParsedURL, which ApplyFixedOptions later gives to libcurl. Method
// and headers are looked at only when the URL parses, so one problem is reported at a time.
FString FCurlHttpRequest::FindSetupProblem()
{
    FString URLProblem;
    return ParsedURL.Parse(URL, URLProblem) ? CheckVerbAndHeaders(Verb, Headers) : URLProblem;
}

void FCurlHttpRequest::FailBeforeStart(FHttpManager& StartingManager, const FString& Reason)
{
    // A non-empty reason is what makes FinishRequest report failure, as there is no libcurl result
    // to go by.
    FailureReason = Reason;
    ParsedURL.Reset();
    StartingManager.FinishLater(AsShared());
}

// InHandle must not be null, and ParsedURL must hold the URL parsed by FindSetupProblem. On false
// the handle stays here until EndTransfer returns it, which also keeps the reason set below.
bool FCurlHttpRequest::StartTransfer(std::unique_ptr<FCurlEasyHandle> InHandle)
{
    EasyHandle = std::move(InHandle);
    // Made before the transfer can begin, since the receive callbacks use Response without testing
    // it.
    Response = MakeShared<FCurlHttpResponse, ESPMode::ThreadSafe>(URL, Settings.MaxResponseBodySize);
    bSecure = ParsedURL.IsSecure();
    if (ApplyFixedOptions() && ApplySettings() && ApplyVerbAndContent() && ApplyHeaders())
    {
        return true;
    }
    FailureReason = TEXT("libcurl could not set up the transfer");
    return false;
}

CURL* FCurlHttpRequest::GetEasyHandle() const
{
    return EasyHandle ? EasyHandle->Get() : nullptr;
}

bool FCurlHttpRequest::ApplyFixedOptions()
{
    CURL* const Handle = EasyHandle->Get();
    // libcurl keeps the URL handle and the raw this pointers without owning them, so the request
    // must stay alive, with ParsedURL untouched, until the transfer has ended.
    bool bOk = SetOption(Handle, CURLOPT_CURLU, ParsedURL.GetHandle())
        && SetOption(Handle, CURLOPT_PRIVATE, static_cast<void*>(this))
        && SetOption(Handle, CURLOPT_HEADERFUNCTION, &FCurlHttpRequest::ReceiveHeader)
        && SetOption(Handle, CURLOPT_HEADERDATA, static_cast<void*>(this))
        && SetOption(Handle, CURLOPT_WRITEFUNCTION, &FCurlHttpRequest::ReceiveContent)
        && SetOption(Handle, CURLOPT_WRITEDATA, static_cast<void*>(this));
    for (const FLongOption& Option : FixedLongOptions)
    {
        bOk = bOk && SetOption(Handle, Option.Option, Option.Value);
    }
    for (const FTextOption& Option : FixedTextOptions)
    {
        bOk = bOk && SetOption(Handle, Option.Option, Option.Value);
    }
    return bOk;
}

bool FCurlHttpRequest::ApplySettings()
{
    CURL* const Handle = EasyHandle->Get();
    bool bOk = true;
    // Zero or less leaves the option unset, so libcurl's default connect time-out applies; 2.5
    // seconds become 2500 ms.
    if (Settings.ConnectTimeoutSeconds > 0.0)
    {
        bOk = bOk && SetOption(Handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Settings.ConnectTimeoutSeconds * 1000.0));
    }
    // libcurl's low-speed limit averages over several seconds; the progress callback sees
    // every byte count change and ends a transfer that stays still for the time-out.
    ActivityTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, Settings.ActivityTimeoutSeconds)));
    // Progress reporting is off by default; without the 0 libcurl would not call CheckProgress,
    // and neither cancellation nor the activity time-out would work.
    bOk = bOk && SetOption(Handle, CURLOPT_NOPROGRESS, 0L)
        && SetOption(Handle, CURLOPT_XFERINFOFUNCTION, &FCurlHttpRequest::CheckProgress)
        && SetOption(Handle, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    // Left unset, the transfer as a whole has no time limit.
    if (Settings.TotalTimeoutSeconds > 0.0)
    {
        bOk = bOk && SetOption(Handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Settings.TotalTimeoutSeconds * 1000.0));
    }
    // With MaxRedirects 0 following is switched off, so a redirect answer is delivered as the
    // response instead of ending in a too-many-redirects error.
    bOk = bOk && SetOption(Handle, CURLOPT_FOLLOWLOCATION, Settings.MaxRedirects > 0 ? 1L : 0L)
        && SetOption(Handle, CURLOPT_MAXREDIRS, static_cast<long>(Settings.MaxRedirects));
    if (Content.Num() > SmallBodySize)
    {
        // A body of 100000 bytes gets a 65536 byte buffer when that is the setting, and 100000
        // when the setting is larger. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp requires.
        const long BufferSize = std::clamp(static_cast<long>(Content.Num()), MinUploadBufferSize, std::max(MinUploadBufferSize, static_cast<long>(Settings.UploadBufferSize)));
        bOk = bOk && SetOption(Handle, CURLOPT_UPLOAD_BUFFERSIZE, BufferSize);
    }
    return bOk;
}

bool FCurlHttpRequest::ApplyVerbAndContent()
{
    CURL* const Handle = EasyHandle->Get();
    const std::string VerbUtf8 = Verb.ToUtf8();
    // Setting POSTFIELDS turns the transfer into a POST; for another method with a body, such as
    // PUT, CUSTOMREQUEST then replaces just the method word.
    if (VerbUtf8 == "POST" || !Content.IsEmpty())
    {
        // Sent straight from the request's own bytes; libcurl does not copy them.
        static const char NoContent[] = "";
        // A null POSTFIELDS would make libcurl ask a read callback for the body, so an empty POST
        // points at an empty text instead.
        const void* Body = Content.IsEmpty() ? static_cast<const void*>(NoContent) : static_cast<const void*>(Content.GetData());
        // The size is given because the body may hold zero bytes and has no terminator; libcurl
        // would otherwise measure it with strlen.
        return SetOption(Handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Content.Num()))
            && SetOption(Handle, CURLOPT_POSTFIELDS, Body)
            && (VerbUtf8 == "POST" || SetOption(Handle, CURLOPT_CUSTOMREQUEST, VerbUtf8.c_str()));
    }
    if (VerbUtf8 == "GET")
    {
        return SetOption(Handle, CURLOPT_HTTPGET, 1L);
    }
    if (VerbUtf8 == "HEAD")
    {
        // NOBODY is needed rather than a custom method word, with which libcurl would wait for a
        // body that a HEAD answer does not have.
        return SetOption(Handle, CURLOPT_NOBODY, 1L);
    }
    // libcurl copies this text, so the local VerbUtf8 may go away on return.
    return SetOption(Handle, CURLOPT_CUSTOMREQUEST, VerbUtf8.c_str());
}

bool FCurlHttpRequest::ApplyHeaders()
{
    // One block of zero-terminated lines, which libcurl reads through list nodes of our own:
    // no allocation per line. A UTF-16 unit takes at most three bytes.
    std::size_t Capacity = 0;
    for (const FHttpHeader& Header : Headers)
    {
        // The last 3 bytes are for ": " and the terminator. Name "X-A" with value "b" reserves 3 *
        // 4 + 3 = 15 bytes and uses 7.
        Capacity += 3 * static_cast<std::size_t>(Header.Name.Len() + Header.Value.Len()) + 3;
    }
    for (const FSuppressedHeader& Suppressed : SuppressedDefaultHeaders)
    {
        Capacity += std::strlen(Suppressed.Line) + 1;
    }
    HeaderText.reserve(Capacity);
    HeaderList.reserve(static_cast<std::size_t>(Headers.Num()) + std::size(SuppressedDefaultHeaders));
    for (const FHttpHeader& Header : Headers)
    {
        AppendUtf8(HeaderText, Header.Name);
        // "Name;" is libcurl's form for a header with an empty value; "Name:" would remove it.
        HeaderText += Header.Value.IsEmpty() ? ";" : ": ";
        AppendUtf8(HeaderText, Header.Value);
        HeaderText += '\0';
    }
    for (int32 Index = 0; Index < GetSuppressedNames().Num(); ++Index)
    {
        // A default is suppressed only when the caller set no header of that name.
        if (HttpHeaders::Find(Headers, GetSuppressedNames()[Index]) < 0)
        {
            const char* const Line = SuppressedDefaultHeaders[Index].Line;
            HeaderText.append(Line, std::strlen(Line) + 1);
        }
    }
    // Node pointers are taken only now that HeaderText is complete, and the nodes are linked only
    // once HeaderList is; growth of either could move what is pointed at.
    for (std::size_t Start = 0; Start < HeaderText.size(); Start += std::strlen(HeaderText.data() + Start) + 1)
    {
        HeaderList.push_back(curl_slist{HeaderText.data() + Start, nullptr});
    }
    for (std::size_t Index = 1; Index < HeaderList.size(); ++Index)
    {
        HeaderList[Index - 1].next = &HeaderList[Index];
    }
    // libcurl does not copy the list, so HeaderList and HeaderText must stay unchanged until
    // EndTransfer.
    return SetOption(EasyHandle->Get(), CURLOPT_HTTPHEADER, HeaderList.empty() ? nullptr : HeaderList.data());
}

std::unique_ptr<FCurlEasyHandle> FCurlHttpRequest::EndTransfer(CURLcode Result)
{
    CurlResult = Result;
    // A reason already set, such as the one from StartTransfer, is more exact than Result and is
    // kept.
    if (!FailureReason.IsEmpty())
    {
    }
    else if (Result == CURLE_OK && EasyHandle)
    {
        long ResponseCode = 0;
        curl_easy_getinfo(EasyHandle->Get(), CURLINFO_RESPONSE_CODE, &ResponseCode);
        Response->SetResponseCode(static_cast<int32>(ResponseCode));
    }
    else
    {
        // The buffer's text is the more detailed one; the general text for Result serves when the
        // buffer is empty or there is no handle.
        const char* const ErrorText = EasyHandle && EasyHandle->GetErrorText()[0] ? EasyHandle->GetErrorText() : curl_easy_strerror(Result);
        // CheckProgress aborts with the same libcurl result for a cancellation and for a stall, so
        // the two flags tell them apart.
        FailureReason = Result == CURLE_ABORTED_BY_CALLBACK && IsCancelRequested() ? FString(TEXT("cancelled"))
            : bInactive ? FString(TEXT("no data moved within the activity time-out"))
            : QuoteForLog(FString::FromUtf8(ErrorText));
        // No completion gets the response of a failed transfer; only a cut body is still told of.
        if (Response && Response->GetDiscardedContentSize() == 0)
        {
            Response.Reset();
        }
    }
    HeaderList = {};
    HeaderText = {};
    ParsedURL.Reset();
    // The returned handle still has options that point into this request, so it needs
    // FCurlEasyHandle::Reset before it serves another transfer.
    return std::move(EasyHandle);
}

void FCurlHttpRequest::FinishRequest()
{
    const bool bSucceeded = FailureReason.IsEmpty() && Response;
    if (Response && Response->GetDiscardedContentSize() > 0)
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s: the response body was cut at %s bytes (MaxResponseBodySize); %s bytes past it were discarded"),
            FHttpUrl::FormatForLog(URL), FString::FromInt(Response->GetContent().Num()), FString::FromInt64(static_cast<int64>(Response->GetDiscardedContentSize())));
    }
    if (bSucceeded)
    {
        const int32 ResponseCode = Response->GetResponseCode();
        // The completion flag tells only that a response came; a refusal would otherwise go unseen.
        if (ResponseCode < 200 || ResponseCode > 299)
        {
            UE_LOG(LogHttp, Warning, TEXT("Request to %s was answered with status %s"), FHttpUrl::FormatForLog(URL), FString::FromInt(ResponseCode));
        }
    }
    else
    {
        UE_LOG(LogHttp, Warning, TEXT("Request to %s failed: %s"), FHttpUrl::FormatForLog(URL), FailureReason);
        // Drops a response that EndTransfer kept only so that the cut could be logged above.
        Response.Reset();
    }
    // Stored once Response is settled and before the delegate runs: GetResponse gives null until
    // the status is Succeeded, and the handler may want to change or restart the request.
    Status.store(bSucceeded ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed, std::memory_order_release);
    CompleteDelegate.ExecuteIfBound(AsShared(), GetResponse(), bSucceeded);
}

std::size_t FCurlHttpRequest::ReceiveHeader(char* Buffer, std::size_t Size, std::size_t Count, void* UserData)
{
    static_cast<FCurlHttpRequest*>(UserData)->Response->AddHeaderLine(Buffer, Size * Count);
    // Reporting the full count tells libcurl that all was taken; a smaller one would abort the
    // transfer.
    return Size * Count;
}

std::size_t FCurlHttpRequest::ReceiveContent(char* Buffer, std::size_t Size, std::size_t Count, void* UserData)
{
    static_cast<FCurlHttpRequest*>(UserData)->Response->AppendContent(Buffer, Size * Count);
    // Bytes past the body limit are reported as taken too, so an overlong body is cut and does not
    // fail the transfer.
    return Size * Count;
}

// For https the end of the TLS handshake counts, not the TCP connect, so a stalled handshake is
// not yet taken for a connection.
bool FCurlHttpRequest::IsConnected() const
{
    // A reused connection reports no connect times of its own, only the pre-transfer time.
    for (const CURLINFO Info : {bSecure ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, CURLINFO_PRETRANSFER_TIME_T})
    {
        curl_off_t Microseconds = 0;
        if (curl_easy_getinfo(EasyHandle->Get(), Info, &Microseconds) == CURLE_OK && Microseconds > 0)
        {
            return true;
        }
    }
    return false;
}

// libcurl calls this repeatedly during the transfer; a non-zero return aborts it. Upload and
// download are added up, so movement in either direction counts as activity.
int FCurlHttpRequest::CheckProgress(void* UserData, curl_off_t DownloadTotal, curl_off_t DownloadNow, curl_off_t UploadTotal, curl_off_t UploadNow)
{
    auto* Request = static_cast<FCurlHttpRequest*>(UserData);
    if (Request->IsCancelRequested())
    {
        return 1;
    }
    const auto Now = std::chrono::steady_clock::now();
    const curl_off_t Moved = DownloadNow + UploadNow;
    // Bytes only move over an established connection.
    Request->bConnected = Request->bConnected || Moved > 0 || Request->IsConnected();
    // Until a connection exists the clock is restarted at each call, which leaves that phase to
    // the connect time-out.
    if (Moved != Request->BytesMoved || !Request->bConnected)
    {
        Request->BytesMoved = Moved;
        Request->LastActivity = Now;
        return 0;
    }
    // With a time-out of 30 s and a count that last changed at second 10, the first call at or
    // after second 40 aborts. A time-out of zero turns the test off.
    if (Request->ActivityTimeout.count() > 0 && Now - Request->LastActivity >= Request->ActivityTimeout)
    {
        Request->bInactive = true;
        return 1;
    }
    return 0;
}
