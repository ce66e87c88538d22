/*
 * Implements a property whose value is one raw UObject pointer. Initialising and destroying both
 * set it to null and copying duplicates the pointer, so these operations never create or delete
 * the object it refers to.
 */
#include "ObjectProperty.h"

#include "Class.h"

FObjectProperty::FObjectProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, UClass* InPropertyClass)
    : FProperty(StaticKind, InName, InObjectFlags, InPropertyFlags, sizeof(UObject*), alignof(UObject*)), PropertyClass(InPropertyClass)
{
}

void FObjectProperty::InitializeValue(void* Dest) const
{
    *static_cast<UObject**>(Dest) = nullptr;
}

void FObjectProperty::DestroyValue(void* Dest) const
{
    *static_cast<UObject**>(Dest) = nullptr;
}

void FObjectProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
    *static_cast<UObject**>(Dest) = *static_cast<UObject* const*>(Src);
}

bool FObjectProperty::SameType(const FProperty* Other) const
{
    const FObjectProperty* OtherObject = CastField<FObjectProperty>(Other);
    // A null PropertyClass accepts any other object property. Otherwise the test runs one way: a
    // property of UStruct accepts one of UFunction, which derives from it, but not the reverse.
    return OtherObject && (!PropertyClass || (OtherObject->PropertyClass && OtherObject->PropertyClass->IsChildOf(PropertyClass)));
}
