/*
 * Describes an FString member to the property system: the base receives its size and alignment,
 * and three overrides run the value's lifetime in caller-supplied memory.
 */
#pragma once

#include "Property.h"
#include "UnrealString.h"

// A property holding engine text.
class FStrProperty : public FProperty
{
public:
    using TCppType = FString;
    static constexpr EPropertyGenFlags StaticKind = EPropertyGenFlags::Str;

    FStrProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags);

    void InitializeValue(void* Dest) const override;
    void DestroyValue(void* Dest) const override;
    void CopyCompleteValue(void* Dest, const void* Src) const override;
};
