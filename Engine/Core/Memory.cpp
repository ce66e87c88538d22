#include "Memory.h"

#include "Logging.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<uint64> GAllocations{0};
std::atomic<uint64> GFrees{0};

[[noreturn]] void OutOfMemory(std::size_t Count)
{
    UE_LOG(LogCore, Fatal, TEXT("Ran out of memory allocating %s bytes"), FString::FromInt64(static_cast<int64>(Count)));
}
}

void* FMemory::Malloc(std::size_t Count)
{
    void* Result = std::malloc(QuantizeSize(Count == 0 ? 1 : Count));
    if (!Result)
    {
        OutOfMemory(Count);
    }
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    return Result;
}

void* FMemory::Realloc(void* Original, std::size_t Count)
{
    if (!Original)
    {
        return Malloc(Count);
    }
    if (Count == 0)
    {
        Free(Original);
        return nullptr;
    }
    void* Result = std::realloc(Original, QuantizeSize(Count));
    if (!Result)
    {
        OutOfMemory(Count);
    }
    return Result;
}

void FMemory::Free(void* Original)
{
    if (Original)
    {
        GFrees.fetch_add(1, std::memory_order_relaxed);
        std::free(Original);
    }
}

uint64 FMemory::GetAllocationCount()
{
    return GAllocations.load(std::memory_order_relaxed);
}

uint64 FMemory::GetFreeCount()
{
    return GFrees.load(std::memory_order_relaxed);
}
