/*
 * Reads URLs with libcurl's URL API, either to keep the parse for a transfer or to print the URL
 * in a log line. Both ways go through ReadURL, so they refuse the same malformed texts. Parse then
 * adds its own demands on scheme and host and derives the connection key, while FormatForLog
 * rebuilds the URL from its parts on a temporary handle.
 */
#include "HttpUrl.h"

#include "LogQuote.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <string>

namespace
{
// What a log line shows in place of a part that may hold a secret.
constexpr const TCHAR* Masked = TEXT("***");

// Parts after the path: shown as their delimiter and the mask.
struct FMaskedPart
{
    CURLUPart Part;
    const TCHAR* Delimiter;
};

constexpr FMaskedPart MaskedAfterPath[] = {
    {CURLUPART_QUERY, TEXT("?")},
    {CURLUPART_FRAGMENT, TEXT("#")},
};

// The userinfo of RFC 3986, 3.2.1, as libcurl splits it; any of them masks all.
constexpr CURLUPart UserInfoParts[] = {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS};

// Unicode's control characters (C0, DEL, C1); a NUL would also end libcurl's reading early.
bool IsControlChar(TCHAR Char)
{
    return Char < 0x20 || (Char >= 0x7F && Char <= 0x9F);
}

// libcurl allocates the text it hands out, so it is copied and then freed here; curl_free accepts
// the null left by a failure. No value means that libcurl reports no such part, which FormatForLog
// uses to decide whether to show a mask.
std::optional<std::string> GetPart(CURLU* Handle, CURLUPart Part, unsigned int Flags = 0)
{
    char* Value = nullptr;
    std::optional<std::string> Text;
    if (curl_url_get(Handle, Part, &Value, Flags) == CURLUE_OK && Value)
    {
        Text = Value;
    }
    curl_free(Value);
    return Text;
}

// Empty when libcurl reads URL into Handle, else what is wrong.
FString ReadURL(CURLU* Handle, const FString& URL)
{
    for (int32 Index = 0; Index < URL.Len(); ++Index)
    {
        if (IsControlChar(URL[Index]))
        {
            FString Problem(TEXT("the URL holds a control character, U+"));
            Problem.AppendHex(URL[Index], 4);
            return Problem;
        }
    }
    // With no flags set, libcurl guesses no scheme, so a text like example.com/x is refused.
    const CURLUcode Code = curl_url_set(Handle, CURLUPART_URL, URL.ToUtf8().c_str(), 0);
    if (Code != CURLUE_OK)
    {
        return FString::Printf(TEXT("libcurl does not read it as a URL (%s)"), FString::FromUtf8(curl_url_strerror(Code)));
    }
    return FString();
}
}

FHttpUrl::FHttpUrl() = default;

FHttpUrl::~FHttpUrl()
{
    Reset();
}

void FHttpUrl::Reset()
{
    // curl_url_cleanup ignores null, so Reset may run before any Parse and again in the
    // destructor.
    curl_url_cleanup(Handle);
    Handle = nullptr;
    HostKey = std::string();
    bSecure = false;
}

// A handle from an earlier Parse is reused. After a failure the handle and HostKey are not reset,
// so callers must go by the result before they use either.
bool FHttpUrl::Parse(const FString& URL, FString& OutProblem)
{
    bSecure = false;
    if (!Handle)
    {
        Handle = curl_url();
    }
    if (!Handle)
    {
        OutProblem = TEXT("libcurl could not make a URL handle");
        return false;
    }
    OutProblem = ReadURL(Handle, URL);
    if (!OutProblem.IsEmpty())
    {
        return false;
    }
    const std::string Scheme = GetPart(Handle, CURLUPART_SCHEME).value_or(std::string());
    if (Scheme != "http" && Scheme != "https")
    {
        OutProblem = FString::Printf(TEXT("the scheme %s is not http or https"), QuoteForLog(FString::FromUtf8(Scheme)));
        return false;
    }
    const std::string Host = GetPart(Handle, CURLUPART_HOST).value_or(std::string());
    if (Host.empty())
    {
        OutProblem = TEXT("the URL has no host");
        return false;
    }
    bSecure = Scheme == "https";
    HostKey = GetPart(Handle, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or(std::string()) + "/" + Host;
    // Lowers ASCII letters only, whatever the locale; other bytes stay as they are.
    std::transform(HostKey.begin(), HostKey.end(), HostKey.begin(), [](char Char) { return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char; });
    return true;
}

FString FHttpUrl::FormatForLog(const FString& URL)
{
    CURLU* const Parsed = curl_url();
    if (!Parsed || !ReadURL(Parsed, URL).IsEmpty())
    {
        curl_url_cleanup(Parsed);
        return TEXT("<unparsable URL>");
    }
    const auto Part = [Parsed](CURLUPart Which) { return FString::FromUtf8(GetPart(Parsed, Which).value_or(std::string())); };
    FString Shown = Part(CURLUPART_SCHEME) + TEXT("://");
    for (const CURLUPart UserInfo : UserInfoParts)
    {
        if (GetPart(Parsed, UserInfo))
        {
            Shown += Masked;
            Shown += TEXT("@");
            break;
        }
    }
    FString Host = Part(CURLUPART_HOST);
    // libcurl returns the zone apart from the host: [fe80::1] with zone eth0 is put back together
    // as [fe80::1%25eth0].
    if (const std::optional<std::string> Zone = GetPart(Parsed, CURLUPART_ZONEID); Zone && Host.EndsWith(TEXT("]")))
    {
        // RFC 6874: the zone of a scoped IPv6 address, inside the brackets.
        Host = Host.Left(Host.Len() - 1) + TEXT("%25") + FString::FromUtf8(*Zone) + TEXT("]");
    }
    Shown += Host;
    // Asked without the default-port flag, unlike in Parse, so a port appears only when the URL
    // itself names one.
    if (GetPart(Parsed, CURLUPART_PORT))
    {
        Shown += TEXT(":") + Part(CURLUPART_PORT);
    }
    Shown += Part(CURLUPART_PATH);
    for (const FMaskedPart& After : MaskedAfterPath)
    {
        if (GetPart(Parsed, After.Part))
        {
            Shown += After.Delimiter;
            Shown += Masked;
        }
    }
    curl_url_cleanup(Parsed);
    return QuoteForLog(Shown);
}
