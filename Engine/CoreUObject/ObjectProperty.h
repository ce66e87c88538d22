#pragma once

#include "Property.h"

class UClass;
class UObject;

// A property holding a reference to an object of PropertyClass (or one derived from it).
class FObjectProperty : public FProperty
{
public:
    using TCppType = UObject*;
    static constexpr EPropertyGenFlags StaticKind = EPropertyGenFlags::Object;

    FObjectProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, UClass* InPropertyClass);

    UClass* GetPropertyClass() const { return PropertyClass; }
    void SetPropertyClass(UClass* InPropertyClass) { PropertyClass = InPropertyClass; }

    void InitializeValue(void* Dest) const override;
    void DestroyValue(void* Dest) const override;
    void CopyCompleteValue(void* Dest, const void* Src) const override;
    // An object reference fits where its class is the expected class or derives from it.
    bool SameType(const FProperty* Other) const override;

private:
    UClass* PropertyClass;
};
