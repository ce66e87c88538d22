#pragma once

#include <memory>
#include <string>
#include <vector>

class FChildProcess;
struct FReceivedRequest;

// The loopback receiver (tools/receiver/receiver.js) in a node process of its own, on an
// ephemeral port of 127.0.0.1; stopped with the object.
class FReceiver
{
public:
    FReceiver();
    ~FReceiver();
    FReceiver(const FReceiver&) = delete;
    FReceiver& operator=(const FReceiver&) = delete;

    bool IsRunning() const { return Port > 0; }
    int GetPort() const { return Port; }
    // The address of Path on the receiver; throws std::runtime_error when it did not start.
    std::string Url(const std::string& Path) const;

    // Every request recorded so far, fetched with a plain libcurl GET; throws
    // std::runtime_error when the receiver is not running or does not answer.
    std::vector<FReceivedRequest> FetchRequests() const;
    // Forgets the records; throws like FetchRequests.
    void Clear() const;

private:
    std::unique_ptr<FChildProcess> Process;
    int Port = 0;
};
