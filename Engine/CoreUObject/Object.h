#pragma once

#include "NameTypes.h"
#include "ObjectInitializer.h"
#include "ObjectMacros.h"

#include <new>

class FObjectInitializer;
class FReferenceCollector;
class UClass;
class UFunction;
class UPackage;

// The base of every engine object. Objects are made only by the object system, in
// memory it allocates, through their class's constructor callback, and destroyed only
// by the garbage collector.
class UObject
{
    DECLARE_CLASS_BODY(UObject, UObject)

public:
    explicit UObject(const FObjectInitializer& ObjectInitializer);
    virtual ~UObject();
    UE_NONCOPYABLE(UObject)

    UClass* GetClass() const { return ClassPrivate; }
    UObject* GetOuter() const { return OuterPrivate; }
    FName GetFName() const { return NamePrivate; }
    FString GetName() const { return NamePrivate.ToString(); }
    // "Package.Object" for an object directly in a package, "Package" for a package.
    FString GetPathName() const;
    // The object without outer at the end of the outer chain.
    UObject* GetOutermost() const;
    EObjectFlags GetFlags() const { return ObjectFlags; }
    bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
    void SetFlags(EObjectFlags Flags) { ObjectFlags = ObjectFlags | Flags; }
    void ClearFlags(EObjectFlags Flags) { ObjectFlags = static_cast<EObjectFlags>(ObjectFlags & ~static_cast<uint32>(Flags)); }
    int32 GetUniqueID() const { return InternalIndex; }
    bool IsA(const UClass* SomeBase) const;
    template <typename T>
    bool IsA() const { return IsA(T::StaticClass()); }

    // Objects in the root set survive every garbage collection.
    void AddToRoot();
    void RemoveFromRoot();
    bool IsRooted() const { return bRooted; }

    // Calls Function on this object with a parameter block laid out as the function's
    // parameters (Parms may be null for a function without parameters). Output
    // parameters and the return value are written into the block. A native function runs
    // its script entry point with a frame that carries no code; a script function runs
    // its code. Returns false after an engine error when the call cannot be made.
    bool ProcessEvent(UFunction* Function, void* Parms);

    // The garbage collector's reference reporting for objects of the base class: nothing.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

private:
    friend class FUObjectArray;
    friend class UClass;
    friend void InitializePrivateStaticClass(UClass*, UClass*, UClass*, const TCHAR*);

    // Puts the object into another outer, where it is found from then on.
    void SetOuterInternal(UObject* NewOuter);

    EObjectFlags ObjectFlags;
    int32 InternalIndex = -1;
    bool bRooted = false;
    UClass* ClassPrivate;
    FName NamePrivate;
    UObject* OuterPrivate;
};

// The object as T when it is one, otherwise nullptr.
template <typename T>
T* Cast(UObject* Object)
{
    return Object && Object->IsA<T>() ? static_cast<T*>(Object) : nullptr;
}

// The class construction of UObject, the first dependency of every class derived from it.
UClass* Z_Construct_UClass_UObject();
