#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// A fast HTTP/1.1 sink on an ephemeral port of 127.0.0.1 for the benchmarks: reads each
// request's head and Content-Length body, discards the body, answers 200 with an empty
// body and keeps the connection open.
class FLoopbackSink
{
public:
    FLoopbackSink();
    ~FLoopbackSink();
    FLoopbackSink(const FLoopbackSink&) = delete;
    FLoopbackSink& operator=(const FLoopbackSink&) = delete;

    int GetPort() const { return Port; }
    // Requests whose last body byte has arrived.
    uint64_t GetCompletedRequests() const { return CompletedRequests.load(std::memory_order_acquire); }
    uint64_t GetBodyBytes() const { return BodyBytes.load(std::memory_order_acquire); }

    // The longest time between two request completions since the last reset; call the
    // reset while no request is in flight.
    void ResetLongestGap();
    double GetLongestGapSeconds() const;

private:
    void Run();
    void RecordCompletion();

    int ListenSocket = -1;
    int WakeFds[2] = {-1, -1};
    int Port = 0;
    std::atomic<uint64_t> CompletedRequests{0};
    std::atomic<uint64_t> BodyBytes{0};
    // Steady-clock nanoseconds; zero for no completion since the reset.
    std::atomic<int64_t> LastCompletionNs{0};
    std::atomic<int64_t> LongestGapNs{0};
    std::thread Thread;
};
