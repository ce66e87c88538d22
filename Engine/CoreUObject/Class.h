#pragma once

#include "Array.h"
#include "Struct.h"

class UFunction;
struct FNativeFunctionLookup
{
    FName Name;
    FNativeFuncPtr Pointer;
};

namespace UECodeGen_Private
{
struct FCppClassTypeInfoStatic;
}

// The class object of a reflected class: how to make its instances, its flags, the
// native functions registered for it and the function objects built in it.
class UClass : public UStruct
{
    DECLARE_CLASS_BODY(UClass, UStruct)

public:
    using ClassConstructorType = void (*)(const FObjectInitializer&);
    using ClassVTableHelperCtorCallerType = UObject* (*)(FVTableHelper&);
    using ClassAddReferencedObjectsType = void (*)(UObject*, FReferenceCollector&);
    using StaticClassFunctionType = UClass* (*)();

    // An empty class object, without constructor callback.
    explicit UClass(const FObjectInitializer& ObjectInitializer);
    UClass(const FObjectInitializer& ObjectInitializer, uint32 InSize, uint32 InAlignment, EClassFlags InClassFlags, EClassCastFlags InClassCastFlags,
           const TCHAR* InConfigName, ClassConstructorType InClassConstructor, ClassVTableHelperCtorCallerType InClassVTableHelperCtorCaller,
           ClassAddReferencedObjectsType InClassAddReferencedObjects);

    UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }
    bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
    bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }

    // The engine's native-function table: rows appended in registration order.
    void AddNativeFunction(FName Name, FNativeFuncPtr Pointer);
    // The entry of the first row whose name equals Name, or nullptr.
    FNativeFuncPtr FindNativeFunction(FName Name) const;
    const TArray<FNativeFunctionLookup>& GetNativeFunctionLookupTable() const { return NativeFunctionLookupTable; }

    // Appends a function object to Children and to the class's functions by name.
    void AddFunction(UFunction* Function, FName Name);
    // This class's function of that name, else the super classes'; nullptr if none.
    UFunction* FindFunctionByName(FName Name, bool bIncludeSuper = true) const;
    // This class's own functions, in the order they were added.
    TArray<UFunction*> GetFunctions() const;

    // The class default object ("Default__" and the class name), made on first request;
    // nullptr for an abstract class.
    UObject* GetDefaultObject();

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    EClassFlags ClassFlags;
    EClassCastFlags ClassCastFlags;
    FName ClassConfigName;
    UClass* ClassWithin = nullptr;
    ClassConstructorType ClassConstructor;
    ClassVTableHelperCtorCallerType ClassVTableHelperCtorCaller;
    ClassAddReferencedObjectsType ClassAddReferencedObjects;
    const UECodeGen_Private::FCppClassTypeInfoStatic* CppTypeInfoStatic = nullptr;
    // Counts instances made without a name, for their unique names.
    int32 ClassUnique = 0;

private:
    struct FFunctionEntry
    {
        FName Name;
        UFunction* Function;
    };

    TArray<FNativeFunctionLookup> NativeFunctionLookupTable;
    TArray<FFunctionEntry> FuncMap;
    UObject* ClassDefaultObject = nullptr;
};

UClass* Z_Construct_UClass_UClass();

// Sets what a newly made class object needs besides its constructor arguments: its super
// and within classes, its own class ("Class") and its package as outer.
void InitializePrivateStaticClass(UClass* SuperStaticClass, UClass* PrivateStaticClass, UClass* WithinClass, const TCHAR* PackageName);
