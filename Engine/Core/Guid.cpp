#include "Guid.h"

#include "UnrealString.h"

#include <cerrno>
#include <sys/random.h>

FGuid FGuid::NewGuid()
{
    uint32 Words[4] = {0, 0, 0, 0};
    ssize_t Filled = 0;
    // Sixteen bytes come whole or not at all; only a signal during the wait for the
    // kernel's entropy pool can interrupt the call, and then it is asked again.
    do
    {
        Filled = getrandom(Words, sizeof(Words), 0);
    } while (Filled < 0 && errno == EINTR);
    // Like the platform call it stands for, a failure is not reported: the GUID stays zero.
    FGuid Result;
    if (Filled == static_cast<ssize_t>(sizeof(Words)))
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
    Out.GetCharArray().Reserve(Out.Len() + 33);
    for (const uint32 Component : {A, B, C, D})
    {
        Out.AppendHex(Component, 8);
    }
}

FString FGuid::ToString() const
{
    FString Result;
    AppendDigits(Result);
    return Result;
}
