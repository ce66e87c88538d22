#pragma once

#include "HttpHeader.h"
#include "IHttpResponse.h"

#include <cstddef>

// Filled by the transport thread while the transfer runs; read only after completion.
class FCurlHttpResponse : public IHttpResponse
{
public:
    explicit FCurlHttpResponse(const FString& InURL) : URL(InURL) {}

    FString GetURL() const override { return URL; }
    FString GetHeader(const FString& HeaderName) const override;
    TArray<FString> GetAllHeaders() const override;
    const TArray<uint8>& GetContent() const override { return Content; }
    int32 GetResponseCode() const override { return ResponseCode; }
    FString GetContentAsString() const override;

    // One raw header line as libcurl delivers it, CR LF included. A status line starts the
    // header block afresh, so only the final response's headers remain (RFC 9112, 2.1).
    void AddHeaderLine(const char* Line, std::size_t Size);
    // False when the body would outgrow a byte array.
    bool AppendContent(const char* Data, std::size_t Size);
    void SetResponseCode(int32 InResponseCode) { ResponseCode = InResponseCode; }

private:
    FString URL;
    TArray<FHttpHeader> Headers;
    TArray<uint8> Content;
    int32 ResponseCode = 0;
};
