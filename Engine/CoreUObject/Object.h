#pragma once

#include "NameTypes.h"
#include "ObjectInitializer.h"
#include "ObjectMacros.h"

#include <new>

class FObjectInitializer;
class FReferenceCollector;
class UClass;

// The base of every engine object. Objects are made only by the object system, in
// memory it allocates, through their class's constructor callback.
class UObject
{
public:
    explicit UObject(const FObjectInitializer& ObjectInitializer);
    virtual ~UObject();
    UE_NONCOPYABLE(UObject)

    UClass* GetClass() const { return ClassPrivate; }
    UObject* GetOuter() const { return OuterPrivate; }
    FName GetFName() const { return NamePrivate; }
    FString GetName() const { return NamePrivate.ToString(); }
    EObjectFlags GetFlags() const { return ObjectFlags; }
    bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
    void SetFlags(EObjectFlags Flags) { ObjectFlags = ObjectFlags | Flags; }
    void ClearFlags(EObjectFlags Flags) { ObjectFlags = static_cast<EObjectFlags>(ObjectFlags & ~static_cast<uint32>(Flags)); }
    int32 GetUniqueID() const { return InternalIndex; }

    // The garbage collector's reference reporting for objects of the base class: nothing.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

private:
    friend class FUObjectArray;

    EObjectFlags ObjectFlags;
    int32 InternalIndex = -1;
    UClass* ClassPrivate;
    FName NamePrivate;
    UObject* OuterPrivate;
};
