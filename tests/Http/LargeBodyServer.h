#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// An HTTP/1.1 server on 127.0.0.1 that answers each request with status 200 and a body of
// BodySize bytes, written piece by piece as the client reads (never held whole), then
// closes the connection. One connection at a time; stopped with the object.
class FLargeBodyServer
{
public:
    explicit FLargeBodyServer(std::uint64_t InBodySize);
    ~FLargeBodyServer();
    FLargeBodyServer(const FLargeBodyServer&) = delete;
    FLargeBodyServer& operator=(const FLargeBodyServer&) = delete;

    std::string Url(const std::string& Path) const;
    // Body bytes the clients have taken so far.
    std::uint64_t GetBodyBytesSent() const { return BodyBytesSent.load(); }

private:
    void Run();
    void Answer(int Connection);

    FLoopbackListener Listener;
    const std::uint64_t BodySize;
    std::atomic<std::uint64_t> BodyBytesSent{0};
    std::atomic<bool> bStopping{false};
    std::thread Thread;
};
