/*
 * Keeps the build target's name in one static buffer, which the setter overwrites and the getter
 * exposes without copying.
 */
#include "PlatformMisc.h"

#include "Logging.h"

#include <cstring>

namespace
{
// Constant-initialized: the game module sets it from its static initializers.
TCHAR GTargetName[FPlatformMisc::TargetNameCapacity] = TEXT("UnrealGame");
}

void FPlatformMisc::SetUBTTargetName(const TCHAR* InTargetName)
{
    const int32 Len = FString::Strlen(InTargetName);
    // Len leaves out the terminator, so 127 characters still fit and 128 are refused.
    if (Len >= TargetNameCapacity)
    {
        UE_LOG(LogCore, Fatal, TEXT("Target name \"%s\" is longer than the %s characters the engine holds"),
            InTargetName, FString::FromInt(TargetNameCapacity - 1));
    }
    std::memcpy(GTargetName, InTargetName, sizeof(TCHAR) * static_cast<std::size_t>(Len + 1));
}

const TCHAR* FPlatformMisc::GetUBTTargetName()
{
    return GTargetName;
}
