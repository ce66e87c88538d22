#include "CurlEasyHandle.h"
#include "CurlHttpRequest.h"
#include "CurlHttpThread.h"
#include "HttpManager.h"
#include "HttpTestEnvironment.h"
#include "ReceivedRequest.h"
#include "RequestOutcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Counts the transport's waits for socket activity, those among them that left queued
// requests waiting although libcurl had room for them and those with nothing to do, and
// the most requests inside libcurl and easy handles alive in the process at any wait.
class FWaitRecorder : private FCurlHttpThread::IObserver
{
public:
    explicit FWaitRecorder(std::size_t InMaxActive) : MaxActive(InMaxActive), Previous(FCurlHttpThread::SetObserver(this)) {}
    ~FWaitRecorder() { FCurlHttpThread::SetObserver(Previous); }
    FWaitRecorder(const FWaitRecorder&) = delete;
    FWaitRecorder& operator=(const FWaitRecorder&) = delete;

    int GetWaits() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Waits;
    }

    int GetWaitsWithRoomForQueued() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return WaitsWithRoomForQueued;
    }

    int GetIdleWaits() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return IdleWaits;
    }

    int32 GetMostEasyHandles() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return MostEasyHandles;
    }

    std::size_t GetMostActive() const
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return MostActive;
    }

private:
    void OnWait(std::size_t Active, std::size_t Queued) override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ++Waits;
        WaitsWithRoomForQueued += Queued > 0 && Active < MaxActive ? 1 : 0;
        IdleWaits += Active == 0 && Queued == 0 ? 1 : 0;
        MostEasyHandles = std::max(MostEasyHandles, FCurlEasyHandle::GetNumAlive());
        MostActive = std::max(MostActive, Active);
    }

    const std::size_t MaxActive;
    FCurlHttpThread::IObserver* const Previous;
    mutable std::mutex Mutex;
    int Waits = 0;
    int WaitsWithRoomForQueued = 0;
    int IdleWaits = 0;
    int32 MostEasyHandles = 0;
    std::size_t MostActive = 0;
};

// Polls until Done holds; false after 30 s, a bound against hangs only.
template <typename PredicateType>
bool WaitUntil(PredicateType Done)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Done())
    {
        if (std::chrono::steady_clock::now() > Deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> MakePost(const TSharedRef<FHttpManager, ESPMode::ThreadSafe>& Manager, const std::string& Url)
{
    const auto Request = MakeShared<FCurlHttpRequest, ESPMode::ThreadSafe>(TWeakPtr<FHttpManager, ESPMode::ThreadSafe>(Manager));
    Request->SetURL(FString::FromUtf8(Url));
    Request->SetVerb(TEXT("POST"));
    Request->SetContentAsString(TEXT("queued"));
    return Request;
}

struct FQueueCase
{
    const char* Label;
    int32 MaxActiveRequests;
    int Count;
};

class FTransportTest : public FHttpTest
{
};

// A transfer's end frees its room inside libcurl but wakes no wait; the transport must take
// the next queued request before it waits, or that request sits out the wait's time-out.
TEST_F(FTransportTest, QueuedRequestsGoInAsSoonAsThereIsRoom)
{
    const std::vector<FQueueCase> Cases = {
        {"one at a time", 1, 8},
        {"a few at a time", 4, 40},
    };
    for (const FQueueCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        Receiver().Clear();
        FHttpSettings Settings;
        Settings.MaxActiveRequests = Case.MaxActiveRequests;
        const auto Manager = MakeShared<FHttpManager, ESPMode::ThreadSafe>(Settings);
        FWaitRecorder Recorder(static_cast<std::size_t>(Case.MaxActiveRequests));
        std::vector<std::shared_ptr<FRequestOutcome>> Outcomes;
        for (int Index = 0; Index < Case.Count; ++Index)
        {
            const auto Request = MakePost(Manager, Receiver().Url("/queued/" + std::to_string(Index)));
            Outcomes.push_back(FRequestOutcome::Watch(*Request));
            EXPECT_TRUE(Request->ProcessRequest());
        }
        Manager->Flush(20.0);

        for (const auto& Outcome : Outcomes)
        {
            EXPECT_EQ(Outcome->Calls, 1);
            EXPECT_TRUE(Outcome->bSucceeded);
        }
        EXPECT_EQ(Receiver().FetchRequests().size(), static_cast<std::size_t>(Case.Count));
        // Waits for the responses there were; none with a request left out.
        EXPECT_GT(Recorder.GetWaits(), 0);
        EXPECT_EQ(Recorder.GetWaitsWithRoomForQueued(), 0);
    }
}

// An easy handle with its buffers is several kilobytes: a request waiting for room, or done
// and waiting for a tick to deliver it, must not hold one, or a graph that queues a hundred
// thousand uploads at start-up holds a gigabyte.
TEST_F(FTransportTest, OnlyTransfersInsideLibcurlHoldAnEasyHandle)
{
    constexpr int32 MaxActive = 4;
    constexpr int Count = 200;
    FHttpSettings Settings;
    Settings.MaxActiveRequests = MaxActive;
    const auto Manager = MakeShared<FHttpManager, ESPMode::ThreadSafe>(Settings);
    // Handles of the module's own transport, idle here, stay as they are.
    const int32 Before = FCurlEasyHandle::GetNumAlive();
    FWaitRecorder Recorder(static_cast<std::size_t>(MaxActive));
    std::vector<std::shared_ptr<FRequestOutcome>> Outcomes;
    for (int Index = 0; Index < Count; ++Index)
    {
        const auto Request = MakePost(Manager, Receiver().Url("/held/" + std::to_string(Index)));
        Outcomes.push_back(FRequestOutcome::Watch(*Request));
        ASSERT_TRUE(Request->ProcessRequest());
    }
    ASSERT_TRUE(WaitUntil([&] { return Receiver().FetchRequests().size() == static_cast<std::size_t>(Count); }));
    // A wait with nothing running or queued after the last request arrived: every transfer has ended.
    const int IdleWaitsThen = Recorder.GetIdleWaits();
    ASSERT_TRUE(WaitUntil([&] { return Recorder.GetIdleWaits() > IdleWaitsThen; }));

    EXPECT_LE(Recorder.GetMostEasyHandles(), Before + MaxActive);
    // Done, not delivered: no tick has run.
    EXPECT_LE(FCurlEasyHandle::GetNumAlive(), Before + MaxActive);
    EXPECT_EQ(std::count_if(Outcomes.begin(), Outcomes.end(), [](const auto& Outcome) { return Outcome->Calls > 0; }), 0);

    Manager->Flush(20.0);
    for (const auto& Outcome : Outcomes)
    {
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);
        EXPECT_EQ(Outcome->ResponseCode, 200);
    }
}

// libcurl parks a transfer that finds no free connection to its host and sets it up a second
// time when one frees; the transport keeps such requests queued instead.
TEST_F(FTransportTest, RequestsToOneHostGoIntoLibcurlNoFasterThanItsConnections)
{
    constexpr int32 Connections = 2;
    constexpr int Count = 24;
    FHttpSettings Settings;
    Settings.MaxActiveRequests = 8;
    Settings.MaxConnectionsPerHost = Connections;
    const auto Manager = MakeShared<FHttpManager, ESPMode::ThreadSafe>(Settings);
    FWaitRecorder Recorder(static_cast<std::size_t>(Settings.MaxActiveRequests));
    std::vector<std::shared_ptr<FRequestOutcome>> Outcomes;
    for (int Index = 0; Index < Count; ++Index)
    {
        const auto Request = MakePost(Manager, Receiver().Url("/host/" + std::to_string(Index)));
        Outcomes.push_back(FRequestOutcome::Watch(*Request));
        ASSERT_TRUE(Request->ProcessRequest());
    }
    Manager->Flush(20.0);

    for (const auto& Outcome : Outcomes)
    {
        EXPECT_EQ(Outcome->Calls, 1);
        EXPECT_TRUE(Outcome->bSucceeded);
    }
    EXPECT_EQ(Receiver().FetchRequests().size(), static_cast<std::size_t>(Count));
    EXPECT_GT(Recorder.GetWaits(), 0);
    EXPECT_LE(Recorder.GetMostActive(), static_cast<std::size_t>(Connections));
}
}
