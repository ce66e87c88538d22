#include "Launch.h"

#include "EngineLoop.h"

namespace
{
// Requests end on their own by the HTTP module's time-outs; this bounds the wait for them.
constexpr double MaxRequestWaitSeconds = 120.0;
}

int GuardedMain(int ArgC, char** ArgV)
{
    TArray<FString> Args;
    for (int Index = 1; Index < ArgC; ++Index)
    {
        Args.Add(FString::FromUtf8(ArgV[Index]));
    }
    FEngineLoop EngineLoop;
    const int32 Result = EngineLoop.PreInit(Args);
    if (Result == 0)
    {
        EngineLoop.RunUntilIdle(MaxRequestWaitSeconds);
    }
    EngineLoop.Exit();
    return Result;
}
