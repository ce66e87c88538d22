/*
 * Runs FString's own constructor, destructor and assignment on property memory, so a value must be
 * initialized before it is copied into and destroyed once at its end.
 */
#include "StrProperty.h"

#include <new>

FStrProperty::FStrProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags)
    : FProperty(StaticKind, InName, InObjectFlags, InPropertyFlags, sizeof(FString), alignof(FString))
{
}

void FStrProperty::InitializeValue(void* Dest) const
{
    new (Dest) FString();
}

void FStrProperty::DestroyValue(void* Dest) const
{
    static_cast<FString*>(Dest)->~FString();
}

void FStrProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
    *static_cast<FString*>(Dest) = *static_cast<const FString*>(Src);
}
