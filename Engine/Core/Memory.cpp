#include "Memory.h"

#include "Logging.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace
{
std::atomic<uint64> GAllocations{0};
std::atomic<uint64> GFrees{0};
std::atomic<FMemory::IObserver*> GObserver{nullptr};

// Blocks of at least this size are aligned to it and backed by transparent huge pages
// where the kernel allows: first touch of a large body then costs a fraction of the faults.
constexpr std::size_t LargeBlockSize = std::size_t(2) << 20;

void* AllocateLarge(std::size_t Size)
{
    void* Result = nullptr;
    if (posix_memalign(&Result, LargeBlockSize, Size) != 0)
    {
        return nullptr;
    }
    madvise(Result, Size & ~(LargeBlockSize - 1), MADV_HUGEPAGE);
    return Result;
}

void* Allocate(std::size_t Size)
{
    return Size >= LargeBlockSize ? AllocateLarge(Size) : std::malloc(Size);
}

// Off by default: the hot path pays one pointer load and test.
void NotifyMalloc(const void* Block, std::size_t Count)
{
    if (FMemory::IObserver* Observer = GObserver.load(std::memory_order_acquire))
    {
        Observer->OnMalloc(Block, Count);
    }
}

void NotifyFree(const void* Block)
{
    if (FMemory::IObserver* Observer = GObserver.load(std::memory_order_acquire))
    {
        Observer->OnFree(Block);
    }
}

[[noreturn]] void OutOfMemory(std::size_t Count)
{
    UE_LOG(LogCore, Fatal, TEXT("Ran out of memory allocating %s bytes"), FString::FromInt64(static_cast<int64>(Count)));
}
}

void* FMemory::Malloc(std::size_t Count)
{
    void* Result = Allocate(QuantizeSize(Count == 0 ? 1 : Count));
    if (!Result)
    {
        OutOfMemory(Count);
    }
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    NotifyMalloc(Result, Count);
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
    const std::size_t Size = QuantizeSize(Count);
    const std::size_t OldSize = malloc_usable_size(Original);
    if (Size >= LargeBlockSize && OldSize < LargeBlockSize)
    {
        // Growing into a large block: move into one that gets huge pages.
        void* Result = AllocateLarge(Size);
        if (!Result)
        {
            OutOfMemory(Count);
        }
        std::memcpy(Result, Original, OldSize);
        NotifyFree(Original);
        std::free(Original);
        NotifyMalloc(Result, Count);
        return Result;
    }
    // Told before the call: the old pointer may not be looked at once realloc has it.
    NotifyFree(Original);
    void* Result = std::realloc(Original, Size);
    if (!Result)
    {
        OutOfMemory(Count);
    }
    NotifyMalloc(Result, Count);
    return Result;
}

void FMemory::Free(void* Original)
{
    if (Original)
    {
        GFrees.fetch_add(1, std::memory_order_relaxed);
        NotifyFree(Original);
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

FMemory::IObserver* FMemory::SetObserver(IObserver* Observer)
{
    return GObserver.exchange(Observer, std::memory_order_acq_rel);
}
