#pragma once

#include "CoreTypes.h"

// The engine allocator. Every engine container takes its storage from here, so that
// tests can watch allocations and the growth policy can round to the allocator's blocks.
struct FMemory
{
    static constexpr std::size_t BlockSize = 16;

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

    // Told of each block as it is handed out, with the size asked for, and as it is taken
    // back; a block that Realloc resizes is taken back and handed out again. For tests.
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
