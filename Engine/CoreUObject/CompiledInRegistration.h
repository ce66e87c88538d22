#pragma once

#include "Class.h"
#include "CoreTypes.h"

#include <utility>

class UPackage;

// A construct-once record of a class or package object: the creation slot (filled when
// the object is first made) and the construction slot (filled when it is completed).
template <typename T>
struct TRegistrationInfo
{
    T* InnerSingleton = nullptr;
    T* OuterSingleton = nullptr;
};

using FClassRegistrationInfo = TRegistrationInfo<UClass>;
using FPackageRegistrationInfo = TRegistrationInfo<UPackage>;

// Version information for the engine's reload support; empty in this program.
struct FClassReloadVersionInfo
{
};
struct FPackageReloadVersionInfo
{
};

// One compiled-in class, as a module hands it to the engine at static start-up.
struct FClassRegisterCompiledInInfo
{
    UClass* (*OuterRegister)();
    UClass* (*InnerRegister)();
    const TCHAR* Name;
    FClassRegistrationInfo* Info;
    FClassReloadVersionInfo VersionInfo;
};

// Structures and enumerations are not reflected in this program; their lists stay empty.
struct FStructRegisterCompiledInInfo
{
};
struct FEnumRegisterCompiledInInfo
{
};

// Queues each class (construction, accessor, package name, registration record) and
// leaves the package loader a notice of the class and of its default object. A record
// whose declared name is missing or has nothing after its prefix letter is skipped with
// an engine error.
void RegisterCompiledInInfo(const TCHAR* PackageName, const FClassRegisterCompiledInInfo* ClassInfo, std::size_t NumClassInfo,
                            const FStructRegisterCompiledInInfo* StructInfo, std::size_t NumStructInfo,
                            const FEnumRegisterCompiledInInfo* EnumInfo, std::size_t NumEnumInfo);
// The package registration: does nothing; a package is completed as a class dependency.
void RegisterCompiledInInfo(UPackage* (*OuterRegister)(), const TCHAR* PackageName, FPackageRegistrationInfo& Info, const FPackageReloadVersionInfo& VersionInfo);

// A static start-up routine: constructing it performs one registration call.
struct FRegisterCompiledInInfo
{
    template <typename... ArgTypes>
    explicit FRegisterCompiledInInfo(ArgTypes&&... Args)
    {
        RegisterCompiledInInfo(std::forward<ArgTypes>(Args)...);
    }
};

// What the package loader learns of a compiled-in object before the object exists.
struct FCompiledInObjectNotice
{
    FString PackageName;
    FString ObjectName;
};
TArray<FCompiledInObjectNotice> GetCompiledInObjectNotices();

// Makes a class object and stores it in ReturnClass, then runs RegisterNativeFunc.
void GetPrivateStaticClassBody(const TCHAR* PackageName, const TCHAR* Name, UClass*& ReturnClass, void (*RegisterNativeFunc)(),
                               uint32 InSize, uint32 InAlignment, EClassFlags InClassFlags, EClassCastFlags InClassCastFlags,
                               const TCHAR* InConfigName, UClass::ClassConstructorType InClassConstructor,
                               UClass::ClassVTableHelperCtorCallerType InClassVTableHelperCtorCaller,
                               UClass::ClassAddReferencedObjectsType InClassAddReferencedObjects,
                               UClass::StaticClassFunctionType InSuperClassFn, UClass::StaticClassFunctionType InWithinClassFn);

// One row of a class's name-to-entry table.
struct FNameNativePtrPair
{
    const char* NameUTF8;
    FNativeFuncPtr Pointer;
};

struct FNativeFunctionRegistrar
{
    // Turns each UTF-8 name into an engine name and appends (name, entry) to the class's
    // native-function table, in table order.
    static void RegisterFunctions(UClass* Class, const FNameNativePtrPair* InArray, int32 NumFunctions);
};
