#pragma once

#include "NameTypes.h"
#include "ObjectMacros.h"

class UStruct;

// A reflected value slot: a parameter or local variable of a function, or the element of
// an array property. Properties are owned by the struct (or array property) they belong
// to and know how to make, copy and destroy a value of their kind in raw memory.
class FProperty
{
public:
    FProperty(EPropertyGenFlags InKind, FName InName, EObjectFlags InObjectFlags, EPropertyFlags InPropertyFlags, int32 InElementSize, int32 InAlignment);
    virtual ~FProperty();
    UE_NONCOPYABLE(FProperty)

    EPropertyGenFlags GetKind() const { return Kind; }
    // "StrProperty", "ByteProperty", "ArrayProperty", "ObjectProperty".
    const TCHAR* GetKindName() const { return KindName(Kind); }
    static const TCHAR* KindName(EPropertyGenFlags InKind);
    FName GetFName() const { return Name; }
    FString GetName() const { return Name.ToString(); }
    EObjectFlags GetObjectFlags() const { return ObjectFlags; }
    EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
    bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != 0; }
    bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }
    int32 GetArrayDim() const { return ArrayDim; }
    int32 GetElementSize() const { return ElementSize; }
    int32 GetSize() const { return ElementSize * ArrayDim; }
    int32 GetMinAlignment() const { return Alignment; }
    int32 GetOffset_ForUFunction() const { return Offset; }
    void SetOffset(int32 InOffset) { Offset = InOffset; }

    template <typename T = void>
    T* ContainerPtrToValuePtr(void* Container) const
    {
        return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset);
    }

    virtual void InitializeValue(void* Dest) const = 0;
    virtual void DestroyValue(void* Dest) const = 0;
    virtual void CopyCompleteValue(void* Dest, const void* Src) const = 0;
    // Whether a value of Other's type can stand where one of this type is expected.
    virtual bool SameType(const FProperty* Other) const;

    // The next property of the owner's chain.
    FProperty* Next = nullptr;

private:
    EPropertyGenFlags Kind;
    FName Name;
    EObjectFlags ObjectFlags;
    EPropertyFlags PropertyFlags;
    int32 ArrayDim = 1;
    int32 ElementSize;
    int32 Alignment;
    int32 Offset = 0;
};

template <typename T>
T* CastField(FProperty* Property)
{
    return Property && Property->GetKind() == T::StaticKind ? static_cast<T*>(Property) : nullptr;
}

template <typename T>
const T* CastField(const FProperty* Property)
{
    return Property && Property->GetKind() == T::StaticKind ? static_cast<const T*>(Property) : nullptr;
}
