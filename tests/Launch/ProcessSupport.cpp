/*
 * Runs child processes for the tests and reads back what the receiver recorded. RunProcess
 * collects a program's output in a temporary file and waits for its end. FReceiver keeps a node
 * process alive for its own lifetime, learns the port from the first line it prints, and fetches
 * its records over HTTP as lines of a key and space-separated fields, many of them in hex.
 */
#include "ProcessSupport.h"

#include <curl/curl.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::vector<char*> Argv(const std::string& Program, const std::vector<std::string>& Args, std::vector<std::string>& Storage)
{
    // The result points into Storage, so Storage must outlive it and stay unchanged. It is filled
    // completely before the first pointer is taken, because growing it could move the strings.
    Storage.clear();
    Storage.push_back(Program);
    Storage.insert(Storage.end(), Args.begin(), Args.end());
    std::vector<char*> Result;
    for (std::string& Arg : Storage)
    {
        Result.push_back(Arg.data());
    }
    // The exec functions find the end of the arguments by this null pointer.
    Result.push_back(nullptr);
    return Result;
}

std::string FromHex(const std::string& Hex)
{
    std::string Bytes;
    // Takes two digits at a time, so "C3A9" gives two bytes and an empty text gives none. A single
    // digit left over at the end is ignored.
    for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    {
        Bytes.push_back(static_cast<char>(std::stoi(Hex.substr(Index, 2), nullptr, 16)));
    }
    return Bytes;
}

std::string Lower(std::string Text)
{
    for (char& Char : Text)
    {
        // tolower is undefined for negative values other than EOF, which a plain char can hold for
        // bytes above 0x7F.
        Char = static_cast<char>(std::tolower(static_cast<unsigned char>(Char)));
    }
    return Text;
}

// Splits on single spaces, keeping empty fields (an empty text is an empty hex field).
std::vector<std::string> Fields(const std::string& Line)
{
    // Starts with one empty field, so even an empty line gives one and callers may read index 0.
    // "a  b" gives "a", "" and "b".
    std::vector<std::string> Result(1);
    for (char Char : Line)
    {
        if (Char == ' ')
        {
            Result.emplace_back();
        }
        else
        {
            Result.back().push_back(Char);
        }
    }
    return Result;
}

size_t AppendBody(char* Data, size_t Size, size_t Count, void* User)
{
    static_cast<std::string*>(User)->append(Data, Size * Count);
    // libcurl treats any other count as a write error and ends the transfer.
    return Size * Count;
}
}

FProcessResult RunProcess(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir)
{
    // A file, unlike a pipe, does not fill up, so the child cannot block on its output while the
    // parent is waiting for it to end.
    char OutputPath[] = "/tmp/PlenvaroProcess.XXXXXX";
    const int OutputFd = mkstemp(OutputPath);
    if (OutputFd < 0)
    {
        throw std::runtime_error("mkstemp failed");
    }
    std::vector<std::string> Storage;
    // Built before fork so that the child has only system calls left to make.
    std::vector<char*> ArgV = Argv(Program.string(), Args, Storage);
    const pid_t Pid = fork();
    if (Pid == 0)
    {
        // Both streams share one open file and its offset, so their output is interleaved in the
        // order written.
        dup2(OutputFd, STDOUT_FILENO);
        dup2(OutputFd, STDERR_FILENO);
        const int NullFd = open("/dev/null", O_RDONLY);
        dup2(NullFd, STDIN_FILENO);
        if (chdir(WorkingDir.c_str()) != 0)
        {
            // _exit ends the child without running the exit handlers or flushing the stream
            // buffers it inherited from the test process. Code 126 stands for a failed chdir, 127
            // for a failed exec.
            _exit(126);
        }
        execv(ArgV[0], ArgV.data());
        _exit(127);
    }
    close(OutputFd);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    FProcessResult Result;
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    std::ifstream Output(OutputPath, std::ios::binary);
    std::ostringstream Text;
    Text << Output.rdbuf();
    Result.Output = Text.str();
    std::remove(OutputPath);
    return Result;
}

std::string FReceivedRequest::Header(const std::string& Name) const
{
    for (const auto& [HeaderName, Value] : Headers)
    {
        if (Lower(HeaderName) == Lower(Name))
        {
            return Value;
        }
    }
    return "";
}

int FReceivedRequest::HeaderCount(const std::string& Name) const
{
    int Count = 0;
    for (const auto& Entry : Headers)
    {
        Count += Lower(Entry.first) == Lower(Name) ? 1 : 0;
    }
    return Count;
}

FReceiver::FReceiver()
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
    {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> Storage;
    std::vector<char*> ArgV = Argv("node", {PLENVARO_TEST_RECEIVER, "--port", "0"}, Storage);
    Pid = fork();
    if (Pid == 0)
    {
        dup2(Pipe[1], STDOUT_FILENO);
        close(Pipe[0]);
        execvp("node", ArgV.data());
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early gives end of file
    // below instead of an endless wait.
    close(Pipe[1]);
    // The receiver's first line is {"port": N}.
    std::string Line;
    char Char = 0;
    while (read(Pipe[0], &Char, 1) == 1 && Char != '\n')
    {
        Line.push_back(Char);
    }
    close(Pipe[0]);
    const std::size_t Colon = Line.find(':');
    // For {"port": 4711} the number is read from just after the colon; atoi skips the space and
    // stops at the brace. A missing colon or an unreadable number gives 0, which is refused below.
    ListenPort = Colon == std::string::npos ? 0 : std::atoi(Line.c_str() + Colon + 1);
    if (ListenPort <= 0)
    {
        throw std::runtime_error("the receiver did not start: " + Line);
    }
}

FReceiver::~FReceiver()
{
    kill(Pid, SIGTERM);
    int Status = 0;
    // Waiting after the signal collects the child, so no zombie process is left behind.
    waitpid(Pid, &Status, 0);
}

std::string FReceiver::Url(const std::string& Path) const
{
    return "http://127.0.0.1:" + std::to_string(ListenPort) + Path;
}

std::vector<FReceivedRequest> FReceiver::Requests() const
{
    std::string Listing;
    CURL* Curl = curl_easy_init();
    const std::string ListUrl = Url("/__requests");
    curl_easy_setopt(Curl, CURLOPT_URL, ListUrl.c_str());
    curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Listing);
    const CURLcode Code = curl_easy_perform(Curl);
    curl_easy_cleanup(Curl);
    if (Code != CURLE_OK)
    {
        throw std::runtime_error(std::string("cannot read the receiver's records: ") + curl_easy_strerror(Code));
    }
    std::vector<FReceivedRequest> Requests;
    std::istringstream Lines(Listing);
    std::string Line;
    while (std::getline(Lines, Line))
    {
        const std::vector<std::string> Words = Fields(Line);
        const std::string& Key = Words[0];
        // A field absent from the line reads as an empty text instead of running past the end.
        const auto Word = [&Words](std::size_t Index) { return Index < Words.size() ? Words[Index] : std::string(); };
        if (Key == "request")
        {
            Requests.emplace_back();
            continue;
        }
        // Lines before the first "request" belong to no record and are skipped.
        if (Requests.empty())
        {
            continue;
        }
        FReceivedRequest& Request = Requests.back();
        if (Key == "method")
        {
            Request.Method = Word(1);
        }
        else if (Key == "path")
        {
            // The path is sent as it is, not in hex, so the rest of the line after "path " is
            // taken whole.
            Request.Path = Line.substr(5);
        }
        else if (Key == "header")
        {
            Request.Headers.emplace_back(Word(1), FromHex(Word(2)));
        }
        else if (Key == "body")
        {
            Request.Body = FromHex(Word(1));
        }
        else if (Key == "formerror")
        {
            Request.FormError = FromHex(Word(1));
        }
        else if (Key == "file")
        {
            // Fields 4 and 5 are not used; the file's data is in field 6.
            Request.Files.push_back({FromHex(Word(1)), FromHex(Word(2)), FromHex(Word(3)), FromHex(Word(6))});
        }
    }
    return Requests;
}
