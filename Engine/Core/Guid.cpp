#include "Guid.h"

#include "UnrealString.h"

#include <sys/random.h>

FGuid FGuid::NewGuid()
{
    FGuid Result;
    uint32 Words[4] = {0, 0, 0, 0};
    // Like the platform call it stands for, a failure is not reported: the GUID stays zero.
    if (getrandom(Words, sizeof(Words), 0) == static_cast<ssize_t>(sizeof(Words)))
    {
        Result.A = Words[0];
        Result.B = Words[1];
        Result.C = Words[2];
        Result.D = Words[3];
    }
    return Result;
}

void FGuid::AppendDigits(FString& Out) const
{
    static constexpr TCHAR Hex[] = TEXT("0123456789ABCDEF");
    TCHAR Digits[32];
    const uint32 Components[4] = {A, B, C, D};
    for (int32 Component = 0; Component < 4; ++Component)
    {
        for (int32 Nibble = 0; Nibble < 8; ++Nibble)
        {
            Digits[Component * 8 + Nibble] = Hex[(Components[Component] >> (28 - 4 * Nibble)) & 0xF];
        }
    }
    Out.AppendChars(Digits, 32);
}

FString FGuid::ToString() const
{
    FString Result;
    AppendDigits(Result);
    return Result;
}
