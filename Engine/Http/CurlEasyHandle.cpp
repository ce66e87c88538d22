/*
 * Owns a libcurl easy handle together with its error buffer and counts the live ones across
 * threads. Create returns null rather than a wrapper without a handle.
 */
#include "CurlEasyHandle.h"

#include <atomic>

namespace
{
std::atomic<int32> GNumAlive{0};
}

std::unique_ptr<FCurlEasyHandle> FCurlEasyHandle::Create()
{
    CURL* const Handle = curl_easy_init();
    return Handle ? std::unique_ptr<FCurlEasyHandle>(new FCurlEasyHandle(Handle)) : nullptr;
}

FCurlEasyHandle::FCurlEasyHandle(CURL* InHandle) : Handle(InHandle)
{
    GNumAlive.fetch_add(1, std::memory_order_relaxed);
    UseErrorBuffer();
}

FCurlEasyHandle::~FCurlEasyHandle()
{
    curl_easy_cleanup(Handle);
    GNumAlive.fetch_sub(1, std::memory_order_relaxed);
}

void FCurlEasyHandle::Reset()
{
    curl_easy_reset(Handle);
    // The reset also drops the error buffer option, so without this call later failures would
    // leave no text.
    UseErrorBuffer();
}

void FCurlEasyHandle::UseErrorBuffer()
{
    ErrorBuffer[0] = '\0';
    curl_easy_setopt(Handle, CURLOPT_ERRORBUFFER, ErrorBuffer);
}

int32 FCurlEasyHandle::GetNumAlive()
{
    return GNumAlive.load(std::memory_order_relaxed);
}
