#pragma once

#include "Array.h"
#include "NameTypes.h"
#include "ObjectMacros.h"

class FProperty;
class UClass;
class UFunction;
class UObject;

// A script function is a UFunction without FUNC_Native: its Script holds code in the
// instruction set below, its properties are its parameters (CPF_Parm, in order) followed
// by its local variables, and its ScriptObjectReferences list the functions and classes
// the code names by index. It runs with UObject::ProcessEvent(Function, Parms) on a
// context object ("self"); an output parameter is the caller's own storage in Parms.
//
// Encoding: one opcode byte, then its operands; integers are little-endian. An
// expression is one opcode with its operands and sub-expressions. The code of a function
// is a run of statements (any expression), then EX_Return with its value expression
// (EX_Nothing when there is none), then EX_EndOfScript as its last byte. The engine
// verifies the whole code before running it.
enum EExprToken : uint8
{
    // u32 variable index in the running function's property list. Yields the variable
    // itself: its address is recorded as the most recent property address; an output
    // parameter is the caller's storage.
    EX_LocalVariable = 0x00,
    // value expression; ends the function, the value going to its return parameter.
    EX_Return = 0x04,
    // No value.
    EX_Nothing = 0x0B,
    // variable expression, value expression: evaluates the value into the variable.
    EX_Let = 0x0F,
    // Ends the argument list of a call.
    EX_EndFunctionParms = 0x16,
    // The object the script runs on.
    EX_Self = 0x17,
    // object expression, call expression: makes the call on that object.
    EX_Context = 0x19,
    // u16 reference index of a member function, one expression per parameter except the
    // return value, EX_EndFunctionParms. Called on self unless inside EX_Context.
    EX_FinalFunction = 0x1C,
    // The null object reference.
    EX_NoObject = 0x2A,
    // u32 count, then count UTF-16 code units: any unit, NUL and lone surrogates included.
    EX_UnicodeStringConst = 0x34,
    // Last byte of every script.
    EX_EndOfScript = 0x53,
    // As EX_FinalFunction, for a static function; runs on the class's default object.
    EX_CallMath = 0x68,
    // u16 reference index of a class: a new object of it in the transient package.
    EX_NewObject = 0x70,
};

// Writes a script function: declares its variables, emits code, then builds it.
// Expressions are written prefix first: Let(); LocalVariable(I); StringConst(...).
class FScriptBuilder
{
public:
    // The largest variable: a text or a byte array (an object reference takes less).
    static constexpr int32 MaxVariableSize = 16;
    // Variables of any kinds whose frame, laid out with the engine's int32 offsets and
    // sizes, still fits; far fewer than the u32 operand could name.
    static constexpr int32 MaxVariables = MAX_int32 / MaxVariableSize;
    // What the u16 reference operands can address.
    static constexpr int32 MaxObjectReferences = 0x10000;

    // Declares a parameter (CPF_Parm plus Flags, e.g. CPF_OutParm) or a local variable
    // and returns its index for LocalVariable. Parameters must come before locals. An
    // Array variable holds bytes; ObjectClass is the class of an Object variable.
    // Past MaxVariables, and for any operand the code cannot hold, nothing is written,
    // -1 is returned for a variable, and Build refuses the script.
    int32 AddParameter(const TCHAR* Name, EPropertyGenFlags Kind, EPropertyFlags Flags = CPF_None, UClass* ObjectClass = nullptr);
    int32 AddLocal(const TCHAR* Name, EPropertyGenFlags Kind, UClass* ObjectClass = nullptr);

    FScriptBuilder& LocalVariable(int32 Index);
    FScriptBuilder& StringConst(const FString& Text);
    FScriptBuilder& StringConst(const TCHAR* Units, int32 Count);
    FScriptBuilder& Let();
    FScriptBuilder& Context();
    FScriptBuilder& Self();
    FScriptBuilder& NoObject();
    FScriptBuilder& Nothing();
    // EX_CallMath for a static function, EX_FinalFunction otherwise; the arguments and
    // EndFunctionParms follow.
    FScriptBuilder& Call(UFunction* Function);
    FScriptBuilder& EndFunctionParms();
    FScriptBuilder& NewObject(UClass* Class);
    FScriptBuilder& Return();
    FScriptBuilder& EndOfScript();
    // Emits bytes as they are, e.g. to hand the engine code it must refuse.
    FScriptBuilder& Raw(const TArray<uint8>& Bytes);

    int32 GetNumVariables() const { return Variables.Num(); }
    const TArray<uint8>& GetCode() const { return Code; }
    const TArray<UObject*>& GetObjectReferences() const { return References; }

    // Makes the script function in Outer (an engine error and nullptr when the code does
    // not verify). The function is an ordinary object: keep it reachable (root it or
    // refer to it from a rooted object) for as long as it is used.
    UFunction* Build(UObject* Outer, FName Name) const;

private:
    struct FVariable
    {
        FString Name;
        EPropertyGenFlags Kind;
        EPropertyFlags Flags;
        UClass* ObjectClass;
    };

    int32 AddVariable(const TCHAR* Name, EPropertyGenFlags Kind, EPropertyFlags Flags, UClass* ObjectClass);
    FScriptBuilder& Op(EExprToken Token);
    void WriteU16(uint16 Value);
    void WriteU32(uint32 Value);
    // Writes the index as a u16 or a u32 operand, or refuses it when it is not below Limit.
    bool WriteIndex(int32 Index, int32 Limit, bool bWide, const TCHAR* What);
    void WriteReference(UObject* Object);
    void Refuse(const FString& Fault);

    TArray<FVariable> Variables;
    TArray<uint8> Code;
    TArray<UObject*> References;
    // The first operand that could not be written; Build refuses the script then.
    FString Fault;
};
