#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

struct FProcessResult;

// A child process with its standard input on /dev/null; one still running when the object
// ends gets SIGTERM and is waited for.
class FChildProcess
{
public:
    // Starts Program (looked up on PATH when it has no slash) with Args in WorkingDir (empty:
    // this process's). OutputFd, unless -1, takes the child's standard output and, with
    // bErrorsToOutput, its standard error too.
    FChildProcess(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir,
                  int OutputFd, bool bErrorsToOutput);
    ~FChildProcess();
    FChildProcess(const FChildProcess&) = delete;
    FChildProcess& operator=(const FChildProcess&) = delete;

    // Whether the process was started (it may have ended since).
    bool IsStarted() const { return StartError.empty(); }
    // Why the start failed; empty when it did not.
    const std::string& GetStartError() const { return StartError; }
    // Waits for the end: the exit code, -1 when a signal ended the process or it never started.
    int Wait();
    // Waits at most TimeLimitSeconds, then kills the process with SIGKILL and reaps it; true
    // when it had to be killed.
    bool WaitOrKill(double TimeLimitSeconds);

    // Runs Program with Args from WorkingDir to its end, or kills it after TimeLimitSeconds.
    static FProcessResult Run(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir,
                              double TimeLimitSeconds = DefaultTimeLimitSeconds);

    // Far more than any run of the tests takes; a process still running then is stuck.
    static constexpr double DefaultTimeLimitSeconds = 120.0;

private:
    // Takes the status of an ended process; false while it runs.
    bool Reap(int Options);

    pid_t Pid = -1;
    int ExitCode = -1;
    std::string StartError;
};
