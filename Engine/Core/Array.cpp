/*
 * Works out how many elements an array gets room for when it grows or reserves, and reports
 * impossible counts as fatal. Growth is computed in 64 bits, so it can be capped at MAX_int32
 * without overflowing first.
 */
#include "Array.h"

#include "Logging.h"
#include "UnrealString.h"

namespace
{
int32 ElementsInQuantizedBlock(int64 Elements, std::size_t ElementSize)
{
    const std::size_t Bytes = FMemory::QuantizeSize(static_cast<std::size_t>(Elements) * ElementSize);
    const std::size_t Fit = Bytes / ElementSize;
    return Fit > static_cast<std::size_t>(MAX_int32) ? MAX_int32 : static_cast<int32>(Fit);
}
}

namespace ArrayPrivate
{
void OnInvalidNum(int64 NewNum)
{
    UE_LOG(LogCore, Fatal, TEXT("Trying to resize TArray to an invalid size of %s"), FString::FromInt64(NewNum));
}

int32 CalculateSlackGrow(int32 NewNum, int32 OldMax, std::size_t ElementSize)
{
    int64 Grow = 0;
    if (OldMax == 0)
    {
        Grow = NewNum > 4 ? NewNum : 4;
    }
    else
    {
        // Growing from 4 to 5 elements asks for 5 + 15 / 8 + 16 = 22 before block rounding.
        Grow = static_cast<int64>(NewNum) + 3 * static_cast<int64>(NewNum) / 8 + 16;
    }
    if (Grow > MAX_int32)
    {
        Grow = MAX_int32;
    }
    return ElementsInQuantizedBlock(Grow, ElementSize);
}

int32 CalculateSlackReserve(int32 NewMax, std::size_t ElementSize)
{
    return ElementsInQuantizedBlock(NewMax, ElementSize);
}
}
