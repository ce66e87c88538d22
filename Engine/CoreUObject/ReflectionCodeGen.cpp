/*
 * Turns constant description records into live reflection objects: packages, classes, functions
 * and their properties. The package, class and function constructions each fill a caller's slot,
 * which lets a repeated call return early and ends recursion between objects that refer to each
 * other. A class runs its dependencies first and then creates its functions through their
 * callbacks; a function makes its properties, binds, is laid out, and then has its layout compared
 * with the described one. A property description that cannot be used is logged and skipped, while
 * the rest are still built.
 */
#include "ReflectionCodeGen.h"

#include "ArrayProperty.h"
#include "ByteProperty.h"
#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "ObjectProperty.h"
#include "Package.h"
#include "StrProperty.h"
#include "UObjectGlobals.h"

namespace UECodeGen_Private
{
namespace
{
FProperty* NewProperty(const FPropertyParams& Params)
{
    const FName Name = FName::FromUtf8(Params.NameUTF8);
    switch (Params.Flags)
    {
    case EPropertyGenFlags::Byte:
        return new FByteProperty(Name, Params.ObjectFlags, Params.PropertyFlags);
    case EPropertyGenFlags::Str:
        return new FStrProperty(Name, Params.ObjectFlags, Params.PropertyFlags);
    case EPropertyGenFlags::Array:
        return new FArrayProperty(Name, Params.ObjectFlags, Params.PropertyFlags, Params.ArrayFlags);
    case EPropertyGenFlags::Object:
        return new FObjectProperty(Name, Params.ObjectFlags, Params.PropertyFlags, Params.ClassFunc ? Params.ClassFunc() : nullptr);
    }
    // Reached for a kind value without a case above; ConstructFProperties logs it and skips the
    // property.
    return nullptr;
}

// The description of a built parameter: the one of its name and kind.
const FPropertyParams* FindDescription(const FFunctionParams& Params, const FProperty& Property)
{
    for (int32 Index = 0; Index < Params.NumProperties; ++Index)
    {
        const FPropertyParams* Described = Params.PropertyArray[Index];
        // The kind is compared as well because an array's element can share the array's name, and
        // its byte description comes first in the list.
        if (Described->Flags == Property.GetKind() && FName::FromUtf8(Described->NameUTF8) == Property.GetFName())
        {
            return Described;
        }
    }
    return nullptr;
}

// Reports where a description's layout disagrees with the engine's: the module was then
// built against another layout and its entry points would read the wrong places.
void CheckLayout(const UFunction* Function, const FFunctionParams& Params)
{
    if (Function->GetParmsSize() != Params.StructureSize)
    {
        UE_LOG(LogUObject, Error, TEXT("Parameter block of %s: the description says %s bytes, the engine lays out %s"), Function->GetPathName(),
               FString::FromInt(Params.StructureSize), FString::FromInt(Function->GetParmsSize()));
    }
    // Matched by name and kind, so that a description refused while building shifts nothing.
    for (const FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
    {
        const FPropertyParams* Described = FindDescription(Params, *Property);
        if (Described && Described->Offset != Property->GetOffset_ForUFunction())
        {
            UE_LOG(LogUObject, Error, TEXT("Parameter %s of %s: the description places it at %s, the engine at %s"), Property->GetName(),
                   Function->GetPathName(), FString::FromInt(Described->Offset), FString::FromInt(Property->GetOffset_ForUFunction()));
        }
    }
}

// The description right before an array's, when it is a byte property: the array's element.
const FPropertyParams* ElementOf(const FPropertyParams* const* PropertyArray, int32 ArrayIndex)
{
    const FPropertyParams* Element = ArrayIndex > 0 ? PropertyArray[ArrayIndex - 1] : nullptr;
    return Element && Element->Flags == EPropertyGenFlags::Byte ? Element : nullptr;
}
}

void ConstructFProperties(UStruct* Outer, const FPropertyParams* const* PropertyArray, int32 NumProperties)
{
    // Going from the last description to the first leaves the chain in declared order, which
    // FScriptBuilder::Build relies on when it pairs properties with variables. For byte A, array
    // A, string B: index 2 makes B, index 1 makes the array and takes index 0 as its element, and
    // the loop ends.
    for (int32 Index = NumProperties - 1; Index >= 0; --Index)
    {
        const FPropertyParams& Params = *PropertyArray[Index];
        const FString Name = FString::FromUtf8(Params.NameUTF8);
        const bool bArray = Params.Flags == EPropertyGenFlags::Array;
        const FPropertyParams* Element = bArray ? ElementOf(PropertyArray, Index) : nullptr;
        if (bArray && !Element)
        {
            UE_LOG(LogUObject, Error, TEXT("Array property %s of %s: its element must be a byte property described right before it"), Name,
                   Outer->GetPathName());
            // Only the array is dropped here. The description before it was not its element, so
            // the next round handles it as a property of its own.
            continue;
        }
        if (Element)
        {
            // The element goes with its array, whether the array is made or refused.
            --Index;
        }
        if (Params.ArrayDim != 1)
        {
            UE_LOG(LogUObject, Error, TEXT("Property %s of %s: only single values are supported"), Name, Outer->GetPathName());
            continue;
        }
        FProperty* Property = NewProperty(Params);
        if (!Property)
        {
            UE_LOG(LogUObject, Error, TEXT("Property %s of %s: its kind %s is not one the engine knows"), Name, Outer->GetPathName(),
                   FString::FromInt(static_cast<int32>(Params.Flags)));
            continue;
        }
        if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
        {
            // Element cannot be null here, since an array without one was refused above, and
            // ElementOf accepts only the byte kind, which makes the cast valid.
            ArrayProperty->SetInner(static_cast<FByteProperty*>(NewProperty(*Element)));
        }
        Outer->AddCppProperty(Property);
    }
}

void ConstructUFunction(UFunction*& OutFunction, const FFunctionParams& Params)
{
    UObject* Outer = Params.OuterFunc ? Params.OuterFunc() : nullptr;
    UFunction* Super = Params.SuperFunc ? Params.SuperFunc() : nullptr;
    // Tested only after the outer and super constructions have run: constructing the outer class
    // can build this very function through its function list, and an earlier test would then let a
    // second object be made.
    if (OutFunction)
    {
        return;
    }
    UFunction* NewFunction = static_cast<UFunction*>(StaticConstructObject_Internal(UFunction::StaticClass(), Outer, FName::FromUtf8(Params.NameUTF8),
                                                                                    Params.ObjectFlags, UFunction::StaticClass()));
    if (!NewFunction)
    {
        return;
    }
    NewFunction->SetSuperStruct(Super);
    NewFunction->FunctionFlags = Params.FunctionFlags;
    // Stored before the properties are made, because a property's ClassFunc may lead back to this
    // function, which must then find the slot filled.
    OutFunction = NewFunction;
    ConstructFProperties(NewFunction, Params.PropertyArray, Params.NumProperties);
    NewFunction->Bind();
    NewFunction->StaticLink();
    // The comparison reads the block size and the offsets, so it has to follow StaticLink.
    CheckLayout(NewFunction, Params);
}

void ConstructUClass(UClass*& OutClass, const FClassParams& Params)
{
    if (OutClass && OutClass->HasAnyClassFlags(CLASS_Constructed))
    {
        return;
    }
    for (int32 Index = 0; Index < Params.NumDependencySingletons; ++Index)
    {
        if (Params.DependencySingletonFuncArray[Index])
        {
            Params.DependencySingletonFuncArray[Index]();
        }
    }
    UClass* NewClass = Params.ClassNoRegisterFunc();
    OutClass = NewClass;
    // A dependency may have led back here and completed the class in the meantime, so the flag is
    // tested again; the slot is filled in either case.
    if (NewClass->HasAnyClassFlags(CLASS_Constructed))
    {
        return;
    }
    // Set before the functions are created: a function whose outer is this class calls back into
    // this construction, and the flag together with the filled slot makes that call return at
    // once.
    NewClass->ClassFlags |= static_cast<EClassFlags>(Params.ClassFlags) | CLASS_Constructed;
    if (UClass* SuperClass = NewClass->GetSuperClass())
    {
        // Copies the superclass's inheritable flags as they stand now, so flags added to the
        // superclass later do not reach this class.
        NewClass->ClassFlags |= SuperClass->ClassFlags & CLASS_Inherit;
    }
    for (int32 Index = 0; Index < Params.NumFunctions; ++Index)
    {
        const FClassFunctionLinkInfo& Link = Params.FunctionLinkArray[Index];
        NewClass->AddFunction(Link.CreateFuncPtr(), FName::FromUtf8(Link.FuncNameUTF8));
    }
    if (Params.NumProperties > 0 || Params.NumImplementedInterfaces > 0)
    {
        UE_LOG(LogUObject, Error, TEXT("Class %s: class properties and interfaces are not supported"), NewClass->GetPathName());
    }
    if (Params.ClassConfigNameUTF8)
    {
        NewClass->ClassConfigName = FName::FromUtf8(Params.ClassConfigNameUTF8);
    }
    NewClass->CppTypeInfoStatic = Params.CppClassInfo;
}

void ConstructUPackage(UPackage*& OutPackage, const FPackageParams& Params)
{
    if (OutPackage)
    {
        return;
    }
    const FString Name = FString::FromUtf8(Params.NameUTF8);
    UPackage* Package = FindPackage(*Name);
    // A package is looked up here, not created. On failure the slot stays empty, so a later call
    // tries again.
    if (!Package)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot complete package %s: no class of it has been registered"), Name);
        return;
    }
    // Filled before the further constructions run, so that one of them asking for this package
    // returns early and the completion is counted once.
    OutPackage = Package;
    Package->NoteCompleted();
    Package->SetPackageFlags(static_cast<EPackageFlags>(Params.PackageFlags));
    for (int32 Index = 0; Index < Params.NumSingletons; ++Index)
    {
        Params.SingletonFuncArray[Index]();
    }
}
}
