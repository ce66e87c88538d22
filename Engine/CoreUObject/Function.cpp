/*
 * Lays out, binds and runs reflected functions. StaticLink works out the block size and parameter
 * count that callers such as ProcessEvent read, and Bind finds the native entry point that Invoke
 * later calls, so both belong before the first call. The parameter walks stop at the first
 * property without CPF_Parm, so parameters must come ahead of other properties in the
 * ChildProperties chain.
 */
#include "Function.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "IntrinsicClass.h"
#include "Memory.h"
#include "Property.h"
#include "Stack.h"

UFunction::UFunction(const FObjectInitializer& ObjectInitializer, UFunction* InSuperFunction, EFunctionFlags InFunctionFlags, int32 InParmsSize)
    : UStruct(ObjectInitializer, InSuperFunction, InParmsSize), FunctionFlags(InFunctionFlags), ParmsSize(InParmsSize)
{
}

UClass* UFunction::GetOwnerClass() const
{
    for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
    {
        if (UClass* Class = Cast<UClass>(Outer))
        {
            return Class;
        }
    }
    return nullptr;
}

FProperty* UFunction::GetReturnProperty() const
{
    for (FProperty* Property = ChildProperties; Property && Property->HasAnyPropertyFlags(CPF_Parm); Property = Property->Next)
    {
        if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            return Property;
        }
    }
    return nullptr;
}

FProperty* UFunction::FindParameter(FName Name) const
{
    FProperty* Property = FindPropertyByName(Name);
    return Property && Property->HasAnyPropertyFlags(CPF_Parm) ? Property : nullptr;
}

void UFunction::Bind()
{
    if (!IsNative())
    {
        return;
    }
    UClass* Owner = GetOwnerClass();
    // A function outside a class ends up unbound, like one whose name is not registered; an
    // earlier binding is overwritten either way.
    Func = Owner ? Owner->FindNativeFunction(GetFName()) : nullptr;
    if (!Func)
    {
        UE_LOG(LogUObject, Error, TEXT("Failed to bind native function %s: no entry point is registered under that name"), GetPathName());
    }
}

void UFunction::StaticLink()
{
    Link();
    NumParms = 0;
    ParmsSize = 0;
    for (FProperty* Property = ChildProperties; Property && Property->HasAnyPropertyFlags(CPF_Parm); Property = Property->Next)
    {
        ++NumParms;
        const int32 End = Property->GetOffset_ForUFunction() + Property->GetSize();
        // Rounds the end up to MinAlignment: if that is 8, an end of 20 gives (20 + 7) / 8 * 8 =
        // 24. The last parameter's value is the one that stays, so offsets must rise along the
        // chain.
        ParmsSize = (End + MinAlignment - 1) / MinAlignment * MinAlignment;
    }
}

void UFunction::Invoke(UObject* Context, FFrame& Stack, void* const Result)
{
    if (!Func)
    {
        Stack.Error(FString::Printf(TEXT("cannot call %s: it is bound to no native entry point"), GetPathName()));
        return;
    }
    FProperty* Return = Result ? nullptr : GetReturnProperty();
    if (!Return)
    {
        Func(Context, Stack, Result);
        return;
    }
    // A value nobody takes still needs a place to go: entry points write their result unchecked.
    void* Discarded = FMemory::Malloc(static_cast<std::size_t>(Return->GetSize()));
    // The slot is raw memory, so the value must be initialised before the entry point assigns to
    // it, and destroyed before the memory is freed.
    Return->InitializeValue(Discarded);
    Func(Context, Stack, Discarded);
    Return->DestroyValue(Discarded);
    FMemory::Free(Discarded);
}

IMPLEMENT_INTRINSIC_CLASS(UFunction, Z_Construct_UClass_UStruct, CLASS_None)
