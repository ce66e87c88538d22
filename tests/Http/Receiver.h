#pragma once

#include "ReceivedRequest.h"

#include <string>
#include <sys/types.h>
#include <vector>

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
    std::string Url(const std::string& Path) const;

    // Every request recorded so far, fetched with a plain libcurl GET.
    std::vector<FReceivedRequest> FetchRequests() const;
    void Clear() const;

private:
    pid_t Pid = -1;
    int Port = 0;
};
