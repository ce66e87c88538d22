#pragma once

#include "Memory.h"

#include <iosfwd>
#include <thread>
#include <vector>

// Records, while it lives, each block that FMemory hands out or takes back on the thread
// that made it, in order; other threads' blocks are left out. It must end while no other
// thread is inside the allocator.
class FMemoryRecorder : private FMemory::IObserver
{
public:
    struct FEvent
    {
        enum class EKind
        {
            Malloc,
            Free,
        };
        EKind Kind;
        const void* Block;
        // The size asked for; 0 for a block taken back.
        std::size_t Count;

        bool operator==(const FEvent&) const = default;
        // For test failure messages.
        friend void PrintTo(const FEvent& Event, std::ostream* Out);
    };

    static FEvent Malloc(const void* Block, std::size_t Count) { return {FEvent::EKind::Malloc, Block, Count}; }
    static FEvent Free(const void* Block) { return {FEvent::EKind::Free, Block, 0}; }

    FMemoryRecorder();
    ~FMemoryRecorder();
    UE_NONCOPYABLE(FMemoryRecorder)

    const std::vector<FEvent>& GetEvents() const { return Events; }
    // The sizes asked for, in order.
    std::vector<std::size_t> GetMallocSizes() const;
    // The blocks taken back, in order.
    std::vector<const void*> GetFrees() const;

private:
    void OnMalloc(const void* Block, std::size_t Count) override;
    void OnFree(const void* Block) override;
    void Record(const FEvent& Event);

    const std::thread::id Owner;
    FMemory::IObserver* const Previous;
    std::vector<FEvent> Events;
};
