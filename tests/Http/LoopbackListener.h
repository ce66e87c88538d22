#pragma once

#include <vector>

// A TCP socket on 127.0.0.1 that listens but, unless asked to Accept, never accepts nor
// sends: the kernel completes handshakes into the backlog, so clients connect and then hear
// nothing. Throws
// std::runtime_error when a socket call fails.
class FLoopbackListener
{
public:
    FLoopbackListener();
    ~FLoopbackListener();
    FLoopbackListener(const FLoopbackListener&) = delete;
    FLoopbackListener& operator=(const FLoopbackListener&) = delete;

    int GetPort() const { return Port; }
    // Fills the backlog with connections of its own; the kernel then drops new SYNs, so connecting never ends.
    void FillBacklog();
    // For servers built on the listener: the next connection, or -1 when none comes within TimeoutMs.
    int Accept(int TimeoutMs);

private:
    int Socket = -1;
    int Port = 0;
    std::vector<int> Fillers;
};
