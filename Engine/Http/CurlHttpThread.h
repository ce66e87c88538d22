#pragma once

#include "CoreTypes.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class FCurlEasyHandle;
class FCurlHttpRequest;
struct FHttpSettings;

// The transport: one libcurl multi handle driven by a thread of its own, so that many
// transfers run at once over a shared connection cache. Requests come in without an easy
// handle and wait in order for room in the multi handle and a free connection to their host:
// libcurl would park one without a connection and set up its transfer twice, once before it
// parks it and once when a connection frees. A request that goes in gets a handle
// set up for it there, and gives it back when its transfer ends, before it leaves through the
// finished list. Handles given back are kept for the transfers that follow.
class FCurlHttpThread
{
public:
    UE_NONCOPYABLE(FCurlHttpThread)
    explicit FCurlHttpThread(const FHttpSettings& Settings);
    // Stops the thread; see Stop.
    ~FCurlHttpThread();

    void AddRequest(FCurlHttpRequest* Request);
    // Has the thread look for requests whose cancellation was asked for.
    void ScanForCancelled();

    // Moves the finished requests into Out; waits up to WaitSeconds when none is ready. While
    // requests are queued the wait may last until a batch has finished.
    void TakeFinished(std::vector<FCurlHttpRequest*>& Out, double WaitSeconds);

    // Ends the thread; transfers still running are aborted and reported finished.
    void Stop();

    // Told by a transport thread each time it is about to wait for socket activity, with
    // the requests inside libcurl and those queued for room then. For tests.
    class IObserver
    {
    public:
        virtual void OnWait(std::size_t Active, std::size_t Queued) = 0;

    protected:
        ~IObserver() = default;
    };

    // Null, the default, observes nothing; returns the observer it replaces. Calls come from
    // the transport threads of every HTTP manager.
    static IObserver* SetObserver(IObserver* Observer);

private:
    void Run();
    void AddIncoming();
    // False when queued requests can go into libcurl now; else arms the wake-up for new ones.
    bool PrepareToWait();
    // Whether the request's host has a connection to spare for it.
    bool HasConnectionFor(const FCurlHttpRequest& Request) const;
    void AbortIncoming();
    void RemoveCancelled();
    void CollectDone();
    // Removes the request from libcurl and takes its handle back; it is reported finished
    // with the pass's others.
    void Finish(FCurlHttpRequest* Request, CURLcode Result);
    std::unique_ptr<FCurlEasyHandle> TakeSpareHandle();
    void PublishFinished();

    CURLM* Multi = nullptr;
    std::mutex Mutex;
    std::condition_variable FinishedSignal;
    std::deque<FCurlHttpRequest*> Incoming;
    std::vector<FCurlHttpRequest*> Finished;
    // Whether a request that comes in has to wake the thread: it waits and has room.
    bool bWakeForIncoming = false;
    // Whether a waiter was woken for the finished requests since they were last taken.
    bool bFinishedSignalled = false;
    // Transport thread only.
    std::vector<FCurlHttpRequest*> Running;
    std::vector<FCurlHttpRequest*> Done;
    // Reset handles, never more than the transfers that ran at once.
    std::vector<std::unique_ptr<FCurlEasyHandle>> SpareHandles;
    // Requests inside libcurl by host key.
    std::unordered_map<std::string, int32> RunningPerHost;
    std::size_t MaxActiveRequests;
    // Zero for no limit.
    int32 MaxConnectionsPerHost;
    std::atomic<bool> bScanForCancelled{false};
    std::atomic<bool> bStopping{false};
    std::thread Thread;
};
