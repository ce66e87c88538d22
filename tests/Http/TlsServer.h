#pragma once

#include <filesystem>
#include <memory>
#include <string>

class FChildProcess;

// An HTTPS server on an ephemeral port of 127.0.0.1 ("openssl s_server -www") with a
// self-signed certificate for 127.0.0.1, made for this server only; stopped with the object.
// Needs the openssl program; without it the server is not running and says why.
class FTlsServer
{
public:
    FTlsServer();
    ~FTlsServer();
    FTlsServer(const FTlsServer&) = delete;
    FTlsServer& operator=(const FTlsServer&) = delete;

    bool IsRunning() const { return Port > 0; }
    // Why the server is not running; empty while it is.
    const std::string& GetProblem() const { return Problem; }
    std::string Url(const std::string& Path) const;

private:
    std::filesystem::path Folder;
    std::unique_ptr<FChildProcess> Process;
    // The read end of the server's standard output; open while it runs, so that its writes never fail.
    int OutputFd = -1;
    int Port = 0;
    std::string Problem;
};
