#pragma once

#include "HttpHeader.h"
#include "IHttpResponse.h"

#include <cstddef>

// Filled by the transport thread while the transfer runs; read only after completion.
class FCurlHttpResponse : public IHttpResponse
{
public:
    // Keeps at most MaxContentSize bytes of the body (none for zero or less).
    FCurlHttpResponse(const FString& InURL, int32 MaxContentSize);

    FString GetURL() const override { return URL; }
    FString GetHeader(const FString& HeaderName) const override;
    TArray<FString> GetAllHeaders() const override;
    const TArray<uint8>& GetContent() const override { return Content; }
    int32 GetResponseCode() const override { return ResponseCode; }
    FString GetContentAsString() const override;

    // One raw header line as libcurl delivers it, CR LF included. A status line starts the
    // header block afresh, so only the final response's headers remain (RFC 9112, 2.1).
    void AddHeaderLine(const char* Line, std::size_t Size);
    // Keeps what fits under the limit and counts the rest, which is dropped. The transfer
    // reads on rather than ending, so that the request completes with the server's status
    // and the connection stays fit for reuse.
    void AppendContent(const char* Data, std::size_t Size);
    uint64 GetDiscardedContentSize() const { return DiscardedContentSize; }
    void SetResponseCode(int32 InResponseCode) { ResponseCode = InResponseCode; }

private:
    FString URL;
    TArray<FHttpHeader> Headers;
    TArray<uint8> Content;
    int32 ResponseCode = 0;
    int32 MaxContentSize = 0;
    uint64 DiscardedContentSize = 0;
};
