/*
 * Collects compiled-in classes during static start-up and builds them later.
 * RegisterCompiledInInfo only stores callbacks and name notices in one shared queue;
 * ProcessNewlyLoadedUObjects then takes the class list and runs the callbacks.
 * GetPrivateStaticClassBody makes a single class object: it constructs the object, fills the
 * caller's slot, links super class, within class and package, and finally runs the callback for
 * native functions. RegisterFunctions adds such functions to the class's lookup table.
 */
#include "CompiledInRegistration.h"

#include "CoreUObjectLog.h"
#include "Memory.h"
#include "ObjectInitializer.h"
#include "UObjectGlobals.h"

#include <cstddef>
#include <vector>

namespace
{
struct FPendingClass
{
    UClass* (*OuterRegister)();
    UClass* (*InnerRegister)();
};

// Filled by static start-up routines before main, so built on first use; kept for the
// whole run.
struct FCompiledInQueue
{
    std::vector<FPendingClass> Classes;
    std::vector<FCompiledInObjectNotice> Notices;
};

FCompiledInQueue& Queue()
{
    static FCompiledInQueue* const Instance = new FCompiledInQueue();
    return *Instance;
}

// A declared class name is its prefix letter followed by the registered name.
bool HasNameAfterPrefix(const TCHAR* DeclaredName)
{
    // The tests run from left to right, so the second character is read only if the first is not
    // the terminator. "U" fails and "UThing" passes.
    return DeclaredName && DeclaredName[0] && DeclaredName[1];
}

constexpr EObjectFlags ClassObjectFlags = RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative | RF_MarkAsRootSet;
}

void RegisterCompiledInInfo(const TCHAR* PackageName, const FClassRegisterCompiledInInfo* ClassInfo, std::size_t NumClassInfo,
                            const FStructRegisterCompiledInInfo*, std::size_t, const FEnumRegisterCompiledInInfo*, std::size_t)
{
    FCompiledInQueue& Pending = Queue();
    for (std::size_t Index = 0; Index < NumClassInfo; ++Index)
    {
        const FClassRegisterCompiledInInfo& Info = ClassInfo[Index];
        if (!HasNameAfterPrefix(Info.Name))
        {
            UE_LOG(LogUObject, Error, TEXT("Compiled-in class record %s of package %s skipped: its declared name has no name after the prefix letter"),
                   FString::FromInt(static_cast<int32>(Index)), FString(PackageName));
            continue;
        }
        Pending.Classes.push_back(FPendingClass{Info.OuterRegister, Info.InnerRegister});
        // The declared name without its prefix letter.
        const FString ClassName(Info.Name + 1);
        // Each accepted class leaves two notices: "UThing" gives "Thing" and "Default__Thing",
        // with the same prefix that UClass::GetDefaultObject puts before the class name.
        Pending.Notices.push_back(FCompiledInObjectNotice{FString(PackageName), ClassName});
        Pending.Notices.push_back(FCompiledInObjectNotice{FString(PackageName), FString(TEXT("Default__")) + ClassName});
    }
}

void RegisterCompiledInInfo(UPackage* (*)(), const TCHAR*, FPackageRegistrationInfo&, const FPackageReloadVersionInfo&)
{
}

TArray<FCompiledInObjectNotice> GetCompiledInObjectNotices()
{
    // The result is a copy, and the queue keeps its notices, so they can still be read after the
    // classes have been processed.
    TArray<FCompiledInObjectNotice> Notices;
    for (const FCompiledInObjectNotice& Notice : Queue().Notices)
    {
        Notices.Add(Notice);
    }
    return Notices;
}

void ProcessNewlyLoadedUObjects()
{
    std::vector<FPendingClass> Classes;
    // Taking the list out first means that a class queued by a callback cannot disturb the loops
    // below; it waits for the next call. A call with nothing queued does nothing.
    Classes.swap(Queue().Classes);
    // The first pass requests every class object before the second starts completing them, so
    // construction of one class can refer to another that comes later in the list.
    for (const FPendingClass& Class : Classes)
    {
        Class.InnerRegister();
    }
    for (const FPendingClass& Class : Classes)
    {
        Class.OuterRegister();
    }
}

void GetPrivateStaticClassBody(const TCHAR* PackageName, const TCHAR* Name, UClass*& ReturnClass, void (*RegisterNativeFunc)(),
                               uint32 InSize, uint32 InAlignment, EClassFlags InClassFlags, EClassCastFlags InClassCastFlags,
                               const TCHAR* InConfigName, UClass::ClassConstructorType InClassConstructor,
                               UClass::ClassVTableHelperCtorCallerType InClassVTableHelperCtorCaller,
                               UClass::ClassAddReferencedObjectsType InClassAddReferencedObjects,
                               UClass::StaticClassFunctionType InSuperClassFn, UClass::StaticClassFunctionType InWithinClassFn)
{
    void* Memory = FMemory::Malloc(sizeof(UClass));
    // The class's own class and its package are set below: making them may need this very
    // class object, which is why it goes into the slot first.
    const FObjectInitializer Initializer(static_cast<UObject*>(Memory), nullptr, nullptr, FName(Name), ClassObjectFlags);
    ReturnClass = new (Memory) UClass(Initializer, InSize, InAlignment, InClassFlags, InClassCastFlags, InConfigName, InClassConstructor,
                                      InClassVTableHelperCtorCaller, InClassAddReferencedObjects);
    // The super and within functions may create further class objects on the way. For a root class
    // the super function has to return this very object, which works only because the slot is
    // already filled.
    InitializePrivateStaticClass(InSuperClassFn(), ReturnClass, InWithinClassFn(), PackageName);
    // The callback receives no argument that names the class, so it runs only after the slot is
    // filled and the class is linked.
    RegisterNativeFunc();
}

void FNativeFunctionRegistrar::RegisterFunctions(UClass* Class, const FNameNativePtrPair* InArray, int32 NumFunctions)
{
    for (int32 Index = 0; Index < NumFunctions; ++Index)
    {
        // Repeated names are appended as well; FindNativeFunction then returns the earlier row.
        Class->AddNativeFunction(FName::FromUtf8(InArray[Index].NameUTF8), InArray[Index].Pointer);
    }
}
