/*
 * Pins down what removing a log sink guarantees while that sink is running. In the first test one
 * thread is held inside the sink while another removes it, with promises and atomics fixing the
 * order of events. In the second the sink removes itself from within its own call, where waiting
 * for that call to end would deadlock.
 */
#include "Logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
DEFINE_LOG_CATEGORY(LogSinkTest)

// Safety limit for waiting on the other thread; reached only when the code under test hangs.
constexpr auto SafetyLimit = std::chrono::seconds(20);

TEST(FLogSinks, RemovalWaitsForACallInProgressAndNoCallFollows)
{
    std::promise<void> Entered;
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    std::atomic<int> Calls{0};
    std::atomic<bool> bCallEnded{false};
    const int32 Handle = FLog::AddSink([&, Released](const FLogCategory&, ELogVerbosity, const FString& Message) {
        // The text is compared first, so other lines leave Calls alone. fetch_add returns the old
        // value, so just the first match blocks, and set_value, which throws on a second use, runs
        // once.
        if (Message == TEXT("block") && Calls.fetch_add(1) == 0)
        {
            Entered.set_value();
            Released.wait_for(SafetyLimit);
            bCallEnded.store(true);
        }
    });

    std::thread Writer([] { UE_LOG(LogSinkTest, Log, TEXT("block")); });
    ASSERT_EQ(Entered.get_future().wait_for(SafetyLimit), std::future_status::ready);

    std::atomic<bool> bRemoved{false};
    std::atomic<bool> bCallEndedAtRemoval{false};
    std::thread Remover([&] {
        FLog::RemoveSink(Handle);
        // Read straight after RemoveSink returns: true here proves that the removal outlasted the
        // call.
        bCallEndedAtRemoval.store(bCallEnded.load());
        bRemoved.store(true);
    });
    // Gives the remover time to reach its wait; the outcome does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bRemoved.load()) << "RemoveSink returned while the sink was still running";
    Release.set_value();
    Writer.join();
    Remover.join();
    EXPECT_TRUE(bCallEndedAtRemoval.load());

    UE_LOG(LogSinkTest, Log, TEXT("block"));
    EXPECT_EQ(Calls.load(), 1);
}

TEST(FLogSinks, ASinkMayLogAndRemoveItselfWhileItRuns)
{
    std::atomic<int> Calls{0};
    int32 Handle = 0;
    Handle = FLog::AddSink([&](const FLogCategory&, ELogVerbosity, const FString& Message) {
        // The first line gets 0 and goes on; the line logged inside re-enters with 1 and returns
        // here, which ends the recursion.
        if (Calls.fetch_add(1) > 0)
        {
            return;
        }
        UE_LOG(LogSinkTest, Log, TEXT("from inside the sink"));
        FLog::RemoveSink(Handle);
        UE_LOG(LogSinkTest, Log, TEXT("after the removal"));
    });
    UE_LOG(LogSinkTest, Log, TEXT("first"));
    UE_LOG(LogSinkTest, Log, TEXT("second"));
    EXPECT_EQ(Calls.load(), 2) << "the first line and the one logged from inside, before the removal";
}
}
