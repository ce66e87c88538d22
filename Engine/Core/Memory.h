#pragma once

#include "CoreTypes.h"

// The engine allocator. Every engine container takes its storage from here, so that
// tests can watch allocations and the growth policy can round to the allocator's blocks.
//
// Blocks of LargeBlockSize bytes and more are aligned to it and backed by huge pages where
// the kernel allows. Freed ones are kept, at most MaxKeptBlocks and MaxKeptBytes in all, for
// the large requests that follow: their pages are in place, so filling them again costs no
// page faults. A request takes the smallest kept block that holds it with at most a quarter
// of the request, plus LargeBlockSize for the alignment, to spare. A block that would take the
// keep past its limits sends the least recently freed back to the system. Safe from any thread.
struct FMemory
{
    static constexpr std::size_t BlockSize = 16;
    static constexpr std::size_t LargeBlockSize = std::size_t(2) << 20;
    static constexpr std::size_t MaxKeptBytes = std::size_t(256) << 20;
    static constexpr int32 MaxKeptBlocks = 8;

    static void* Malloc(std::size_t Count);
    static void* Realloc(void* Original, std::size_t Count);
    static void Free(void* Original);

    // The size the allocator really hands out for a request of Count bytes.
    static constexpr std::size_t QuantizeSize(std::size_t Count)
    {
        return (Count + BlockSize - 1) & ~(BlockSize - 1);
    }

    // Live counters, for tests that check what is allocated and released.
    static uint64 GetAllocationCount();
    static uint64 GetFreeCount();

    // Bytes of the freed large blocks kept now.
    static std::size_t GetKeptBytes();
    // Gives every kept block back to the system, as under memory pressure.
    static void ReleaseKeptBlocks();

    // Told of each block as it is handed out, with the size asked for, and as it is taken
    // back, kept or not; a block that Realloc resizes is taken back and handed out again.
    // For tests.
    class IObserver
    {
    public:
        virtual void OnMalloc(const void* Block, std::size_t Count) = 0;
        virtual void OnFree(const void* Block) = 0;

    protected:
        ~IObserver() = default;
    };

    // Null, the default, observes nothing; returns the observer it replaces. Calls come
    // from every thread that allocates, so an observer filters what it does not watch.
    static IObserver* SetObserver(IObserver* Observer);
};
