/*
 * Makes a throwaway key and certificate with the openssl program, starts its s_server on them and
 * reads the chosen port from the server's output. The constructor goes through these steps in
 * order; a failure of openssl itself ends it with a text in Problem and the port at 0, while a
 * failing mkdtemp or pipe2 throws. The destructor undoes the steps in reverse.
 */
#include "TlsServer.h"

#include "ChildProcess.h"
#include "ProcessResult.h"
#include "ReadLine.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* OpenSsl = "openssl";
constexpr double CertificateTimeLimitSeconds = 60.0;
constexpr int StartTimeoutMs = 15000;
// s_server reports its address as "ACCEPT 127.0.0.1:PORT" once it listens.
const std::string AcceptPrefix = "ACCEPT 127.0.0.1:";

// Whether Program is an executable file in a folder of PATH, as `which` finds it.
bool IsOnPath(const std::string& Program)
{
    const char* Path = std::getenv("PATH");
    std::string Folders = Path ? Path : "";
    std::size_t Start = 0;
    while (Start <= Folders.size())
    {
        // A missing colon gives npos, which min turns into the end of the string. For
        // "/bin:/usr/bin" End is 4, then 13; Start becomes 14, past the size, and the loop ends.
        const std::size_t End = std::min(Folders.find(':', Start), Folders.size());
        const std::string Folder = Folders.substr(Start, End - Start);
        if (!Folder.empty() && access((Folder + "/" + Program).c_str(), X_OK) == 0)
        {
            return true;
        }
        Start = End + 1;
    }
    return false;
}
}

FTlsServer::FTlsServer()
{
    if (!IsOnPath(OpenSsl))
    {
        Problem = "the openssl program is not installed (tools/install-deps.sh installs it)";
        return;
    }
    std::string Pattern = (std::filesystem::temp_directory_path() / "PlenvaroTls.XXXXXX").string();
    // mkdtemp writes the real name over the X characters, so Pattern must be writable and is read
    // again afterwards.
    if (!mkdtemp(Pattern.data()))
    {
        throw std::runtime_error("mkdtemp failed");
    }
    Folder = Pattern;
    const std::string Key = (Folder / "key.pem").string();
    const std::string Certificate = (Folder / "certificate.pem").string();
    // The -nodes option leaves the key without a passphrase, so s_server can load it unattended.
    const FProcessResult Made = FChildProcess::Run(OpenSsl,
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", Key, "-out", Certificate,
         "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        {}, CertificateTimeLimitSeconds);
    if (Made.ExitCode != 0)
    {
        Problem = "openssl could not make a certificate: " + Made.Output;
        return;
    }
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
    {
        throw std::runtime_error("pipe2 failed");
    }
    // Port 0 lets the system pick a free port, which is why the port has to be read back from the
    // output.
    Process = std::make_unique<FChildProcess>(OpenSsl, std::vector<std::string>{"s_server", "-accept", "127.0.0.1:0", "-cert", Certificate, "-key", Key, "-www"},
                                              std::filesystem::path(), Pipe[1], false);
    close(Pipe[1]);
    OutputFd = Pipe[0];
    if (!Process->IsStarted())
    {
        Problem = Process->GetStartError();
        return;
    }
    const std::string Line = ReadLineStartingWith(OutputFd, AcceptPrefix, StartTimeoutMs);
    Port = Line.empty() ? 0 : std::atoi(Line.c_str() + AcceptPrefix.size());
    if (Port <= 0)
    {
        Problem = "openssl s_server did not report its port";
    }
}

FTlsServer::~FTlsServer()
{
    // The process goes first, while its pipe still has a reader and its certificate folder still
    // exists.
    Process.reset();
    if (OutputFd >= 0)
    {
        close(OutputFd);
    }
    if (!Folder.empty())
    {
        // With an error code remove_all reports a file system failure without throwing, as a
        // destructor needs.
        std::error_code Error;
        std::filesystem::remove_all(Folder, Error);
    }
}

std::string FTlsServer::Url(const std::string& Path) const
{
    return "https://127.0.0.1:" + std::to_string(Port) + Path;
}
