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
    const FProperty* Property = Function->ChildProperties;
    for (int32 Index = 0; Index < Params.NumProperties && Property; ++Index)
    {
        const FPropertyParams& Described = *Params.PropertyArray[Index];
        const bool bIsElement = Index + 1 < Params.NumProperties && Params.PropertyArray[Index + 1]->Flags == EPropertyGenFlags::Array;
        if (bIsElement)
        {
            continue;
        }
        if (Described.Offset != Property->GetOffset_ForUFunction())
        {
            UE_LOG(LogUObject, Error, TEXT("Parameter %s of %s: the description places it at %s, the engine at %s"), Property->GetName(),
                   Function->GetPathName(), FString::FromInt(Described.Offset), FString::FromInt(Property->GetOffset_ForUFunction()));
        }
        Property = Property->Next;
    }
}
}

void ConstructFProperties(UStruct* Outer, const FPropertyParams* const* PropertyArray, int32 NumProperties)
{
    for (int32 Index = NumProperties - 1; Index >= 0; --Index)
    {
        const FPropertyParams& Params = *PropertyArray[Index];
        if (Params.ArrayDim != 1)
        {
            UE_LOG(LogUObject, Error, TEXT("Property %s of %s: only single values are supported"), FString::FromUtf8(Params.NameUTF8), Outer->GetPathName());
            continue;
        }
        FProperty* Property = NewProperty(Params);
        if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
        {
            const FPropertyParams* Inner = Index > 0 ? PropertyArray[Index - 1] : nullptr;
            if (!Inner || Inner->Flags != EPropertyGenFlags::Byte)
            {
                UE_LOG(LogUObject, Error, TEXT("Array property %s of %s: its element must be a byte property described right before it"),
                       Property->GetName(), Outer->GetPathName());
                delete Property;
                continue;
            }
            ArrayProperty->SetInner(static_cast<FByteProperty*>(NewProperty(*Inner)));
            --Index;
        }
        Outer->AddCppProperty(Property);
    }
}

void ConstructUFunction(UFunction*& OutFunction, const FFunctionParams& Params)
{
    UObject* Outer = Params.OuterFunc ? Params.OuterFunc() : nullptr;
    UFunction* Super = Params.SuperFunc ? Params.SuperFunc() : nullptr;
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
    OutFunction = NewFunction;
    ConstructFProperties(NewFunction, Params.PropertyArray, Params.NumProperties);
    NewFunction->Bind();
    NewFunction->StaticLink();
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
    if (NewClass->HasAnyClassFlags(CLASS_Constructed))
    {
        return;
    }
    NewClass->ClassFlags |= static_cast<EClassFlags>(Params.ClassFlags) | CLASS_Constructed;
    if (UClass* SuperClass = NewClass->GetSuperClass())
    {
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
    if (!Package)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot complete package %s: no class of it has been registered"), Name);
        return;
    }
    OutPackage = Package;
    Package->SetPackageFlags(static_cast<EPackageFlags>(Params.PackageFlags));
    for (int32 Index = 0; Index < Params.NumSingletons; ++Index)
    {
        Params.SingletonFuncArray[Index]();
    }
}
}
