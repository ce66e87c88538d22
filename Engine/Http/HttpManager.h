#pragma once

#include "CoreTypes.h"
#include "HttpSettings.h"
#include "SharedPointer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class FCurlHttpRequest;
class FCurlHttpThread;

// Holds every started request until its completion has been delivered. Completions are
// delivered by Tick on the thread that calls it, the game thread.
class FHttpManager
{
public:
    UE_NONCOPYABLE(FHttpManager)
    explicit FHttpManager(const FHttpSettings& InSettings);
    // Stops the transport; requests still outstanding complete as failed, new ones are refused.
    ~FHttpManager();

    const FHttpSettings& GetSettings() const { return Settings; }
    // For requests started from now on.
    void SetSettings(const FHttpSettings& InSettings) { Settings = InSettings; }

    void StartRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);
    // For a request that could not start: it completes at the next tick.
    void FinishLater(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);
    void WakeTransport();

    // Runs the completion delegates of the requests that have finished; never blocks.
    bool Tick(float DeltaSeconds);

    // Ticks until no request is outstanding. Past TimeLimitSeconds every pass cancels all
    // that are outstanding, those that completion handlers started meanwhile included.
    void Flush(double TimeLimitSeconds);

    // From now on requests are refused (they fail at ProcessRequest with a warning); those in
    // flight get up to GraceSeconds to finish, then they are cancelled.
    void Shutdown(double GraceSeconds);
    bool IsShuttingDown() const { return bShuttingDown.load(std::memory_order_acquire); }

    int32 GetNumOutstandingRequests() const;

private:
    void DeliverFinished(double WaitSeconds);
    void CancelOutstanding();

    FHttpSettings Settings;
    mutable std::mutex Mutex;
    std::unordered_map<FCurlHttpRequest*, TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Requests;
    std::vector<FCurlHttpRequest*> FinishedLocally;
    std::unique_ptr<FCurlHttpThread> Transport;
    std::atomic<bool> bShuttingDown{false};
};
