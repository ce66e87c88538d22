#pragma once

#include "CoreTypes.h"
#include "ObjectMacros.h"

class FProperty;
class UClass;
class UEnum;
class UFunction;
class UObject;
class UPackage;
class UStruct;

// The constant records that a module's reflection data hands the engine, and the
// engine's constructions that build objects from them.
namespace UECodeGen_Private
{
// A construct operation as a dependency or an outer: any construction, seen as an object.
template <auto Construct>
UObject* Dependency()
{
    return Construct();
}

struct FPropertyParams
{
    const char* NameUTF8;
    EPropertyFlags PropertyFlags;
    EPropertyGenFlags Flags;
    EObjectFlags ObjectFlags;
    int32 ArrayDim;
    int32 Offset;
    // Object properties: the class of the referenced objects.
    UClass* (*ClassFunc)();
    // Byte properties: the enumeration; never one in this program.
    UEnum* (*EnumFunc)();
    // Array properties.
    EArrayPropertyFlags ArrayFlags;
};

struct FFunctionParams
{
    UObject* (*OuterFunc)();
    UFunction* (*SuperFunc)();
    const char* NameUTF8;
    const FPropertyParams* const* PropertyArray;
    uint16 NumProperties;
    uint16 StructureSize;
    EObjectFlags ObjectFlags;
    EFunctionFlags FunctionFlags;
    uint16 RPCId;
    uint16 RPCResponseId;
};

struct FClassFunctionLinkInfo
{
    UFunction* (*CreateFuncPtr)();
    const char* FuncNameUTF8;
};

struct FCppClassTypeInfoStatic
{
    bool bIsAbstract;
};

struct FImplementedInterfaceParams
{
    UClass* (*ClassFunc)();
    int32 Offset;
    bool bImplementedByK2;
};

struct FClassParams
{
    UClass* (*ClassNoRegisterFunc)();
    const char* ClassConfigNameUTF8;
    const FCppClassTypeInfoStatic* CppClassInfo;
    UObject* (*const* DependencySingletonFuncArray)();
    const FClassFunctionLinkInfo* FunctionLinkArray;
    const FPropertyParams* const* PropertyArray;
    const FImplementedInterfaceParams* ImplementedInterfaceArray;
    int32 NumDependencySingletons;
    int32 NumFunctions;
    int32 NumProperties;
    int32 NumImplementedInterfaces;
    uint32 ClassFlags;
};

struct FPackageParams
{
    const char* NameUTF8;
    UObject* (*const* SingletonFuncArray)();
    int32 NumSingletons;
    uint32 PackageFlags;
    uint32 BodyCRC;
    uint32 DeclarationsCRC;
};

// Builds the function object into OutFunction (in the outer its description names),
// then its parameters, binds it and lays it out. Does nothing when the slot is filled.
void ConstructUFunction(UFunction*& OutFunction, const FFunctionParams& Params);
// Constructs the dependencies, fills OutClass from the accessor, then (unless the class
// is already constructed) adds the flags, builds the functions and completes the class.
void ConstructUClass(UClass*& OutClass, const FClassParams& Params);
// Finds the package among the objects without outer, stores it, adds the flags and runs
// the further construct operations. Does nothing when the slot is filled.
void ConstructUPackage(UPackage*& OutPackage, const FPackageParams& Params);
// Makes the properties of a description (read back to front, so that an array property
// takes the element described right before it) and adds them to Outer.
void ConstructFProperties(UStruct* Outer, const FPropertyParams* const* PropertyArray, int32 NumProperties);
}
