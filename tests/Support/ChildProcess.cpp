/*
 * Starts a program, collects its exit status and can kill it at a deadline. Pid is the state the
 * methods share: positive while a child is still to be reaped, -1 once Reap has taken its status
 * or the start failed. Waits all go through Reap, and signals are sent only while Pid is positive.
 * Run combines these steps, sending output to a temporary file that is read after the child has
 * ended.
 */
#include "ChildProcess.h"

#include "ProcessResult.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// How often WaitOrKill looks whether the child has ended.
constexpr std::chrono::milliseconds ReapInterval(5);

// Program followed by Args, as the null-terminated list posix_spawnp takes; points into Storage.
std::vector<char*> MakeArgv(const std::filesystem::path& Program, const std::vector<std::string>& Args, std::vector<std::string>& Storage)
{
    Storage.clear();
    Storage.push_back(Program.string());
    Storage.insert(Storage.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    // Pointers are taken only once Storage is complete; adding a string later could move the
    // others and leave Argv dangling.
    for (std::string& Arg : Storage)
    {
        Argv.push_back(Arg.data());
    }
    Argv.push_back(nullptr);
    return Argv;
}

std::string ReadFile(const char* Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}
}

FChildProcess::FChildProcess(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir,
                             int OutputFd, bool bErrorsToOutput)
{
    std::vector<std::string> Storage;
    std::vector<char*> Argv = MakeArgv(Program, Args, Storage);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (OutputFd >= 0)
    {
        // The duplicate does not inherit close-on-exec, so the child keeps its output although Run
        // opens OutputFd with O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDOUT_FILENO);
        if (bErrorsToOutput)
        {
            posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDERR_FILENO);
        }
    }
    if (!WorkingDir.empty())
    {
        posix_spawn_file_actions_addchdir_np(&Actions, WorkingDir.c_str());
    }
    // The error number is the return value, not errno, hence strerror(Error) below.
    const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
    {
        // Makes Wait, WaitOrKill and the destructor do nothing for a child that never started.
        Pid = -1;
        StartError = "cannot start " + Program.string() + (WorkingDir.empty() ? "" : " in " + WorkingDir.string()) + ": " + std::strerror(Error);
    }
}

FChildProcess::~FChildProcess()
{
    if (Pid > 0)
    {
        kill(Pid, SIGTERM);
        Wait();
    }
}

bool FChildProcess::Reap(int Options)
{
    int Status = 0;
    pid_t Waited;
    // A signal handled by this process can interrupt waitpid, which says nothing about the child,
    // so the call is repeated.
    while ((Waited = waitpid(Pid, &Status, Options)) < 0 && errno == EINTR)
    {
    }
    if (Waited == 0)
    {
        return false;
    }
    // An exit with 3 gives 3; a child ended by SIGKILL has no exit code and gives -1, as does a
    // failed waitpid.
    ExitCode = Waited == Pid && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Pid = -1;
    return true;
}

int FChildProcess::Wait()
{
    if (Pid > 0)
    {
        Reap(0);
    }
    return ExitCode;
}

bool FChildProcess::WaitOrKill(double TimeLimitSeconds)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeLimitSeconds);
    // Pid is tested first because waitpid with -1 would wait for any child of this process.
    // Reaping comes before the clock, so a child that ended during the last sleep is not reported
    // as killed.
    while (Pid > 0 && !Reap(WNOHANG))
    {
        if (std::chrono::steady_clock::now() >= Deadline)
        {
            kill(Pid, SIGKILL);
            // A blocking wait is enough here, since SIGKILL cannot be caught or ignored.
            Reap(0);
            return true;
        }
        std::this_thread::sleep_for(ReapInterval);
    }
    return false;
}

FProcessResult FChildProcess::Run(const std::filesystem::path& Program, const std::vector<std::string>& Args, const std::filesystem::path& WorkingDir,
                                  double TimeLimitSeconds)
{
    std::string OutputPath = (std::filesystem::temp_directory_path() / "PlenvaroProcess.XXXXXX").string();
    // Replaces the X's in OutputPath itself, so the string then holds the real file name.
    const int OutputFd = mkostemp(OutputPath.data(), O_CLOEXEC);
    if (OutputFd < 0)
    {
        throw std::runtime_error("mkostemp failed");
    }
    FChildProcess Child(Program, Args, WorkingDir, OutputFd, true);
    close(OutputFd);
    FProcessResult Result;
    Result.bTimedOut = Child.WaitOrKill(TimeLimitSeconds);
    // The child is already reaped, so this only returns the stored code.
    Result.ExitCode = Child.Wait();
    Result.Output = Child.IsStarted() ? ReadFile(OutputPath.c_str()) : Child.GetStartError();
    if (Result.bTimedOut)
    {
        // std::to_string prints six decimals: a limit of 0.2 reads "killed after 0.200000 s".
        Result.Output += "\n(killed after " + std::to_string(TimeLimitSeconds) + " s)\n";
    }
    std::remove(OutputPath.c_str());
    return Result;
}
