/*
 * Opens a listening TCP socket on a loopback port picked by the kernel, for tests that need a
 * silent peer or a base for a small server. The constructor binds, listens and reads the port
 * back; FillBacklog then connects to that port, and Accept takes waiting connections. The object
 * owns the listening socket and its fillers and closes them when destroyed, while an accepted
 * connection belongs to the caller.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A backlog of zero holds one completed connection; the next attempt finds it full.
constexpr int Backlog = 0;
// With a backlog of 0 this gives one filler.
constexpr int FillerCount = Backlog + 1;

void Check(bool bOk, const char* What)
{
    if (!bOk)
    {
        throw std::runtime_error(std::string("loopback listener: ") + What + ": " + std::strerror(errno));
    }
}

sockaddr_in LoopbackAddress(int Port)
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    return Address;
}
}

FLoopbackListener::FLoopbackListener()
{
    Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(Socket >= 0, "socket");
    // Port 0 asks for any free port; getsockname below tells which one was given.
    sockaddr_in Address = LoopbackAddress(0);
    socklen_t Length = sizeof(Address);
    Check(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0, "bind");
    Check(listen(Socket, Backlog) == 0, "listen");
    Check(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0, "getsockname");
    Port = ntohs(Address.sin_port);
}

FLoopbackListener::~FLoopbackListener()
{
    for (const int Filler : Fillers)
    {
        close(Filler);
    }
    close(Socket);
}

void FLoopbackListener::FillBacklog()
{
    // Counting the existing fillers makes a second call add none.
    while (static_cast<int>(Fillers.size()) < FillerCount)
    {
        const int Filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Check(Filler >= 0, "socket");
        // Stored before connecting, so the destructor still closes it when Check throws on a
        // failed connect.
        Fillers.push_back(Filler);
        const sockaddr_in Address = LoopbackAddress(Port);
        Check(connect(Filler, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0, "connect");
    }
}

int FLoopbackListener::Accept(int TimeoutMs)
{
    pollfd Waiting{Socket, POLLIN, 0};
    // poll gives 0 on timeout and a negative value on failure; both become -1 for the caller.
    if (poll(&Waiting, 1, TimeoutMs) <= 0)
    {
        return -1;
    }
    return accept4(Socket, nullptr, nullptr, SOCK_CLOEXEC);
}
