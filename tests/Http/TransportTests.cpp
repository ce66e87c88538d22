#include "CurlHttpRequest.h"
#include "CurlHttpThread.h"
#include "HttpManager.h"
#include "HttpTestEnvironment.h"
#include "ReceivedRequest.h"
#include "RequestOutcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Counts the transport's waits for socket activity, and those among them that left queued
// requests waiting although libcurl had room for them.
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

private:
    void OnWait(std::size_t Active, std::size_t Queued) override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ++Waits;
        WaitsWithRoomForQueued += Queued > 0 && Active < MaxActive ? 1 : 0;
    }

    const std::size_t MaxActive;
    FCurlHttpThread::IObserver* const Previous;
    mutable std::mutex Mutex;
    int Waits = 0;
    int WaitsWithRoomForQueued = 0;
};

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
            const auto Request = MakeShared<FCurlHttpRequest, ESPMode::ThreadSafe>(TWeakPtr<FHttpManager, ESPMode::ThreadSafe>(Manager));
            Request->SetURL(FString::FromUtf8(Receiver().Url("/queued/" + std::to_string(Index))));
            Request->SetVerb(TEXT("POST"));
            Request->SetContentAsString(TEXT("queued"));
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
}
