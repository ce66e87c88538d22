#include "CurlHttpThread.h"

#include "CurlEasyHandle.h"
#include "CurlHttpRequest.h"
#include "HttpSettings.h"

#include <algorithm>
#include <chrono>

namespace
{
// Upper bound of one wait for socket activity; a wake-up ends it early.
constexpr int PollTimeoutMs = 1000;

std::atomic<FCurlHttpThread::IObserver*> GObserver{nullptr};

void NotifyWait(std::size_t Active, std::size_t Queued)
{
    if (FCurlHttpThread::IObserver* Observer = GObserver.load(std::memory_order_acquire))
    {
        Observer->OnWait(Active, Queued);
    }
}
}

FCurlHttpThread::FCurlHttpThread(const FHttpSettings& Settings)
    : MaxActiveRequests(static_cast<std::size_t>(std::max(1, Settings.MaxTotalConnections > 0 ? std::min(Settings.MaxActiveRequests, Settings.MaxTotalConnections) : Settings.MaxActiveRequests)))
    , MaxConnectionsPerHost(std::max(0, Settings.MaxConnectionsPerHost))
{
    Multi = curl_multi_init();
    curl_multi_setopt(Multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(Settings.MaxConnectionsPerHost));
    curl_multi_setopt(Multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(Settings.MaxTotalConnections));
    Thread = std::thread(&FCurlHttpThread::Run, this);
}

FCurlHttpThread::~FCurlHttpThread()
{
    Stop();
}

void FCurlHttpThread::AddRequest(FCurlHttpRequest* Request)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Incoming.push_back(Request);
        // One wake-up serves every request queued before the thread looks again.
        bWake = bWakeForIncoming;
        bWakeForIncoming = false;
    }
    if (bWake)
    {
        curl_multi_wakeup(Multi);
    }
}

void FCurlHttpThread::ScanForCancelled()
{
    bScanForCancelled.store(true, std::memory_order_release);
    curl_multi_wakeup(Multi);
}

void FCurlHttpThread::TakeFinished(std::vector<FCurlHttpRequest*>& Out, double WaitSeconds)
{
    std::unique_lock<std::mutex> Lock(Mutex);
    if (Finished.empty() && WaitSeconds > 0.0)
    {
        FinishedSignal.wait_for(Lock, std::chrono::duration<double>(WaitSeconds), [this] { return !Finished.empty(); });
    }
    Out.insert(Out.end(), Finished.begin(), Finished.end());
    Finished.clear();
    bFinishedSignalled = false;
}

void FCurlHttpThread::Stop()
{
    if (!Thread.joinable())
    {
        return;
    }
    bStopping.store(true, std::memory_order_release);
    curl_multi_wakeup(Multi);
    Thread.join();
    curl_multi_cleanup(Multi);
    Multi = nullptr;
}

void FCurlHttpThread::Run()
{
    while (true)
    {
        AddIncoming();
        if (bScanForCancelled.exchange(false, std::memory_order_acq_rel))
        {
            RemoveCancelled();
        }
        int StillRunning = 0;
        curl_multi_perform(Multi, &StillRunning);
        CollectDone();
        PublishFinished();
        if (bStopping.load(std::memory_order_acquire))
        {
            break;
        }
        if (PrepareToWait())
        {
            curl_multi_poll(Multi, nullptr, 0, PollTimeoutMs, nullptr);
        }
    }
    AbortIncoming();
    while (!Running.empty())
    {
        Finish(Running.back(), CURLE_ABORTED_BY_CALLBACK);
    }
    SpareHandles.clear();
    PublishFinished();
}

bool FCurlHttpThread::PrepareToWait()
{
    const bool bRoom = Running.size() < MaxActiveRequests;
    std::size_t Queued = 0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Queued = Incoming.size();
        // Transfers that just finished made room: queued requests go in now, as nothing
        // would end a wait for them.
        if (Queued > 0 && bRoom && HasConnectionFor(*Incoming.front()))
        {
            return false;
        }
        // Without room, or behind a request whose host has no connection free, a new request
        // has to wait for a transfer's end, which ends the wait.
        bWakeForIncoming = bRoom && Queued == 0;
    }
    NotifyWait(Running.size(), Queued);
    return true;
}

void FCurlHttpThread::PublishFinished()
{
    if (Done.empty())
    {
        return;
    }
    bool bSignal = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Finished.insert(Finished.end(), Done.begin(), Done.end());
        // A waiter is woken once for what it has not taken yet, and only when nothing is
        // queued or libcurl's worth has finished: while requests wait, one that a completion
        // starts would queue behind them, so earlier delivery gains nothing and costs a
        // wake-up per pass.
        bSignal = !bFinishedSignalled && (Incoming.empty() || Finished.size() >= MaxActiveRequests);
        bFinishedSignalled = bFinishedSignalled || bSignal;
    }
    Done.clear();
    if (bSignal)
    {
        FinishedSignal.notify_all();
    }
}

void FCurlHttpThread::AbortIncoming()
{
    std::deque<FCurlHttpRequest*> Aborted;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Aborted.swap(Incoming);
    }
    for (FCurlHttpRequest* Request : Aborted)
    {
        Finish(Request, CURLE_ABORTED_BY_CALLBACK);
    }
}

void FCurlHttpThread::AddIncoming()
{
    std::vector<FCurlHttpRequest*> Added;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        bWakeForIncoming = false;
        // In the order they came: one whose host has no connection free holds up those behind.
        while (!Incoming.empty() && Running.size() + Added.size() < MaxActiveRequests && HasConnectionFor(*Incoming.front()))
        {
            ++RunningPerHost[Incoming.front()->GetHostKey()];
            Added.push_back(Incoming.front());
            Incoming.pop_front();
        }
    }
    for (FCurlHttpRequest* Request : Added)
    {
        Running.push_back(Request);
        // A cancellation may have been scanned for before the request got here.
        if (Request->IsCancelRequested())
        {
            Finish(Request, CURLE_ABORTED_BY_CALLBACK);
            continue;
        }
        std::unique_ptr<FCurlEasyHandle> Handle = TakeSpareHandle();
        if (!Handle || !Request->StartTransfer(std::move(Handle)) || curl_multi_add_handle(Multi, Request->GetEasyHandle()) != CURLM_OK)
        {
            Finish(Request, CURLE_FAILED_INIT);
        }
    }
}

bool FCurlHttpThread::HasConnectionFor(const FCurlHttpRequest& Request) const
{
    if (MaxConnectionsPerHost == 0)
    {
        return true;
    }
    const auto Found = RunningPerHost.find(Request.GetHostKey());
    return Found == RunningPerHost.end() || Found->second < MaxConnectionsPerHost;
}

std::unique_ptr<FCurlEasyHandle> FCurlHttpThread::TakeSpareHandle()
{
    if (SpareHandles.empty())
    {
        return FCurlEasyHandle::Create();
    }
    std::unique_ptr<FCurlEasyHandle> Handle = std::move(SpareHandles.back());
    SpareHandles.pop_back();
    return Handle;
}

void FCurlHttpThread::RemoveCancelled()
{
    const auto IsCancelled = [](const FCurlHttpRequest* Request) { return Request->IsCancelRequested(); };
    std::vector<FCurlHttpRequest*> Cancelled;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        std::copy_if(Incoming.begin(), Incoming.end(), std::back_inserter(Cancelled), IsCancelled);
        Incoming.erase(std::remove_if(Incoming.begin(), Incoming.end(), IsCancelled), Incoming.end());
    }
    std::copy_if(Running.begin(), Running.end(), std::back_inserter(Cancelled), IsCancelled);
    for (FCurlHttpRequest* Request : Cancelled)
    {
        Finish(Request, CURLE_ABORTED_BY_CALLBACK);
    }
}

void FCurlHttpThread::CollectDone()
{
    int MessagesLeft = 0;
    while (CURLMsg* Message = curl_multi_info_read(Multi, &MessagesLeft))
    {
        if (Message->msg != CURLMSG_DONE)
        {
            continue;
        }
        // The message is gone once its handle is removed: take what it says first.
        const CURLcode Result = Message->data.result;
        void* Private = nullptr;
        curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Private);
        Finish(static_cast<FCurlHttpRequest*>(Private), Result);
    }
}

void FCurlHttpThread::Finish(FCurlHttpRequest* Request, CURLcode Result)
{
    const auto Found = std::find(Running.begin(), Running.end(), Request);
    if (Found != Running.end())
    {
        *Found = Running.back();
        Running.pop_back();
        const auto Host = RunningPerHost.find(Request->GetHostKey());
        if (--Host->second == 0)
        {
            RunningPerHost.erase(Host);
        }
    }
    // Removing a handle that was never added is harmless.
    if (CURL* const Easy = Request->GetEasyHandle())
    {
        curl_multi_remove_handle(Multi, Easy);
    }
    if (std::unique_ptr<FCurlEasyHandle> Handle = Request->EndTransfer(Result))
    {
        Handle->Reset();
        SpareHandles.push_back(std::move(Handle));
    }
    Done.push_back(Request);
}

FCurlHttpThread::IObserver* FCurlHttpThread::SetObserver(IObserver* Observer)
{
    return GObserver.exchange(Observer, std::memory_order_acq_rel);
}
