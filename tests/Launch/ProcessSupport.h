#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// What a finished process left: its exit code (-1 when a signal ended it) and its
// standard output and error, interleaved.
struct FProcessResult
{
    int ExitCode = -1;
    std::string Output;
};

// Runs Program with Args from WorkingDir and waits for it to end.
FProcessResult RunProcess(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir);

// One request as the receiver recorded it.
struct FReceivedFile
{
    std::string FieldName;
    std::string FileName;
    std::string MimeType;
    std::string Data;
};

struct FReceivedRequest
{
    std::string Method;
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string FormError;
    std::vector<FReceivedFile> Files;

    // The value of the only header of that name (case-insensitive), "" if none.
    std::string Header(const std::string& Name) const;
    int HeaderCount(const std::string& Name) const;
};

// The loopback receiver (tools/receiver/receiver.js) on a free port, stopped on destruction.
class FReceiver
{
public:
    FReceiver();
    ~FReceiver();
    FReceiver(const FReceiver&) = delete;
    FReceiver& operator=(const FReceiver&) = delete;

    int Port() const { return ListenPort; }
    std::string Url(const std::string& Path) const;
    std::vector<FReceivedRequest> Requests() const;

private:
    pid_t Pid = -1;
    int ListenPort = 0;
};
