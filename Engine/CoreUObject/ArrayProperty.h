#pragma once

#include "Array.h"
#include "Property.h"

class FByteProperty;

// A property holding a growable array. The arrays that scripts exchange hold bytes, so
// the element is always a byte property, owned by the array property.
class FArrayProperty : public FProperty
{
public:
    using TCppType = TArray<uint8>;
    static constexpr EPropertyGenFlags StaticKind = EPropertyGenFlags::Array;

    FArrayProperty(FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, EArrayPropertyFlags InArrayFlags);
    ~FArrayProperty() override;

    FByteProperty* GetInner() const { return Inner; }
    // Takes ownership of the element property.
    void SetInner(FByteProperty* InInner);
    EArrayPropertyFlags GetArrayFlags() const { return ArrayFlags; }

    void InitializeValue(void* Dest) const override;
    void DestroyValue(void* Dest) const override;
    void CopyCompleteValue(void* Dest, const void* Src) const override;

private:
    FByteProperty* Inner = nullptr;
    EArrayPropertyFlags ArrayFlags;
};
