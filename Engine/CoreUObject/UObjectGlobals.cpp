/*
 * Creates objects and finds them by name, with FUObjectHash as the index behind the lookups of
 * objects. StaticConstructObject_Internal checks the class, settles a name that is free in the
 * outer, allocates raw memory and lets the class's constructor callback build the object there.
 * Packages are made the same way with a null outer, and a path lookup walks inward from the
 * package, one name at a time.
 */
#include "UObjectGlobals.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "Memory.h"
#include "ObjectInitializer.h"
#include "Package.h"
#include "UObjectHash.h"

#include <cstddef>

namespace
{
UObject* FindObjectFast(UClass* Class, UObject* Outer, FName Name)
{
    return FUObjectHash::Get().Find(Class, Outer, Name);
}

// The counter is kept on the class and stepped before each try, so a search resumes where the last
// one stopped. A candidate is skipped when an object of whatever class in Outer has it.
FName MakeUniqueObjectName(UObject* Outer, UClass* Class)
{
    const FString BaseName = Class->GetName();
    for (;;)
    {
        const FName Candidate(*BaseName, ++Class->ClassUnique);
        if (!FindObjectFast(nullptr, Outer, Candidate))
        {
            return Candidate;
        }
    }
}
}

UObject* StaticConstructObject_Internal(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, UClass* RequiredClass)
{
    if (!Class)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot make an object without a class"));
        return nullptr;
    }
    if (RequiredClass && !Class->IsChildOf(RequiredClass))
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot make an object of class %s as a %s"), Class->GetName(), RequiredClass->GetName());
        return nullptr;
    }
    if (Class->HasAnyClassFlags(CLASS_Abstract) || !Class->ClassConstructor)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot make an object of abstract class %s"), Class->GetName());
        return nullptr;
    }
    // FMemory::Malloc is told only the size, so a class that needs more than max_align_t could
    // land at an unsuitable address.
    if (Class->GetMinAlignment() > static_cast<int32>(alignof(std::max_align_t)))
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot make an object of class %s: its alignment exceeds the allocator's"), Class->GetName());
        return nullptr;
    }
    if (Name.IsNone())
    {
        Name = MakeUniqueObjectName(Outer, Class);
    }
    else if (FindObjectFast(nullptr, Outer, Name))
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot make object %s: an object of that name already exists in its outer"), Name.ToString());
        return nullptr;
    }
    void* Memory = FMemory::Malloc(static_cast<std::size_t>(Class->GetPropertiesSize()));
    // The pointer is only an address at this stage; no object exists there until the constructor
    // callback has run.
    const FObjectInitializer Initializer(static_cast<UObject*>(Memory), Class, Outer, Name, Flags);
    Class->ClassConstructor(Initializer);
    return static_cast<UObject*>(Memory);
}

UPackage* GetTransientPackage()
{
    static UPackage* TransientPackage = nullptr;
    if (!TransientPackage)
    {
        TransientPackage = CreatePackage(TEXT("/Engine/Transient"));
        // Rooted because the static pointer is not a reference the collector knows of; a collected
        // package would leave it dangling.
        TransientPackage->AddToRoot();
    }
    return TransientPackage;
}

UPackage* FindPackage(const TCHAR* PackageName)
{
    return static_cast<UPackage*>(FindObjectFast(UPackage::StaticClass(), nullptr, FName(PackageName)));
}

UPackage* CreatePackage(const TCHAR* PackageName)
{
    // Getting the class first: making it may make this very package.
    UClass* PackageClass = UPackage::StaticClass();
    if (UPackage* Existing = FindPackage(PackageName))
    {
        return Existing;
    }
    return static_cast<UPackage*>(StaticConstructObject_Internal(PackageClass, nullptr, FName(PackageName), RF_Public, PackageClass));
}

UObject* StaticFindObject(UClass* Class, UObject* Outer, const TCHAR* Name)
{
    return FindObjectFast(Class, Outer, FName(Name));
}

// For "/Script/A.B" the first pass finds "/Script/A" with a null outer and the second looks up B
// inside it. Only the last part is matched against Class; the outers may be of any class.
UObject* StaticFindObject(UClass* Class, const TCHAR* PathName)
{
    const FString Path(PathName);
    UObject* Outer = nullptr;
    int32 Start = 0;
    for (;;)
    {
        int32 End = Start;
        while (End < Path.Len() && Path[End] != TEXT('.') && Path[End] != TEXT(':'))
        {
            ++End;
        }
        const FString Part = Path.Mid(Start, End - Start);
        if (End == Path.Len())
        {
            return FindObjectFast(Class, Outer, FName(*Part));
        }
        Outer = FindObjectFast(nullptr, Outer, FName(*Part));
        if (!Outer)
        {
            return nullptr;
        }
        Start = End + 1;
    }
}

UClass* FindClass(const TCHAR* PackageName, const TCHAR* ClassName)
{
    UPackage* Package = FindPackage(PackageName);
    UClass* Class = Package ? static_cast<UClass*>(FindObjectFast(UClass::StaticClass(), Package, FName(ClassName))) : nullptr;
    if (!Class)
    {
        UE_LOG(LogUObject, Error, TEXT("Class %s.%s not found"), PackageName, ClassName);
    }
    return Class;
}

UFunction* FindFunction(const UClass* Class, const TCHAR* FunctionName)
{
    UFunction* Function = Class ? Class->FindFunctionByName(FName(FunctionName)) : nullptr;
    if (!Function)
    {
        UE_LOG(LogUObject, Error, TEXT("Function %s not found in class %s"), FunctionName, Class ? *Class->GetPathName() : TEXT("(none)"));
    }
    return Function;
}
