#pragma once

#include "CoreTypes.h"

class FString;

// 128-bit identifier of four 32-bit components.
struct FGuid
{
    uint32 A = 0;
    uint32 B = 0;
    uint32 C = 0;
    uint32 D = 0;

    // Zeroed, then filled from the operating system's random source; a source that
    // fails leaves it zero and nothing is reported.
    static FGuid NewGuid();

    // The plain digits form: A, B, C, D as eight uppercase hexadecimal digits each,
    // most significant first, no separators.
    FString ToString() const;
    void AppendDigits(FString& Out) const;

    bool operator==(const FGuid& Other) const = default;
};
