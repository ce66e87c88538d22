#pragma once

#include "CoreTypes.h"

#include <cstddef>

// A read-only text of billions of code units that costs a few MiB: one block of pages,
// filled with Fill, mapped over and over into one reserved range. The last unit comes
// from a second block and is Last, so that the text can end on another character (a NUL
// makes it a zero-terminated string). Nothing follows the last unit.
class FRepeatedText
{
public:
    FRepeatedText(TCHAR Fill, TCHAR Last, int64 Units);
    ~FRepeatedText();
    UE_NONCOPYABLE(FRepeatedText)

    // Null when the range could not be mapped.
    const TCHAR* Get() const { return Source; }

private:
    static constexpr std::size_t BlockBytes = 16 << 20;
    static constexpr int64 BlockUnits = BlockBytes / sizeof(TCHAR);

    // A memory file of one block, filled with Fill and ending on Last; -1 when it fails.
    static int MakeBlock(TCHAR Fill, TCHAR Last);

    char* Base = nullptr;
    std::size_t MappedBytes = 0;
    const TCHAR* Source = nullptr;
};
