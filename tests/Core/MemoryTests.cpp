#include "Memory.h"

#include "MemoryRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t MiB = std::size_t(1) << 20;

// Writes Value over Count bytes: a block smaller than that trips AddressSanitizer.
void Fill(void* Block, std::size_t Count, unsigned char Value)
{
    std::memset(Block, Value, Count);
}

bool Holds(const void* Block, std::size_t Count, unsigned char Value)
{
    const auto* Bytes = static_cast<const unsigned char*>(Block);
    return std::all_of(Bytes, Bytes + Count, [Value](unsigned char Byte) { return Byte == Value; });
}

// Every test starts and ends with nothing kept, so that what a test keeps is its own.
class FMemoryKeepTest : public testing::Test
{
protected:
    void SetUp() override { FMemory::ReleaseKeptBlocks(); }
    void TearDown() override
    {
        FMemory::ReleaseKeptBlocks();
        EXPECT_EQ(FMemory::GetKeptBytes(), 0u);
    }
};

struct FReuseCase
{
    const char* Label;
    std::size_t Freed;
    std::size_t Asked;
    bool bReused;
};

TEST_F(FMemoryKeepTest, AFreedLargeBlockServesTheNextRequestItFits)
{
    const std::vector<FReuseCase> Cases = {
        {"the same size", 8 * MiB, 8 * MiB, true},
        {"a little less", 8 * MiB, 8 * MiB - 256 * 1024, true},
        {"half of it", 8 * MiB, 4 * MiB, false},
        {"more than it holds", 8 * MiB, 16 * MiB, false},
        {"a small request", 8 * MiB, 64 * 1024, false},
    };
    for (const FReuseCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        void* Freed = FMemory::Malloc(Case.Freed);
        Fill(Freed, Case.Freed, 0x11);
        FMemory::Free(Freed);
        EXPECT_GE(FMemory::GetKeptBytes(), Case.Freed);

        void* Asked = FMemory::Malloc(Case.Asked);
        EXPECT_EQ(Asked == Freed, Case.bReused);
        EXPECT_EQ(FMemory::GetKeptBytes() == 0, Case.bReused);
        Fill(Asked, Case.Asked, 0x22);
        EXPECT_TRUE(Holds(Asked, Case.Asked, 0x22));
        FMemory::Free(Asked);
        FMemory::ReleaseKeptBlocks();
    }
}

TEST_F(FMemoryKeepTest, AReusedBlockIsReportedTakenBackAndHandedOutAgain)
{
    void* Block = FMemory::Malloc(4 * MiB);
    FMemoryRecorder Recorder;
    const uint64 Allocations = FMemory::GetAllocationCount();
    const uint64 Frees = FMemory::GetFreeCount();
    FMemory::Free(Block);
    EXPECT_GE(FMemory::GetKeptBytes(), 4 * MiB);
    void* Again = FMemory::Malloc(4 * MiB);
    ASSERT_EQ(Again, Block);
    EXPECT_EQ(Recorder.GetEvents(), (std::vector<FMemoryRecorder::FEvent>{FMemoryRecorder::Free(Block), FMemoryRecorder::Malloc(Block, 4 * MiB)}));
    EXPECT_EQ(FMemory::GetAllocationCount(), Allocations + 1);
    EXPECT_EQ(FMemory::GetFreeCount(), Frees + 1);
    FMemory::Free(Again);
}

struct FBoundCase
{
    const char* Label;
    std::size_t Size;
    int Count;
};

// Freed blocks past either limit send the least recently freed back: what is kept is always
// the most recently freed, and it is all handed out again to requests of the same size.
TEST_F(FMemoryKeepTest, TheKeepStaysWithinItsLimitsAndGivesBackTheOldestFirst)
{
    const std::vector<FBoundCase> Cases = {
        {"bytes", 48 * MiB, 7},
        {"blocks", 2 * MiB, FMemory::MaxKeptBlocks + 3},
    };
    for (const FBoundCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        std::vector<void*> Blocks;
        for (int Index = 0; Index < Case.Count; ++Index)
        {
            Blocks.push_back(FMemory::Malloc(Case.Size));
        }
        for (void* Block : Blocks)
        {
            FMemory::Free(Block);
            EXPECT_LE(FMemory::GetKeptBytes(), FMemory::MaxKeptBytes);
        }

        std::vector<void*> Taken;
        while (FMemory::GetKeptBytes() > 0 && Taken.size() < Blocks.size())
        {
            Taken.push_back(FMemory::Malloc(Case.Size));
        }
        EXPECT_EQ(FMemory::GetKeptBytes(), 0u);
        ASSERT_GE(Taken.size(), 1u);
        EXPECT_LE(Taken.size(), static_cast<std::size_t>(FMemory::MaxKeptBlocks));
        EXPECT_LT(Taken.size(), Blocks.size());
        const std::set<void*> MostRecent(Blocks.end() - static_cast<std::ptrdiff_t>(Taken.size()), Blocks.end());
        EXPECT_EQ(std::set<void*>(Taken.begin(), Taken.end()), MostRecent);
        for (void* Block : Taken)
        {
            FMemory::Free(Block);
        }
        FMemory::ReleaseKeptBlocks();
    }
}

TEST_F(FMemoryKeepTest, ABlockLargerThanTheWholeKeepGoesBackAtOnce)
{
    void* Small = FMemory::Malloc(4 * MiB);
    FMemory::Free(Small);
    const std::size_t Kept = FMemory::GetKeptBytes();
    EXPECT_GE(Kept, 4 * MiB);
    void* Huge = FMemory::Malloc(FMemory::MaxKeptBytes + MiB);
    FMemory::Free(Huge);
    EXPECT_EQ(FMemory::GetKeptBytes(), Kept);
    EXPECT_EQ(FMemory::Malloc(4 * MiB), Small);
    FMemory::Free(Small);
}

TEST_F(FMemoryKeepTest, ReallocKeepsTheContentOnEveryPathAndUsesTheKeep)
{
    void* Kept = FMemory::Malloc(8 * MiB);
    FMemory::Free(Kept);

    // Growing into a large block takes the kept one.
    void* Block = FMemory::Malloc(1000);
    Fill(Block, 1000, 0x33);
    Block = FMemory::Realloc(Block, 8 * MiB);
    EXPECT_EQ(Block, Kept);
    EXPECT_TRUE(Holds(Block, 1000, 0x33));
    Fill(Block, 8 * MiB, 0x44);

    // A large block grows and shrinks in place of the system's realloc; the keep stays as it is.
    Block = FMemory::Realloc(Block, 20 * MiB);
    EXPECT_TRUE(Holds(Block, 8 * MiB, 0x44));
    Fill(Block, 20 * MiB, 0x55);
    EXPECT_EQ(FMemory::GetKeptBytes(), 0u);
    Block = FMemory::Realloc(Block, 3000);
    EXPECT_TRUE(Holds(Block, 3000, 0x55));
    EXPECT_EQ(FMemory::GetKeptBytes(), 0u);
    FMemory::Free(Block);

    // Resizing to nothing frees, into the keep for a large block.
    void* Large = FMemory::Malloc(4 * MiB);
    EXPECT_EQ(FMemory::Realloc(Large, 0), nullptr);
    EXPECT_GE(FMemory::GetKeptBytes(), 4 * MiB);
    EXPECT_EQ(FMemory::Malloc(4 * MiB), Large);
    FMemory::Free(Large);
}

// Threads that allocate and free large blocks at once never get the same block: each finds
// its own mark where it left it.
TEST_F(FMemoryKeepTest, ThreadsNeverShareABlock)
{
    constexpr int ThreadCount = 4;
    constexpr int Rounds = 200;
    constexpr std::size_t Size = 2 * MiB;
    constexpr std::size_t Marked = 4096;
    std::vector<int> Failures(ThreadCount, 0);
    std::vector<std::thread> Threads;
    for (int Thread = 0; Thread < ThreadCount; ++Thread)
    {
        Threads.emplace_back([&Failures, Thread] {
            const auto Mark = static_cast<unsigned char>(Thread + 1);
            for (int Round = 0; Round < Rounds; ++Round)
            {
                auto* Block = static_cast<unsigned char*>(FMemory::Malloc(Size + static_cast<std::size_t>(Round % 3) * 4096));
                Fill(Block, Marked, Mark);
                Fill(Block + Size - Marked, Marked, Mark);
                std::this_thread::yield();
                Failures[Thread] += Holds(Block, Marked, Mark) && Holds(Block + Size - Marked, Marked, Mark) ? 0 : 1;
                FMemory::Free(Block);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Failures, std::vector<int>(ThreadCount, 0));
    EXPECT_LE(FMemory::GetKeptBytes(), FMemory::MaxKeptBytes);
}

// A block just under the large-block size, taken again after it was freed, comes back from
// the heap with its pages still in place instead of being mapped and faulted in anew.
TEST(FMemoryHeap, BlocksJustBelowTheLargeSizeStayFaultedInBetweenUses)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator does not take glibc's settings";
#else
    const std::size_t Size = FMemory::LargeBlockSize - 64 * 1024;
    const auto MinorFaults = [] {
        rusage Usage{};
        getrusage(RUSAGE_SELF, &Usage);
        return Usage.ru_minflt;
    };
    void* First = FMemory::Malloc(Size);
    Fill(First, Size, 1);
    FMemory::Free(First);

    const long Before = MinorFaults();
    void* Again = FMemory::Malloc(Size);
    Fill(Again, Size, 2);
    const long Faults = MinorFaults() - Before;
    FMemory::Free(Again);
    // Faulting the block in anew would take one fault per 4 KiB page, about 500.
    EXPECT_LT(Faults, 16);
#endif
}
}
