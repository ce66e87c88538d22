#include "Memory.h"

#include "Logging.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>

namespace
{
std::atomic<uint64> GAllocations{0};
std::atomic<uint64> GFrees{0};
std::atomic<FMemory::IObserver*> GObserver{nullptr};

constexpr std::size_t LargeBlockSize = FMemory::LargeBlockSize;

// Freed large blocks, least recently freed first.
struct FKeptBlock
{
    void* Block;
    std::size_t Size;
};

class FKeptBlocks
{
public:
    // The smallest kept block that holds Size bytes with at most a quarter of them, plus the
    // alignment's slack, to spare; null for none.
    void* Take(std::size_t Size)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        int32 Best = -1;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const std::size_t KeptSize = Blocks[Index].Size;
            if (KeptSize >= Size && KeptSize - Size <= Size / 4 + LargeBlockSize && (Best < 0 || KeptSize < Blocks[Best].Size))
            {
                Best = Index;
            }
        }
        if (Best < 0)
        {
            return nullptr;
        }
        void* Result = Blocks[Best].Block;
        Bytes -= Blocks[Best].Size;
        RemoveAt(Best);
        return Result;
    }

    // Keeps a freed block; what no longer fits goes back to the system, oldest first.
    void Keep(void* Block, std::size_t Size)
    {
        FKeptBlock Released[FMemory::MaxKeptBlocks + 1];
        int32 ReleasedCount = 0;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            if (Size > FMemory::MaxKeptBytes)
            {
                Released[ReleasedCount++] = FKeptBlock{Block, Size};
            }
            else
            {
                while (Count == FMemory::MaxKeptBlocks || Bytes + Size > FMemory::MaxKeptBytes)
                {
                    Released[ReleasedCount++] = Blocks[0];
                    Bytes -= Blocks[0].Size;
                    RemoveAt(0);
                }
                Blocks[Count++] = FKeptBlock{Block, Size};
                Bytes += Size;
            }
        }
        // Outside the lock: giving pages back is a system call.
        for (int32 Index = 0; Index < ReleasedCount; ++Index)
        {
            std::free(Released[Index].Block);
        }
    }

    void ReleaseAll()
    {
        FKeptBlock Released[FMemory::MaxKeptBlocks];
        int32 ReleasedCount = 0;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            std::copy(Blocks, Blocks + Count, Released);
            ReleasedCount = Count;
            Count = 0;
            Bytes = 0;
        }
        for (int32 Index = 0; Index < ReleasedCount; ++Index)
        {
            std::free(Released[Index].Block);
        }
    }

    std::size_t GetBytes()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Bytes;
    }

private:
    void RemoveAt(int32 Index)
    {
        std::copy(Blocks + Index + 1, Blocks + Count, Blocks + Index);
        --Count;
    }

    std::mutex Mutex;
    FKeptBlock Blocks[FMemory::MaxKeptBlocks] = {};
    int32 Count = 0;
    std::size_t Bytes = 0;
};

// Ready before any dynamic initialisation, which may allocate.
constinit FKeptBlocks GKeptBlocks;

// Blocks below LargeBlockSize stay in glibc's heap between uses: a fixed mmap threshold at
// that size, and freed heap memory given back only past HeapTrimThreshold. Otherwise a buffer
// just under 2 MiB that a conversion or a body takes call after call is mapped, faulted in
// and unmapped again every time.
constexpr std::size_t HeapTrimThreshold = std::size_t(64) << 20;
const bool GHeapTuned = mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockSize)) == 1
    && mallopt(M_TRIM_THRESHOLD, static_cast<int>(HeapTrimThreshold)) == 1;

void* AllocateLarge(std::size_t Size)
{
    if (void* Kept = GKeptBlocks.Take(Size))
    {
        return Kept;
    }
    void* Result = nullptr;
    if (posix_memalign(&Result, LargeBlockSize, Size) != 0)
    {
        return nullptr;
    }
    // The range stays advised while the block is kept and handed out again.
    madvise(Result, Size & ~(LargeBlockSize - 1), MADV_HUGEPAGE);
    return Result;
}

void* Allocate(std::size_t Size)
{
    return Size >= LargeBlockSize ? AllocateLarge(Size) : std::malloc(Size);
}

// Large blocks are kept; only blocks AllocateLarge made are aligned to LargeBlockSize and
// that large (one that realloc moved may be neither, and goes back at once).
void Release(void* Block)
{
    if ((reinterpret_cast<std::uintptr_t>(Block) & (LargeBlockSize - 1)) == 0)
    {
        const std::size_t Size = malloc_usable_size(Block);
        if (Size >= LargeBlockSize)
        {
            GKeptBlocks.Keep(Block, Size);
            return;
        }
    }
    std::free(Block);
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
        Release(Original);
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

std::size_t FMemory::GetKeptBytes()
{
    return GKeptBlocks.GetBytes();
}

void FMemory::ReleaseKeptBlocks()
{
    GKeptBlocks.ReleaseAll();
}

FMemory::IObserver* FMemory::SetObserver(IObserver* Observer)
{
    return GObserver.exchange(Observer, std::memory_order_acq_rel);
}
