/*
 * Runs the receiver script in a node child process and talks to it over HTTP with libcurl. The
 * constructor learns the port from the child's output through a pipe; if that fails, Port stays 0.
 * FetchRequests and Clear build their address with Url, which throws in that case, so neither
 * sends a request to a receiver that didn't start.
 */
#include "Receiver.h"

#include "ChildProcess.h"
#include "ReadLine.h"
#include "ReceivedRequest.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace
{
constexpr int StartTimeoutMs = 15000;
constexpr long FetchTimeoutMs = 10000;

std::size_t AppendToString(char* Data, std::size_t Size, std::size_t Count, void* UserData)
{
    static_cast<std::string*>(UserData)->append(Data, Size * Count);
    // libcurl aborts the transfer if the callback reports fewer bytes than it was given.
    return Size * Count;
}

// The first line the receiver prints: {"port": N}; 0 when none comes in time.
int ReadPort(int Fd)
{
    const std::string Line = ReadLineStartingWith(Fd, "{", StartTimeoutMs);
    const std::size_t Colon = Line.find(':');
    // atoi skips the blank and stops at the brace: {"port": 8123} gives 8123.
    return Colon == std::string::npos ? 0 : std::atoi(Line.c_str() + Colon + 1);
}

// The body of the answer to a GET of Url, or to an empty POST; throws when there is none.
std::string Perform(const std::string& Url, bool bPost)
{
    std::string Body;
    CURL* Handle = curl_easy_init();
    curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle, CURLOPT_TIMEOUT_MS, FetchTimeoutMs);
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &Body);
    if (bPost)
    {
        // Setting the post fields turns the request into a POST, here with an empty body.
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, "");
    }
    const CURLcode Code = curl_easy_perform(Handle);
    curl_easy_cleanup(Handle);
    // Only transfer failures count; an HTTP error status still returns its body.
    if (Code != CURLE_OK)
    {
        throw std::runtime_error("the receiver did not answer " + Url + ": " + curl_easy_strerror(Code));
    }
    return Body;
}
}

FReceiver::FReceiver()
{
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
    {
        return;
    }
    Process = std::make_unique<FChildProcess>(PLENVARO_NODE_EXECUTABLE, std::vector<std::string>{PLENVARO_RECEIVER_SCRIPT, "--port", "0"},
                                              std::filesystem::path(), Pipe[1], false);
    // While the parent held a write end, the pipe would never report end of file, and a child that
    // died early would cost the full start timeout.
    close(Pipe[1]);
    if (Process->IsStarted())
    {
        Port = ReadPort(Pipe[0]);
    }
    close(Pipe[0]);
}

// Defined here because unique_ptr needs the complete FChildProcess to delete it, and the header
// only declares that type.
FReceiver::~FReceiver() = default;

std::string FReceiver::Url(const std::string& Path) const
{
    if (!IsRunning())
    {
        throw std::runtime_error("the receiver did not start; run npm ci in tools/receiver");
    }
    return "http://127.0.0.1:" + std::to_string(Port) + Path;
}

std::vector<FReceivedRequest> FReceiver::FetchRequests() const
{
    return FReceivedRequest::ParseAll(Perform(Url("/__requests"), false));
}

void FReceiver::Clear() const
{
    Perform(Url("/__clear"), true);
}
