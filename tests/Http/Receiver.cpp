/*
 * Starts a node script as a child process, learns its port from the first line it prints, and
 * talks to it with blocking libcurl calls. The constructor connects the child's standard output to
 * a pipe and leaves the port at 0 when a step fails, which is how callers see that nothing is
 * running. The destructor terminates the child and reaps it.
 */
#include "Receiver.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int StartTimeoutMs = 15000;
constexpr long FetchTimeoutMs = 10000;

std::size_t AppendToString(char* Data, std::size_t Size, std::size_t Count, void* UserData)
{
    // libcurl takes a return value other than the size it offered as a write error and aborts the
    // transfer.
    static_cast<std::string*>(UserData)->append(Data, Size * Count);
    return Size * Count;
}

// The first line the receiver prints: {"port": N}.
int ReadPort(int Fd)
{
    std::string Line;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    while (Line.find('\n') == std::string::npos)
    {
        // The time left is worked out anew in each round, so output that arrives in small pieces
        // cannot stretch the 15 s limit.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        pollfd Poll{Fd, POLLIN, 0};
        if (Left <= 0 || poll(&Poll, 1, static_cast<int>(Left)) <= 0)
        {
            return 0;
        }
        char Buffer[256];
        const ssize_t Count = read(Fd, Buffer, sizeof(Buffer));
        if (Count <= 0)
        {
            return 0;
        }
        Line.append(Buffer, static_cast<std::size_t>(Count));
    }
    const std::size_t Colon = Line.find(':');
    // For {"port": 4711} the colon is at index 7; atoi skips the space behind it and stops at the
    // brace, giving 4711. Without a colon the result is 0, which counts as not running.
    return Colon == std::string::npos ? 0 : std::atoi(Line.c_str() + Colon + 1);
}

std::string Perform(const std::string& Url, bool bPost)
{
    std::string Body;
    CURL* Handle = curl_easy_init();
    curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
    // Keeps libcurl from using signals for its time-outs, which matters in a process with several
    // threads.
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle, CURLOPT_TIMEOUT_MS, FetchTimeoutMs);
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &Body);
    if (bPost)
    {
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, "");
    }
    curl_easy_perform(Handle);
    curl_easy_cleanup(Handle);
    return Body;
}
}

FReceiver::FReceiver()
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
    {
        return;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    char Node[] = PLENVARO_NODE_EXECUTABLE;
    char Script[] = PLENVARO_RECEIVER_SCRIPT;
    char* Argv[] = {Node, Script, nullptr};
    const int Spawned = posix_spawn(&Pid, Node, &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    // The parent's write end has to go before ReadPort: while it is open, a child that exits early
    // would not bring the pipe to its end, and the read would wait for the deadline.
    close(Pipe[1]);
    if (Spawned != 0)
    {
        Pid = -1;
        close(Pipe[0]);
        return;
    }
    // When this gives 0 the Pid stays set, so the destructor still stops a child that never
    // reported a port.
    Port = ReadPort(Pipe[0]);
    close(Pipe[0]);
}

FReceiver::~FReceiver()
{
    if (Pid > 0)
    {
        kill(Pid, SIGTERM);
        int Status = 0;
        // A signal can interrupt the wait; repeating it makes sure that the child is reaped and
        // leaves no zombie.
        while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR)
        {
        }
    }
}

std::string FReceiver::Url(const std::string& Path) const
{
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
