/*
 * Manages a TArray<uint8> in memory that the caller supplies. InitializeValue must come first,
 * because copying assigns to a live array and DestroyValue ends its lifetime.
 */
#include "ArrayProperty.h"

#include "ByteProperty.h"

#include <new>

FArrayProperty::FArrayProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, EArrayPropertyFlags InArrayFlags)
    : FProperty(StaticKind, InName, InObjectFlags, InPropertyFlags, sizeof(TArray<uint8>), alignof(TArray<uint8>)), ArrayFlags(InArrayFlags)
{
}

FArrayProperty::~FArrayProperty()
{
    delete Inner;
}

void FArrayProperty::SetInner(FByteProperty* InInner)
{
    // The property owns its element, so replacing it deletes the previous one.
    delete Inner;
    Inner = InInner;
}

void FArrayProperty::InitializeValue(void* Dest) const
{
    new (Dest) TArray<uint8>();
}

void FArrayProperty::DestroyValue(void* Dest) const
{
    static_cast<TArray<uint8>*>(Dest)->~TArray<uint8>();
}

void FArrayProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
    *static_cast<TArray<uint8>*>(Dest) = *static_cast<const TArray<uint8>*>(Src);
}
