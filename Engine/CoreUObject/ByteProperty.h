/*
 * Describes how a single byte is initialised, copied and destroyed behind the general property
 * interface; FArrayProperty owns one of these as the description of its elements.
 */
#pragma once

#include "Property.h"

class UEnum;

// A property holding one unsigned byte; it names no enumeration.
class FByteProperty : public FProperty
{
public:
    using TCppType = uint8;
    static constexpr EPropertyGenFlags StaticKind = EPropertyGenFlags::Byte;

    FByteProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags);

    UEnum* GetEnum() const { return nullptr; }

    void InitializeValue(void* Dest) const override;
    void DestroyValue(void* Dest) const override;
    void CopyCompleteValue(void* Dest, const void* Src) const override;
};
