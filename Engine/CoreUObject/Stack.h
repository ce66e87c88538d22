#pragma once

#include "Property.h"

class UFunction;
class UObject;

// Where an output parameter of a call lives: the caller's own storage for it.
struct FOutParmRec
{
    FProperty* Property;
    uint8* PropAddr;
    FOutParmRec* NextOutParm;
};

// The script frame. It either carries code, whose next expressions are the arguments of
// the call being made, or (a call from native code with a ready parameter block) no code
// and a chain of parameter properties to walk instead.
class FFrame
{
public:
    FFrame(UObject* InObject, UFunction* InNode, void* InLocals, FFrame* InPreviousFrame = nullptr, FProperty* InPropertyChainForCompiledIn = nullptr);
    UE_NONCOPYABLE(FFrame)

    // Evaluates the next expression of the code into Result (which may be null when the
    // value is not wanted).
    void Step(UObject* Context, void* const Result);

    // Without code: takes Property from the parameter block. An output parameter is
    // bound to its storage in the list of output parameters; any other is copied into Result.
    void StepExplicitProperty(void* const Result, FProperty* Property);

    // Evaluates the next argument into Result.
    template <typename TProperty>
    void StepCompiledIn(void* const Result)
    {
        if (Code)
        {
            Step(Object, Result);
        }
        else if (FProperty* Property = NextCompiledInProperty(TProperty::StaticKind))
        {
            StepExplicitProperty(Result, Property);
        }
    }

    // Evaluates the next argument, passed by reference: the storage the frame records
    // for it (the caller's own variable), or TemporaryBuffer when none is recorded.
    template <typename TProperty, typename TNativeType>
    TNativeType& StepCompiledInRef(void* const TemporaryBuffer)
    {
        MostRecentPropertyAddress = nullptr;
        MostRecentPropertyContainer = nullptr;
        if (Code)
        {
            StepReference(TemporaryBuffer);
        }
        else if (FProperty* Property = NextCompiledInProperty(TProperty::StaticKind))
        {
            StepExplicitProperty(TemporaryBuffer, Property);
        }
        return MostRecentPropertyAddress ? *reinterpret_cast<TNativeType*>(MostRecentPropertyAddress)
                                         : *static_cast<TNativeType*>(TemporaryBuffer);
    }

    // After the last argument: moves past the token that ends the argument list, when
    // there is code.
    void Finish()
    {
        if (Code)
        {
            ++Code;
        }
    }

    // Logs an engine error naming the running function and stops the script.
    void Error(const FString& Message);
    bool HasError() const { return bError; }

    // The storage the list of output parameters holds for Property, or nullptr.
    uint8* FindOutParmAddress(const FProperty* Property) const;

    UFunction* Node;
    UObject* Object;
    const uint8* Code = nullptr;
    const uint8* CodeEnd = nullptr;
    uint8* Locals;
    FProperty* MostRecentProperty = nullptr;
    uint8* MostRecentPropertyAddress = nullptr;
    uint8* MostRecentPropertyContainer = nullptr;
    FFrame* PreviousFrame;
    FOutParmRec* OutParms = nullptr;
    // For code: by variable index, the caller's storage of each output parameter found in
    // OutParms, nullptr for every other variable.
    TArray<uint8*> OutParmAddresses;
    FProperty* PropertyChainForCompiledIn;

private:
    // Evaluates a by-reference argument: a variable only records its address, anything
    // else is evaluated into TemporaryBuffer.
    void StepReference(void* const TemporaryBuffer);
    // Takes the next property of the chain, checking that it is of the expected kind.
    FProperty* NextCompiledInProperty(EPropertyGenFlags ExpectedKind);

    bool bError = false;
};
