/*
 * Turns allocator callbacks into an ordered list of events. Construction installs the recorder as
 * FMemory's observer and destruction puts the former one back, so nested recorders have to end in
 * reverse order; an inner one does not pass events on to the outer. Both callbacks go through one
 * thread filter, and the getters later pick sizes or blocks out of the same list.
 */
#include "MemoryRecorder.h"

#include <ostream>

void PrintTo(const FMemoryRecorder::FEvent& Event, std::ostream* Out)
{
    if (Event.Kind == FMemoryRecorder::FEvent::EKind::Malloc)
    {
        *Out << "Malloc(" << Event.Block << ", " << Event.Count << ")";
    }
    else
    {
        *Out << "Free(" << Event.Block << ")";
    }
}

// Owner is declared before Previous, so it is set before SetObserver lets callbacks in: another
// thread's callback compares itself with Owner at once.
FMemoryRecorder::FMemoryRecorder()
    : Owner(std::this_thread::get_id()), Previous(FMemory::SetObserver(this))
{
}

FMemoryRecorder::~FMemoryRecorder()
{
    FMemory::SetObserver(Previous);
}

std::vector<std::size_t> FMemoryRecorder::GetMallocSizes() const
{
    std::vector<std::size_t> Sizes;
    for (const FEvent& Event : Events)
    {
        if (Event.Kind == FEvent::EKind::Malloc)
        {
            Sizes.push_back(Event.Count);
        }
    }
    return Sizes;
}

std::vector<const void*> FMemoryRecorder::GetFrees() const
{
    std::vector<const void*> Blocks;
    for (const FEvent& Event : Events)
    {
        if (Event.Kind == FEvent::EKind::Free)
        {
            Blocks.push_back(Event.Block);
        }
    }
    return Blocks;
}

void FMemoryRecorder::OnMalloc(const void* Block, std::size_t Count)
{
    Record(Malloc(Block, Count));
}

void FMemoryRecorder::OnFree(const void* Block)
{
    Record(Free(Block));
}

// The event vector takes its storage from the C++ allocator, not FMemory, so recording
// does not record itself.
void FMemoryRecorder::Record(const FEvent& Event)
{
    // Other threads turn back here without touching Events, so the vector needs no lock.
    if (std::this_thread::get_id() == Owner)
    {
        Events.push_back(Event);
    }
}
