/*
 * Holds a reference to each outstanding request while the transport works with bare pointers.
 * StartRequest passes a request to the transport; FinishLater queues one that completes without
 * it. DeliverFinished gathers both kinds, drops their entries and finishes them on the calling
 * thread. Tick does so without waiting, while Flush repeats it until no entry is left. Mutex
 * guards the request map and the local queue.
 */
#include "HttpManager.h"

#include "CurlHttpRequest.h"
#include "CurlHttpThread.h"

#include <chrono>

namespace
{
// How long one round of Flush waits for the transport before it looks at the clock again.
constexpr double FlushWaitSeconds = 0.05;
}

FHttpManager::FHttpManager(const FHttpSettings& InSettings)
    : Settings(InSettings), Transport(std::make_unique<FCurlHttpThread>(InSettings))
{
}

FHttpManager::~FHttpManager()
{
    bShuttingDown.store(true, std::memory_order_release);
    // Stop joins the thread and reports unfinished transfers as aborted, so the delivery after it
    // can complete them. The transport object has to outlive that delivery, which reads its
    // finished list.
    Transport->Stop();
    DeliverFinished(0.0);
    Transport.reset();
}

void FHttpManager::StartRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
    {
        // The entry goes in before the transport gets the pointer, which by itself would not keep
        // the request alive.
        std::lock_guard<std::mutex> Lock(Mutex);
        Requests.insert_or_assign(Request.Get(), Request);
    }
    Transport->AddRequest(Request.Get());
}

void FHttpManager::FinishLater(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    Requests.insert_or_assign(Request.Get(), Request);
    FinishedLocally.push_back(Request.Get());
}

void FHttpManager::WakeTransport()
{
    Transport->ScanForCancelled();
}

bool FHttpManager::Tick(float DeltaSeconds)
{
    DeliverFinished(0.0);
    return true;
}

void FHttpManager::DeliverFinished(double WaitSeconds)
{
    std::vector<FCurlHttpRequest*> Done;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Done.swap(FinishedLocally);
    }
    // Requests finished locally are ready now, so the transport is then asked without waiting.
    Transport->TakeFinished(Done, Done.empty() ? WaitSeconds : 0.0);
    for (FCurlHttpRequest* Request : Done)
    {
        TSharedPtr<FCurlHttpRequest, ESPMode::ThreadSafe> Keep;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            const auto Found = Requests.find(Request);
            // The pointer serves only as a key until an entry is found, so one without an entry is
            // never dereferenced.
            if (Found == Requests.end())
            {
                continue;
            }
            // Erasing the entry may drop the last other reference; this one lasts through
            // FinishRequest.
            Keep = Found->second;
            Requests.erase(Found);
        }
        // Outside the lock: the delegate may start further requests.
        Request->FinishRequest();
    }
}

void FHttpManager::Flush(double TimeLimitSeconds)
{
    // The limit sets when cancelling starts, not when Flush returns: with 2.0, rounds after two
    // seconds cancel what is left, including requests started by completions, and the loop still
    // runs until all are delivered. Zero cancels in the first round.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeLimitSeconds);
    while (GetNumOutstandingRequests() > 0)
    {
        if (std::chrono::steady_clock::now() >= Deadline)
        {
            CancelOutstanding();
        }
        DeliverFinished(FlushWaitSeconds);
    }
}

void FHttpManager::Shutdown(double GraceSeconds)
{
    bShuttingDown.store(true, std::memory_order_release);
    Flush(GraceSeconds);
}

void FHttpManager::CancelOutstanding()
{
    // Shared references keep the requests valid once the lock is released.
    std::vector<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Outstanding;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        for (const auto& Entry : Requests)
        {
            Outstanding.push_back(Entry.second);
        }
    }
    // Outside the lock, as cancelling wakes the transport; cancelling a request twice is harmless.
    for (const auto& Request : Outstanding)
    {
        Request->CancelRequest();
    }
}

int32 FHttpManager::GetNumOutstandingRequests() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return static_cast<int32>(Requests.size());
}
