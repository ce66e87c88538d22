/*
 * Keeps a class object's functions and its default object. Native entry points and function
 * objects sit in separate tables, each searched from the front, so the first entry under a name
 * wins. InitializePrivateStaticClass completes a class object after construction; it has to run
 * before GetDefaultObject, which places the default object in the outer set there.
 */
#include "Class.h"

#include "Function.h"
#include "GarbageCollection.h"
#include "IntrinsicClass.h"
#include "Package.h"
#include "UObjectGlobals.h"

UClass::UClass(const FObjectInitializer& ObjectInitializer, uint32 InSize, uint32 InAlignment, EClassFlags InClassFlags, EClassCastFlags InClassCastFlags,
               const TCHAR* InConfigName, ClassConstructorType InClassConstructor, ClassVTableHelperCtorCallerType InClassVTableHelperCtorCaller,
               ClassAddReferencedObjectsType InClassAddReferencedObjects)
    : UStruct(ObjectInitializer, nullptr, static_cast<int32>(InSize), static_cast<int32>(InAlignment)),
      ClassFlags(InClassFlags),
      ClassCastFlags(InClassCastFlags),
      ClassConfigName(InConfigName),
      ClassConstructor(InClassConstructor),
      ClassVTableHelperCtorCaller(InClassVTableHelperCtorCaller),
      ClassAddReferencedObjects(InClassAddReferencedObjects)
{
}

UClass::UClass(const FObjectInitializer& ObjectInitializer)
    : UClass(ObjectInitializer, sizeof(UObject), alignof(UObject), CLASS_None, CASTCLASS_None, TEXT("Engine"), nullptr, nullptr, &UObject::AddReferencedObjects)
{
}

void UClass::AddNativeFunction(FName Name, FNativeFuncPtr Pointer)
{
    NativeFunctionLookupTable.Add(FNativeFunctionLookup{Name, Pointer});
}

FNativeFuncPtr UClass::FindNativeFunction(FName Name) const
{
    for (const FNativeFunctionLookup& Lookup : NativeFunctionLookupTable)
    {
        if (Lookup.Name == Name)
        {
            return Lookup.Pointer;
        }
    }
    return nullptr;
}

void UClass::AddFunction(UFunction* Function, FName Name)
{
    // Link addresses the pointer to be filled, so an empty list and the tail of a longer one need
    // no separate cases. Function must not be in the chain already.
    UField** Link = &Children;
    while (*Link)
    {
        Link = &(*Link)->Next;
    }
    *Link = Function;
    FuncMap.Add(FFunctionEntry{Name, Function});
}

UFunction* UClass::FindFunctionByName(FName Name, bool bIncludeSuper) const
{
    // The class itself is searched before its supers, so its function hides one of the same name
    // further up. Without bIncludeSuper the walk ends after one round.
    for (const UClass* Class = this; Class; Class = bIncludeSuper ? Class->GetSuperClass() : nullptr)
    {
        for (const FFunctionEntry& Entry : Class->FuncMap)
        {
            if (Entry.Name == Name)
            {
                return Entry.Function;
            }
        }
    }
    return nullptr;
}

TArray<UFunction*> UClass::GetFunctions() const
{
    TArray<UFunction*> Functions;
    for (const FFunctionEntry& Entry : FuncMap)
    {
        Functions.Add(Entry.Function);
    }
    return Functions;
}

UObject* UClass::GetDefaultObject()
{
    // An abstract class is tested again on each call and keeps returning null; any other class
    // constructs its object only while none is stored.
    if (!ClassDefaultObject && !HasAnyClassFlags(CLASS_Abstract))
    {
        const FString Name = FString(TEXT("Default__")) + GetName();
        ClassDefaultObject = StaticConstructObject_Internal(this, GetOuter(), FName(*Name), RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject, this);
    }
    return ClassDefaultObject;
}

void UClass::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UStruct::AddReferencedObjects(InThis, Collector);
    UClass* This = static_cast<UClass*>(InThis);
    Collector.AddReferencedObject(This->ClassWithin);
    // The default object is held by a plain pointer here, so it is reported to the collector along
    // with the within class.
    Collector.AddReferencedObject(This->ClassDefaultObject);
}

void InitializePrivateStaticClass(UClass* SuperStaticClass, UClass* PrivateStaticClass, UClass* WithinClass, const TCHAR* PackageName)
{
    // A class at the root of the hierarchy is passed as its own super. Linking it to itself would
    // make the walk in FindFunctionByName endless for a name that is not found.
    if (SuperStaticClass != PrivateStaticClass)
    {
        PrivateStaticClass->SetSuperStruct(SuperStaticClass);
    }
    PrivateStaticClass->ClassWithin = WithinClass;
    PrivateStaticClass->ClassPrivate = UClass::StaticClass();
    UPackage* Package = CreatePackage(PackageName);
    Package->SetPackageFlags(PKG_CompiledIn);
    // Membership of the root set keeps the package from being garbage collected.
    Package->AddToRoot();
    PrivateStaticClass->SetOuterInternal(Package);
}

IMPLEMENT_INTRINSIC_CLASS(UClass, Z_Construct_UClass_UStruct, CLASS_None)
