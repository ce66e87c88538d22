/*
 * Binds a TCP socket to a loopback port of the kernel's choosing, reads the number back and closes
 * the socket.
 */
#include "ClosedPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
[[noreturn]] void ThrowSocketError(const char* What)
{
    throw std::runtime_error(std::string("finding a closed loopback port: ") + What + ": " + std::strerror(errno));
}
}

int FindClosedPort()
{
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
    {
        ThrowSocketError("socket");
    }
    // Value initialisation leaves sin_port at 0, which makes bind pick an ephemeral port;
    // getsockname then overwrites Address with the chosen one.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    const bool bBound = bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
    const bool bNamed = bBound && getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
    // close may change errno, so the failed call's value is kept and restored before
    // ThrowSocketError reads it.
    const int Error = errno;
    close(Socket);
    if (!bNamed)
    {
        errno = Error;
        ThrowSocketError(bBound ? "getsockname" : "bind");
    }
    return ntohs(Address.sin_port);
}
