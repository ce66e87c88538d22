#include "Function.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "IntrinsicClass.h"
#include "Property.h"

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
        ParmsSize = (End + MinAlignment - 1) / MinAlignment * MinAlignment;
    }
}

void UFunction::Invoke(UObject* Context, FFrame& Stack, void* const Result)
{
    if (!Func)
    {
        UE_LOG(LogScript, Error, TEXT("Cannot call %s: it is bound to no native entry point"), GetPathName());
        return;
    }
    Func(Context, Stack, Result);
}

IMPLEMENT_INTRINSIC_CLASS(UFunction, Z_Construct_UClass_UStruct, CLASS_None)
