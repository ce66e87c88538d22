/*
 * Implements the part of a property that is common to all kinds: its description, its kind's name
 * and the basic type comparison.
 */
#include "Property.h"

namespace
{
// KindName indexes this by the enum's numeric value, so the order must follow EPropertyGenFlags.
const TCHAR* const KindNames[] = {TEXT("ByteProperty"), TEXT("StrProperty"), TEXT("ArrayProperty"), TEXT("ObjectProperty")};
}

FProperty::FProperty(EPropertyGenFlags InKind, FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, int32 InElementSize, int32 InAlignment)
    : Kind(InKind), Name(InName), ObjectFlags(InObjectFlags), PropertyFlags(InPropertyFlags), ElementSize(InElementSize), Alignment(InAlignment)
{
}

FProperty::~FProperty() = default;

const TCHAR* FProperty::KindName(EPropertyGenFlags InKind)
{
    return KindNames[static_cast<uint8>(InKind)];
}

bool FProperty::SameType(const FProperty* Other) const
{
    return Other && Other->Kind == Kind;
}
