#pragma once

#include "CoreTypes.h"

struct FPlatformMisc
{
    // Characters of the target-name buffer, its terminator included.
    static constexpr int32 TargetNameCapacity = 128;

    // Copies the build target's name with its terminator; a name that does not fit is a
    // fatal error and leaves the buffer as it was.
    static void SetUBTTargetName(const TCHAR* InTargetName);
    // "UnrealGame" until a target name is set.
    static const TCHAR* GetUBTTargetName();
};
