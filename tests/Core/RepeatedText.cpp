/*
 * Builds a huge read-only text out of two memory files of one block each. The constructor reserves
 * an address range, maps the fill block over each slot but the last, which gets the block ending
 * on Last, and sets Source only when every step worked. The destructor unmaps the whole range in
 * one call, whether or not the slots were filled.
 */
#include "RepeatedText.h"

#include <initializer_list>

#include <sys/mman.h>
#include <unistd.h>

FRepeatedText::FRepeatedText(TCHAR Fill, TCHAR Last, int64 Units)
{
    // Rounds up: one unit more than a block holds takes two blocks.
    const int64 Blocks = (Units + BlockUnits - 1) / BlockUnits;
    MappedBytes = static_cast<std::size_t>(Blocks) * BlockBytes;
    const int FillBlock = MakeBlock(Fill, Fill);
    const int LastBlock = MakeBlock(Fill, Last);
    // Reserving the whole range first keeps the slots adjacent, and MAP_FIXED below then replaces
    // only pages that belong to this object.
    void* Reserved = mmap(nullptr, MappedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    bool bMapped = FillBlock >= 0 && LastBlock >= 0 && Reserved != MAP_FAILED;
    if (Reserved != MAP_FAILED)
    {
        Base = static_cast<char*>(Reserved);
    }
    for (int64 Block = 0; bMapped && Block < Blocks; ++Block)
    {
        const int Descriptor = Block + 1 == Blocks ? LastBlock : FillBlock;
        bMapped = mmap(Base + Block * BlockBytes, BlockBytes, PROT_READ, MAP_SHARED | MAP_FIXED, Descriptor, 0) != MAP_FAILED;
    }
    // The mappings keep the memory files alive without their descriptors.
    for (const int Descriptor : {FillBlock, LastBlock})
    {
        if (Descriptor >= 0)
        {
            close(Descriptor);
        }
    }
    if (bMapped)
    {
        // The text is aligned to the end of the range, not its start: the spare units of a partly
        // used block lie before it, and Last is the final mapped unit.
        Source = reinterpret_cast<const TCHAR*>(Base + MappedBytes) - Units;
    }
}

FRepeatedText::~FRepeatedText()
{
    if (Base)
    {
        munmap(Base, MappedBytes);
    }
}

int FRepeatedText::MakeBlock(TCHAR Fill, TCHAR Last)
{
    const int Descriptor = memfd_create("repeated-text", 0);
    if (Descriptor < 0)
    {
        return -1;
    }
    void* Block = ftruncate(Descriptor, BlockBytes) == 0
        ? mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, Descriptor, 0)
        : MAP_FAILED;
    if (Block == MAP_FAILED)
    {
        close(Descriptor);
        return -1;
    }
    TCHAR* Units = static_cast<TCHAR*>(Block);
    for (int64 Index = 0; Index < BlockUnits; ++Index)
    {
        Units[Index] = Fill;
    }
    // Written after the fill loop, which has put Fill in this place too.
    Units[BlockUnits - 1] = Last;
    munmap(Block, BlockBytes);
    return Descriptor;
}
