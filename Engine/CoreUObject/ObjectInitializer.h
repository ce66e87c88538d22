#pragma once

#include "NameTypes.h"
#include "ObjectMacros.h"

class UClass;
class UObject;

// The construction context of one object: names the memory being made into an object
// and what the object system has decided about it before any constructor runs.
class FObjectInitializer
{
public:
    FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags)
        : Obj(InObj), Class(InClass), Outer(InOuter), Name(InName), Flags(InFlags) {}
    UE_NONCOPYABLE(FObjectInitializer)

    UObject* GetObj() const { return Obj; }
    UClass* GetClass() const { return Class; }
    UObject* GetOuter() const { return Outer; }
    FName GetName() const { return Name; }
    EObjectFlags GetFlags() const { return Flags; }

private:
    UObject* Obj;
    UClass* Class;
    UObject* Outer;
    FName Name;
    EObjectFlags Flags;
};
