#pragma once

#include "Array.h"
#include "Memory.h"

// What the engine allocator handed out and took back while some code ran. Only code
// on the calling thread may allocate meanwhile: the counters are the process's.
struct FAllocatorCounts
{
    int64 Allocations = 0;
    int64 Frees = 0;

    template <typename FRun>
    static FAllocatorCounts During(FRun&& Run)
    {
        const uint64 AllocationsBefore = FMemory::GetAllocationCount();
        const uint64 FreesBefore = FMemory::GetFreeCount();
        Run();
        return {static_cast<int64>(FMemory::GetAllocationCount() - AllocationsBefore), static_cast<int64>(FMemory::GetFreeCount() - FreesBefore)};
    }

    // How many allocations more Call (which returns the allocations of one call with the
    // array it is given) makes for a large array than for an empty one. A copy of the
    // array is one for the large array and none for the empty one, so a route that copies
    // costs one more than a route that binds the caller's own array.
    template <typename FCall>
    static int64 ExtraForALargeArray(FCall&& Call)
    {
        TArray<uint8> Large;
        Large.AddZeroed(1 << 20);
        const TArray<uint8> Empty;
        // Once before counting, so that nothing made on first use is counted.
        Call(Empty);
        return Call(Large) - Call(Empty);
    }
};
