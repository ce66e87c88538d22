/*
 * Builds a response from the raw pieces libcurl hands over: header lines are split into name and
 * value as they arrive, and body bytes are stored up to a limit. Header text becomes FString at
 * once, the body only when it is asked for as a string.
 */
#include "CurlHttpResponse.h"

#include <algorithm>
#include <string_view>

namespace
{
std::string_view TrimWhitespace(std::string_view Text)
{
    const std::size_t First = Text.find_first_not_of(" \t\r\n");
    if (First == std::string_view::npos)
    {
        // Here substr would throw, as npos lies past the end.
        return {};
    }
    return Text.substr(First, Text.find_last_not_of(" \t\r\n") - First + 1);
}
}

// A negative limit would become a huge size_t in AppendContent, so it is raised to zero.
FCurlHttpResponse::FCurlHttpResponse(const FString& InURL, int32 InMaxContentSize) : URL(InURL), MaxContentSize(std::max(0, InMaxContentSize))
{
}

FString FCurlHttpResponse::GetHeader(const FString& HeaderName) const
{
    return HttpHeaders::GetValue(Headers, HeaderName);
}

TArray<FString> FCurlHttpResponse::GetAllHeaders() const
{
    return HttpHeaders::ToLines(Headers);
}

FString FCurlHttpResponse::GetContentAsString() const
{
    return FString::FromUtf8(std::string_view(reinterpret_cast<const char*>(Content.GetData()), static_cast<std::size_t>(Content.Num())));
}

void FCurlHttpResponse::AddHeaderLine(const char* Line, std::size_t Size)
{
    const std::string_view Text(Line, Size);
    if (Text.starts_with("HTTP/"))
    {
        Headers.Empty();
        return;
    }
    const std::size_t Colon = Text.find(':');
    if (Colon == std::string_view::npos)
    {
        // The blank line that ends a header block lands here.
        return;
    }
    // Splitting at the first colon leaves later ones in the value: "Host: a:80" gives "Host" and
    // "a:80".
    Headers.Add(FHttpHeader{FString::FromUtf8(TrimWhitespace(Text.substr(0, Colon))), FString::FromUtf8(TrimWhitespace(Text.substr(Colon + 1)))});
}

void FCurlHttpResponse::AppendContent(const char* Data, std::size_t Size)
{
    // Content never outgrows the limit, so the difference is not negative. With a limit of 10 and
    // 8 bytes held, 5 more keep 2 and count 3 as discarded.
    const std::size_t Kept = std::min(Size, static_cast<std::size_t>(MaxContentSize - Content.Num()));
    Content.Append(reinterpret_cast<const uint8*>(Data), static_cast<int32>(Kept));
    DiscardedContentSize += Size - Kept;
}
