/*
 * Implements the life cycle, naming and calling of the base object. Construction copies what the
 * initializer holds, then enters the object in the global array and the hash; destruction takes it
 * out of both in reverse order. ProcessEvent checks a call and gathers the out parameters and
 * return slot as pointers into the caller's block. It then hands script functions to
 * RunScriptFunction and runs native ones through Invoke, so results land directly in that block.
 */
#include "Object.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "IntrinsicClass.h"
#include "ObjectInitializer.h"
#include "ScriptCore.h"
#include "Stack.h"
#include "UObjectArray.h"
#include "UObjectHash.h"

namespace
{
// The output parameters of a call, pointing into the caller's parameter block.
TArray<FOutParmRec> MakeOutParms(UFunction* Function, void* Parms)
{
    TArray<FOutParmRec> OutParms;
    for (FProperty* Property = Function->ChildProperties; Property && Property->HasAnyPropertyFlags(CPF_Parm); Property = Property->Next)
    {
        if (Property->HasAnyPropertyFlags(CPF_OutParm))
        {
            OutParms.Add(FOutParmRec{Property, Property->ContainerPtrToValuePtr<uint8>(Parms), nullptr});
        }
    }
    // Links the records only once the array is complete, because a later Add could move the
    // elements and leave the pointers dangling. With three records the loop links 0 to 1 and 1 to
    // 2, and the last keeps its null as the end mark.
    for (int32 Index = 0; Index + 1 < OutParms.Num(); ++Index)
    {
        OutParms[Index].NextOutParm = &OutParms[Index + 1];
    }
    return OutParms;
}
}

UObject::UObject(const FObjectInitializer& ObjectInitializer)
    : ObjectFlags(ObjectInitializer.GetFlags()),
      bRooted((ObjectInitializer.GetFlags() & RF_MarkAsRootSet) != 0),
      ClassPrivate(ObjectInitializer.GetClass()),
      NamePrivate(ObjectInitializer.GetName()),
      OuterPrivate(ObjectInitializer.GetOuter())
{
    // Registration comes after the members are set, and before the constructor body of a derived
    // class runs, so the object is already registered while it is still being built.
    FUObjectArray::Get().AllocateObjectIndex(this);
    FUObjectHash::Get().Add(this);
}

UObject::~UObject()
{
    FUObjectHash::Get().Remove(this);
    FUObjectArray::Get().FreeObjectIndex(this);
}

void UObject::SetOuterInternal(UObject* NewOuter)
{
    // The removal has to see the same outer that the earlier Add saw, so it comes before the
    // assignment.
    FUObjectHash::Get().Remove(this);
    OuterPrivate = NewOuter;
    FUObjectHash::Get().Add(this);
}

FString UObject::GetPathName() const
{
    if (!OuterPrivate)
    {
        return GetName();
    }
    // Recursion builds the path from the outermost object inwards. A dot follows an outer that has
    // no outer itself, and a colon follows a deeper one: objects named Pkg, Cls and Fn, nested in
    // that order, give Pkg.Cls:Fn.
    return OuterPrivate->GetPathName() + (OuterPrivate->GetOuter() ? TEXT(":") : TEXT(".")) + GetName();
}

UObject* UObject::GetOutermost() const
{
    const UObject* Object = this;
    while (Object->OuterPrivate)
    {
        Object = Object->OuterPrivate;
    }
    return const_cast<UObject*>(Object);
}

bool UObject::IsA(const UClass* SomeBase) const
{
    // An object whose class pointer is still null counts as an instance of nothing.
    return ClassPrivate && ClassPrivate->IsChildOf(SomeBase);
}

void UObject::AddToRoot()
{
    // The collector asks for bRooted, so this protects the object without touching ObjectFlags.
    bRooted = true;
}

void UObject::RemoveFromRoot()
{
    bRooted = false;
}

bool UObject::ProcessEvent(UFunction* Function, void* Parms)
{
    if (!Function)
    {
        UE_LOG(LogScript, Error, TEXT("ProcessEvent on %s: no function given"), GetPathName());
        return false;
    }
    // Stops a null block here, because the out parameter and return addresses further down are
    // computed from it.
    if (!Parms && Function->GetParmsSize() > 0)
    {
        UE_LOG(LogScript, Error, TEXT("ProcessEvent of %s: the function has parameters but no parameter block was given"), Function->GetPathName());
        return false;
    }
    UClass* Owner = Function->GetOwnerClass();
    if (Function->IsNative() && !Owner)
    {
        // An entry point takes its object as its class's: without a class nothing can be checked.
        UE_LOG(LogScript, Error, TEXT("ProcessEvent of %s: the native function belongs to no class"), Function->GetPathName());
        return false;
    }
    // A static function does not depend on the object's class, so an object of another class may
    // carry the call.
    if (Function->IsNative() && !Function->IsStatic() && !IsA(Owner))
    {
        UE_LOG(LogScript, Error, TEXT("ProcessEvent of %s: %s is not a %s"), Function->GetPathName(), GetPathName(), Owner->GetName());
        return false;
    }
    // This array owns the records that the frame links to, so it must stay alive until the call
    // has returned.
    TArray<FOutParmRec> OutParms = MakeOutParms(Function, Parms);
    FOutParmRec* FirstOutParm = OutParms.Num() ? &OutParms[0] : nullptr;
    FProperty* Return = Function->GetReturnProperty();
    void* ReturnValue = Return ? Return->ContainerPtrToValuePtr(Parms) : nullptr;
    if (!Function->IsNative())
    {
        return RunScriptFunction(this, Function, Parms, FirstOutParm, ReturnValue);
    }
    FFrame Stack(this, Function, Parms, nullptr, Function->ChildProperties);
    Stack.OutParms = FirstOutParm;
    Function->Invoke(this, Stack, ReturnValue);
    // Invoke returns nothing and reports an unbound function through the frame, so the frame's
    // error state decides the result.
    return !Stack.HasError();
}

void UObject::AddReferencedObjects(UObject*, FReferenceCollector&)
{
}

// Passes nullptr instead of using INTRINSIC_SUPER, so the first dependency entry is null and only
// the package is left to depend on. The Super alias of UObject names UObject itself and cannot
// serve as a sign that a super class exists.
IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(UObject, nullptr, CLASS_Abstract | CLASS_NoExport | CLASS_MatchedSerializers, TEXT("/Script/CoreUObject"),
                                     Z_Construct_UPackage__Script_CoreUObject)
