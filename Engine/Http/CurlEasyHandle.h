#pragma once

#include "CoreTypes.h"

#include <curl/curl.h>

#include <memory>

// A libcurl easy handle with the buffer where libcurl describes its failures. The transport
// thread hands one to each transfer it starts and takes it back when the transfer ends, so
// that only the transfers inside libcurl hold one.
class FCurlEasyHandle
{
public:
    UE_NONCOPYABLE(FCurlEasyHandle)
    // Null when libcurl cannot make a handle.
    static std::unique_ptr<FCurlEasyHandle> Create();
    ~FCurlEasyHandle();

    CURL* Get() const { return Handle; }
    // libcurl's description of the last failure; empty when it gave none.
    const char* GetErrorText() const { return ErrorBuffer; }

    // Back to libcurl's defaults for another transfer. libcurl keeps its receive buffer, and
    // the connections and DNS entries stay with the multi handle.
    void Reset();

    // Handles alive in the process.
    static int32 GetNumAlive();

private:
    explicit FCurlEasyHandle(CURL* InHandle);
    void UseErrorBuffer();

    CURL* Handle;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
};
