/*
 * Moves a frame through its arguments and statements. Step runs code through GNatives, while
 * StepExplicitProperty takes values from a ready parameter block; both record where a variable
 * lives, so by-reference arguments can bind to it. Once Error has been called, Step does nothing
 * more.
 */
#include "Stack.h"

#include "CoreUObjectLog.h"
#include "Function.h"
#include "Script.h"
#include "ScriptCore.h"

// A new frame has no code, and StepCompiledIn then walks the property chain; RunScriptFunction
// sets Code afterwards.
FFrame::FFrame(UObject* InObject, UFunction* InNode, void* InLocals, FFrame* InPreviousFrame, FProperty* InPropertyChainForCompiledIn)
    : Node(InNode), Object(InObject), Locals(static_cast<uint8*>(InLocals)), PreviousFrame(InPreviousFrame), PropertyChainForCompiledIn(InPropertyChainForCompiledIn)
{
}

void FFrame::Step(UObject* Context, void* const Result)
{
    if (bError)
    {
        return;
    }
    if (!Code || Code >= CodeEnd)
    {
        Error(TEXT("the code ends in the middle of an expression"));
        return;
    }
    // Moves past the opcode first, so handlers find their operands at Code.
    const uint8 Token = *Code++;
    GNatives[Token](*this, Context, Result);
    if (Token != EX_LocalVariable)
    {
        // Only a variable has an address; a computed value is not the caller's storage.
        MostRecentProperty = nullptr;
        MostRecentPropertyAddress = nullptr;
        MostRecentPropertyContainer = nullptr;
    }
}

void FFrame::StepExplicitProperty(void* const Result, FProperty* Property)
{
    MostRecentProperty = Property;
    if (Property->HasAnyPropertyFlags(CPF_OutParm))
    {
        MostRecentPropertyAddress = FindOutParmAddress(Property);
        MostRecentPropertyContainer = nullptr;
        return;
    }
    MostRecentPropertyAddress = Property->ContainerPtrToValuePtr<uint8>(Locals);
    MostRecentPropertyContainer = Locals;
    if (Result)
    {
        Property->CopyCompleteValue(Result, MostRecentPropertyAddress);
    }
}

void FFrame::StepReference(void* const TemporaryBuffer)
{
    // A variable is stepped without a buffer, which spares copying a value that will be used in
    // place.
    const bool bVariable = Code < CodeEnd && *Code == EX_LocalVariable;
    Step(Object, bVariable ? nullptr : TemporaryBuffer);
}

FProperty* FFrame::NextCompiledInProperty(EPropertyGenFlags ExpectedKind)
{
    FProperty* Property = PropertyChainForCompiledIn;
    if (!Property || !Property->HasAnyPropertyFlags(CPF_Parm))
    {
        Error(TEXT("the entry point reads more parameters than the function has"));
        return nullptr;
    }
    // Checked because the caller goes on to treat the property's memory as the native type of the
    // expected kind.
    if (Property->GetKind() != ExpectedKind)
    {
        Error(FString::Printf(TEXT("parameter %s is not of the kind the entry point reads"), Property->GetName()));
        return nullptr;
    }
    // Advances only on success, so the chain still points at the property that was refused.
    PropertyChainForCompiledIn = Property->Next;
    return Property;
}

void FFrame::Error(const FString& Message)
{
    if (!bError)
    {
        UE_LOG(LogScript, Error, TEXT("Script error in %s: %s"), Node ? *Node->GetPathName() : TEXT("(no function)"), Message);
    }
    bError = true;
}

uint8* FFrame::FindOutParmAddress(const FProperty* Property) const
{
    for (const FOutParmRec* Out = OutParms; Out; Out = Out->NextOutParm)
    {
        if (Out->Property == Property)
        {
            return Out->PropAddr;
        }
    }
    return nullptr;
}
