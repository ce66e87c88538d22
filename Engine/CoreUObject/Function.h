#pragma once

#include "Struct.h"

class FFrame;
class FProperty;
class UClass;

// A reflected function: its flags and parameters, and either the script entry point it
// is bound to (FUNC_Native) or its script code.
class UFunction : public UStruct
{
    DECLARE_CLASS_BODY(UFunction, UStruct)

public:
    explicit UFunction(const FObjectInitializer& ObjectInitializer, UFunction* InSuperFunction = nullptr, EFunctionFlags InFunctionFlags = FUNC_None, int32 InParmsSize = 0);

    UClass* GetOwnerClass() const;
    bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != 0; }
    bool HasAllFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) == Flags; }
    bool IsStatic() const { return HasAnyFunctionFlags(FUNC_Static); }
    bool IsNative() const { return HasAnyFunctionFlags(FUNC_Native); }

    // Number of parameters (top-level properties with CPF_Parm), return value included.
    int32 GetNumParms() const { return NumParms; }
    // Size of the parameter block, as laid out by Link.
    int32 GetParmsSize() const { return ParmsSize; }
    // The parameter with CPF_ReturnParm, or nullptr.
    FProperty* GetReturnProperty() const;
    // The parameter of that name, or nullptr.
    FProperty* FindParameter(FName Name) const;

    // For a native function: binds Func to the owner class's native entry of an equal
    // name (an engine error when there is none).
    void Bind();
    // Lays out the properties and counts the parameters.
    void StaticLink();

    FNativeFuncPtr GetNativeFunc() const { return Func; }
    void SetNativeFunc(FNativeFuncPtr InFunc) { Func = InFunc; }
    // Runs the entry point on Context with the frame that holds the arguments; a null
    // Result gets a slot of the entry point's own, released afterwards. Fails the frame
    // when the function is bound to no entry point.
    void Invoke(UObject* Context, FFrame& Stack, void* const Result);

    EFunctionFlags FunctionFlags;

private:
    FNativeFuncPtr Func = nullptr;
    int32 NumParms = 0;
    int32 ParmsSize = 0;
};

UClass* Z_Construct_UClass_UFunction();
