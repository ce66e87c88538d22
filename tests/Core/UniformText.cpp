/*
 * Writes one unit, then copies the filled front behind itself until Count units precede the
 * terminator; a Count of zero or less gives the default string.
 */
#include "UniformText.h"

#include "UnrealString.h"

#include <algorithm>
#include <cstring>

FString UniformText(TCHAR Unit, int32 Count)
{
    FString Text;
    if (Count <= 0)
    {
        return Text;
    }
    TArray<TCHAR>& Units = Text.GetCharArray();
    Units.AddUninitialized(Count + 1);
    Units[0] = Unit;
    for (int32 Filled = 1; Filled < Count;)
    {
        // Never more than is already filled, so source and target do not overlap: for a Count of
        // 5, Filled goes 1, 2, 4, 5.
        const int32 Copy = std::min(Filled, Count - Filled);
        std::memcpy(Units.GetData() + Filled, Units.GetData(), static_cast<std::size_t>(Copy) * sizeof(TCHAR));
        Filled += Copy;
    }
    Units[Count] = 0;
    return Text;
}
