/*
 * Serves a generated body of a chosen size from a background thread, so that tests can download
 * much data without storing it. Run accepts one connection at a time and passes it to Answer,
 * which reads the request head, sends the headers and then repeats one fixed piece until the size
 * is reached. The thread shares an atomic stop flag and an atomic byte counter with the object's
 * owner.
 */
#include "LargeBodyServer.h"

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
// Bounds how long an idle Run takes to notice bStopping, and so how long the destructor's join
// waits for it.
constexpr int AcceptWaitMs = 50;
constexpr std::size_t PieceSize = 64 * 1024;
// The request head ends at the first empty line (RFC 9112, 2.1); the module's GETs have no body.
const std::string HeadEnd = "\r\n\r\n";

bool SendAll(int Connection, const char* Data, std::size_t Size)
{
    while (Size > 0)
    {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and end the test program. send may also take only part of the data, hence the loop.
        const ssize_t Sent = send(Connection, Data, Size, MSG_NOSIGNAL);
        if (Sent <= 0)
        {
            return false;
        }
        Data += Sent;
        Size -= static_cast<std::size_t>(Sent);
    }
    return true;
}
}

// Thread is the last member declared, so the listener, counter and flag exist before Run uses
// them.
FLargeBodyServer::FLargeBodyServer(std::uint64_t InBodySize) : BodySize(InBodySize), Thread(&FLargeBodyServer::Run, this)
{
}

FLargeBodyServer::~FLargeBodyServer()
{
    bStopping.store(true);
    Thread.join();
}

std::string FLargeBodyServer::Url(const std::string& Path) const
{
    return "http://127.0.0.1:" + std::to_string(Listener.GetPort()) + Path;
}

void FLargeBodyServer::Run()
{
    while (!bStopping.load())
    {
        const int Connection = Listener.Accept(AcceptWaitMs);
        if (Connection >= 0)
        {
            Answer(Connection);
            close(Connection);
        }
    }
}

void FLargeBodyServer::Answer(int Connection)
{
    std::string Head;
    char Buffer[4096];
    // The head may arrive in several reads, so the search covers all bytes gathered so far, even
    // an empty line split between two reads.
    while (Head.find(HeadEnd) == std::string::npos)
    {
        const ssize_t Received = recv(Connection, Buffer, sizeof(Buffer), 0);
        if (Received <= 0)
        {
            return;
        }
        Head.append(Buffer, static_cast<std::size_t>(Received));
    }
    const std::string StatusAndHeaders = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(BodySize) +
                               "\r\nConnection: close\r\n\r\n";
    if (!SendAll(Connection, StatusAndHeaders.data(), StatusAndHeaders.size()))
    {
        return;
    }
    const std::vector<char> Piece(PieceSize, 'x');
    for (std::uint64_t Left = BodySize; Left > 0 && !bStopping.load();)
    {
        // The last piece is cut to fit Content-Length: a BodySize of 150000 goes out as 65536,
        // 65536 and 18928 bytes.
        const std::size_t Size = static_cast<std::size_t>(std::min<std::uint64_t>(Left, Piece.size()));
        if (!SendAll(Connection, Piece.data(), Size))
        {
            return;
        }
        Left -= Size;
        BodyBytesSent += Size;
    }
}
