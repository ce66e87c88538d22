/*
 * Collects bytes from a descriptor in a buffer, cuts complete lines off its front and returns the
 * first that has the prefix. One deadline covers the whole call, so output that doesn't match
 * can't extend the wait.
 */
#include "ReadLine.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

std::string ReadLineStartingWith(int Fd, const std::string& Prefix, int TimeoutMs)
{
    std::string Pending;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;)
    {
        std::size_t LineEnd;
        while ((LineEnd = Pending.find('\n')) != std::string::npos)
        {
            const std::string Line = Pending.substr(0, LineEnd);
            // Bytes behind the returned line are lost with Pending; a later call doesn't see them.
            Pending.erase(0, LineEnd + 1);
            if (Line.compare(0, Prefix.size(), Prefix) == 0)
            {
                return Line;
            }
        }
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        pollfd Poll{Fd, POLLIN, 0};
        if (Left <= 0 || poll(&Poll, 1, static_cast<int>(Left)) <= 0)
        {
            return {};
        }
        char Buffer[256];
        const ssize_t Count = read(Fd, Buffer, sizeof(Buffer));
        // At end of file, an unterminated last line is discarded.
        if (Count <= 0)
        {
            return {};
        }
        Pending.append(Buffer, static_cast<std::size_t>(Count));
    }
}
