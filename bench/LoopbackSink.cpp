/*
 * Runs a small HTTP server on a thread of its own, for clients on the same machine. The
 * constructor opens the listening socket and a wake pipe and starts Run, which polls both together
 * with the open connections and moves each connection between head and body as bytes come in.
 * Counters and gap times pass to other threads through atomics. The destructor writes to the pipe
 * to end the loop.
 */
#include "LoopbackSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t ReadBufferSize = 4 * 1024 * 1024;
constexpr char Response[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

struct FConnection
{
    int Socket;
    std::string Head;
    uint64_t BodyLeft = 0;
    bool bInBody = false;
};

// Starts behind the first line break, which skips the request line; without the header the body
// counts as empty.
uint64_t ParseContentLength(const std::string& Head)
{
    std::size_t Start = 0;
    while ((Start = Head.find("\r\n", Start)) != std::string::npos)
    {
        Start += 2;
        if (strncasecmp(Head.c_str() + Start, "content-length:", 15) == 0)
        {
            return std::stoull(Head.substr(Start + 15));
        }
    }
    return 0;
}
}

FLoopbackSink::FLoopbackSink()
{
    ListenSocket = socket(AF_INET, SOCK_STREAM, 0);
    const int Yes = 1;
    setsockopt(ListenSocket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes));
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    bind(ListenSocket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    listen(ListenSocket, 1024);
    // Binding to port 0 lets the system choose, so the real port has to be read back.
    getsockname(ListenSocket, reinterpret_cast<sockaddr*>(&Address), &Length);
    Port = ntohs(Address.sin_port);
    if (pipe(WakeFds) != 0)
    {
        WakeFds[0] = WakeFds[1] = -1;
    }
    // Started last, since Run uses the socket and the pipe from its first pass.
    Thread = std::thread(&FLoopbackSink::Run, this);
}

FLoopbackSink::~FLoopbackSink()
{
    const char Stop = 0;
    // The byte makes the pipe readable, which ends Run; joining before the closes keeps the
    // descriptors open while Run still uses them.
    if (write(WakeFds[1], &Stop, 1) == 1)
    {
        Thread.join();
    }
    else
    {
        Thread.detach();
    }
    close(WakeFds[0]);
    close(WakeFds[1]);
    close(ListenSocket);
}

void FLoopbackSink::ResetLongestGap()
{
    // Zero makes the next completion a mere starting point, so the idle time before it is no gap.
    LastCompletionNs.store(0, std::memory_order_relaxed);
    LongestGapNs.store(0, std::memory_order_release);
}

double FLoopbackSink::GetLongestGapSeconds() const
{
    return static_cast<double>(LongestGapNs.load(std::memory_order_acquire)) * 1e-9;
}

// Sink thread only: it is the one writer of both values while requests arrive.
void FLoopbackSink::RecordCompletion()
{
    const int64_t Now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const int64_t Last = LastCompletionNs.exchange(Now, std::memory_order_relaxed);
    if (Last != 0)
    {
        // Completions at 5, 7 and 12 ms leave a longest gap of 5 ms.
        LongestGapNs.store(std::max(LongestGapNs.load(std::memory_order_relaxed), Now - Last), std::memory_order_release);
    }
}

void FLoopbackSink::Run()
{
    std::vector<FConnection> Connections;
    std::vector<char> Buffer(ReadBufferSize);
    std::vector<pollfd> Polls;
    while (true)
    {
        // Rebuilt every pass, so that entry Index belongs to Connections[Index - 2].
        Polls.assign({{WakeFds[0], POLLIN, 0}, {ListenSocket, POLLIN, 0}});
        for (const FConnection& Connection : Connections)
        {
            Polls.push_back({Connection.Socket, POLLIN, 0});
        }
        if (poll(Polls.data(), Polls.size(), -1) < 0)
        {
            continue;
        }
        if (Polls[0].revents)
        {
            break;
        }
        if (Polls[1].revents & POLLIN)
        {
            const int Accepted = accept(ListenSocket, nullptr, nullptr);
            if (Accepted >= 0)
            {
                Connections.push_back(FConnection{Accepted, std::string(), 0, false});
            }
        }
        // Backwards, so that erasing a connection does not shift those still to be visited.
        for (std::size_t Index = Polls.size(); Index-- > 2;)
        {
            if (!Polls[Index].revents)
            {
                continue;
            }
            FConnection& Connection = Connections[Index - 2];
            const ssize_t Count = recv(Connection.Socket, Buffer.data(), Buffer.size(), 0);
            if (Count <= 0)
            {
                close(Connection.Socket);
                Connections.erase(Connections.begin() + static_cast<std::ptrdiff_t>(Index - 2));
                continue;
            }
            std::size_t Offset = 0;
            // One read can hold the end of one request and the start of the next.
            while (Offset < static_cast<std::size_t>(Count))
            {
                if (Connection.bInBody)
                {
                    const uint64_t Take = std::min<uint64_t>(Connection.BodyLeft, static_cast<uint64_t>(Count) - Offset);
                    Connection.BodyLeft -= Take;
                    Offset += Take;
                    BodyBytes.fetch_add(Take, std::memory_order_relaxed);
                }
                else
                {
                    const std::size_t Before = Connection.Head.size();
                    Connection.Head.append(Buffer.data() + Offset, static_cast<std::size_t>(Count) - Offset);
                    const std::size_t End = Connection.Head.find("\r\n\r\n");
                    if (End == std::string::npos)
                    {
                        break;
                    }
                    // Only bytes of this read count: with 30 held before and End at 50, the head
                    // takes 54 - 30 = 24 of them.
                    Offset += End + 4 - Before;
                    Connection.BodyLeft = ParseContentLength(Connection.Head.substr(0, End + 2));
                    Connection.Head.clear();
                    Connection.bInBody = true;
                }
                // Also reached straight from the head, so a request without a body completes at
                // once.
                if (Connection.bInBody && Connection.BodyLeft == 0)
                {
                    Connection.bInBody = false;
                    RecordCompletion();
                    // Release publishes the gap and byte count stored above to a reader that
                    // acquires the new count.
                    CompletedRequests.fetch_add(1, std::memory_order_release);
                    // The size less one leaves out the NUL; MSG_NOSIGNAL turns a closed peer into
                    // an error instead of SIGPIPE.
                    send(Connection.Socket, Response, sizeof(Response) - 1, MSG_NOSIGNAL);
                }
            }
        }
    }
    for (const FConnection& Connection : Connections)
    {
        close(Connection.Socket);
    }
}
