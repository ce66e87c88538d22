/*
 * Treats the value as one plain byte: zeroed at initialisation, assigned on copy, and left alone
 * on destruction because a byte holds no resources.
 */
#include "ByteProperty.h"

FByteProperty::FByteProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags)
    : FProperty(StaticKind, InName, InObjectFlags, InPropertyFlags, sizeof(uint8), alignof(uint8))
{
}

void FByteProperty::InitializeValue(void* Dest) const
{
    *static_cast<uint8*>(Dest) = 0;
}

void FByteProperty::DestroyValue(void*) const
{
}

void FByteProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
    *static_cast<uint8*>(Dest) = *static_cast<const uint8*>(Src);
}
