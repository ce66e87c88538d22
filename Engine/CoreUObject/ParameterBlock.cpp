/*
 * Holds raw memory laid out as one function's parameters, so that native code can fill arguments
 * by name and read results after the call. The constructor allocates the block and initializes
 * each value, FindValue hands out addresses into it, Call passes it to ProcessEvent, and the
 * destructor destroys the values before freeing the memory.
 */
#include "ParameterBlock.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "Memory.h"
#include "Property.h"

namespace
{
template <typename FVisit>
void ForEachParameter(UFunction* Function, FVisit Visit)
{
    // Parameters precede locals in the chain, so the first property without CPF_Parm ends the walk
    // and locals are not touched.
    for (FProperty* Property = Function->ChildProperties; Property && Property->HasAnyPropertyFlags(CPF_Parm); Property = Property->Next)
    {
        Visit(Property);
    }
}
}

FParameterBlock::FParameterBlock(UFunction* InFunction)
    : Function(InFunction)
{
    if (!Function)
    {
        return;
    }
    Data = static_cast<uint8*>(FMemory::Malloc(static_cast<std::size_t>(Function->GetParmsSize())));
    ForEachParameter(Function, [this](FProperty* Property) { Property->InitializeValue(Property->ContainerPtrToValuePtr(Data)); });
}

FParameterBlock::~FParameterBlock()
{
    if (Function)
    {
        ForEachParameter(Function, [this](FProperty* Property) { Property->DestroyValue(Property->ContainerPtrToValuePtr(Data)); });
        FMemory::Free(Data);
    }
}

void* FParameterBlock::FindValue(const TCHAR* ParameterName, EPropertyGenFlags Kind) const
{
    if (!Function)
    {
        UE_LOG(LogUObject, Error, TEXT("Parameter %s: the parameter block has no function"), ParameterName);
        return nullptr;
    }
    FProperty* Property = Function->FindParameter(FName(ParameterName));
    if (!Property)
    {
        UE_LOG(LogUObject, Error, TEXT("Function %s has no parameter %s"), Function->GetPathName(), ParameterName);
        return nullptr;
    }
    // Find casts the returned address to its T, so a mismatch must stop here: a byte parameter
    // asked for as FString would otherwise be used as a string object.
    if (Property->GetKind() != Kind)
    {
        UE_LOG(LogUObject, Error, TEXT("Parameter %s of %s is a %s, not a %s"), ParameterName, Function->GetPathName(), Property->GetKindName(),
               FProperty::KindName(Kind));
        return nullptr;
    }
    return Property->ContainerPtrToValuePtr(Data);
}

bool FParameterBlock::Call(UObject* Context) const
{
    if (!Function)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot call through a parameter block that has no function"));
        return false;
    }
    if (!Context && Function->IsStatic())
    {
        // A static function runs on its class's default object.
        UClass* Owner = Function->GetOwnerClass();
        if (!Owner)
        {
            UE_LOG(LogUObject, Error, TEXT("Cannot call %s: it belongs to no class"), Function->GetPathName());
            return false;
        }
        Context = Owner->GetDefaultObject();
    }
    if (!Context)
    {
        UE_LOG(LogUObject, Error, TEXT("Cannot call %s on no object"), Function->GetPathName());
        return false;
    }
    // The block itself is passed, so output parameters can be read with Find after the call.
    return Context->ProcessEvent(Function, Data);
}
