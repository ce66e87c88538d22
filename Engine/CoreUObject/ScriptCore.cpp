/*
 * Runs the bytecode of script functions. RunScriptFunction verifies the code, builds the locals
 * and a frame over them, and RunScript then steps through the statements. Each step picks the
 * opcode's handler from GNatives, and handlers step again for their subexpressions, so native
 * recursion follows the nesting of the code. They share the frame: its code pointer, the address
 * of the variable read last, and an error flag that stops further steps. CallNative hands that
 * same frame to the callee, which pulls its own arguments from it.
 */
#include "ScriptCore.h"

#include "Class.h"
#include "Function.h"
#include "Memory.h"
#include "Object.h"
#include "Package.h"
#include "Script.h"
#include "ScriptVerifier.h"
#include "Stack.h"
#include "UObjectGlobals.h"

#include <unordered_map>
#include <utility>

namespace
{
// An unsigned integer stored little-endian at Bytes, whatever their alignment.
template <typename T>
T ReadLittleEndian(const uint8* Bytes)
{
    // Byte Index lands at bit 8 * Index, so the bytes 34 12 read as a uint16 give 0x1234 on a host
    // of either byte order.
    T Value = 0;
    for (std::size_t Index = 0; Index < sizeof(T); ++Index)
    {
        Value = static_cast<T>(Value | (static_cast<T>(Bytes[Index]) << (8 * Index)));
    }
    return Value;
}

template <typename T>
T ReadOperand(FFrame& Stack)
{
    // Compares the bytes left rather than Code + sizeof(T) with the end, so no pointer past the
    // code is ever formed. On failure Code stays where it was and the caller gets zero, which it
    // can tell from a real zero only by HasError.
    if (Stack.CodeEnd - Stack.Code < static_cast<std::ptrdiff_t>(sizeof(T)))
    {
        Stack.Error(TEXT("the code is truncated"));
        return T{};
    }
    const T Value = ReadLittleEndian<T>(Stack.Code);
    Stack.Code += sizeof(T);
    return Value;
}

template <typename T>
T* ReadReference(FFrame& Stack)
{
    const uint16 Index = ReadOperand<uint16>(Stack);
    const TArray<UObject*>& References = Stack.Node->ScriptObjectReferences;
    // Cast turns a reference of another class into null, so a wrong index and a wrong type end in
    // the same error.
    T* Object = References.IsValidIndex(Index) ? Cast<T>(References[Index]) : nullptr;
    if (!Object && !Stack.HasError())
    {
        Stack.Error(TEXT("an object reference of the code is invalid"));
    }
    return Object;
}

void execLocalVariable(FFrame& Stack, UObject*, void* const Result)
{
    const uint32 Wide = ReadOperand<uint32>(Stack);
    // An index above MAX_int32 would turn into an arbitrary negative number when cast; -1 stands
    // for all of them.
    const int32 Index = Wide <= static_cast<uint32>(MAX_int32) ? static_cast<int32>(Wide) : -1;
    FProperty* Property = Stack.Node->GetPropertyAt(Index);
    if (!Property)
    {
        Stack.Error(TEXT("a variable of the code does not exist"));
        return;
    }
    // An output parameter is read and written in the caller's storage, so assignments reach the
    // caller at once. A null entry means the variable lives in Locals.
    uint8* Address = Stack.OutParmAddresses.IsValidIndex(Index) ? Stack.OutParmAddresses[Index] : nullptr;
    Stack.MostRecentPropertyContainer = Address ? nullptr : Stack.Locals;
    // The address is recorded even when Result is null: execLet and by-reference arguments step a
    // variable just to learn where it is.
    Stack.MostRecentPropertyAddress = Address ? Address : Property->ContainerPtrToValuePtr<uint8>(Stack.Locals);
    Stack.MostRecentProperty = Property;
    if (Result)
    {
        Property->CopyCompleteValue(Result, Stack.MostRecentPropertyAddress);
    }
}

void execNothing(FFrame&, UObject*, void* const)
{
}

void execLet(FFrame& Stack, UObject*, void* const)
{
    // Cleared first so that an address left by an earlier expression cannot pass for the
    // destination if this step records none.
    Stack.MostRecentPropertyAddress = nullptr;
    Stack.Step(Stack.Object, nullptr);
    // Saved before the value is evaluated, because that second step overwrites or clears the
    // frame's recorded address.
    uint8* const Destination = Stack.MostRecentPropertyAddress;
    if (!Destination)
    {
        Stack.Error(TEXT("EX_Let has no variable to assign to"));
        return;
    }
    // The value is written straight into the variable, with no temporary between. This relies on
    // the verifier having matched the two kinds.
    Stack.Step(Stack.Object, Destination);
}

void execSelf(FFrame& Stack, UObject*, void* const Result)
{
    if (Result)
    {
        *static_cast<UObject**>(Result) = Stack.Object;
    }
}

void execNoObject(FFrame&, UObject*, void* const Result)
{
    if (Result)
    {
        *static_cast<UObject**>(Result) = nullptr;
    }
}

void execContext(FFrame& Stack, UObject*, void* const Result)
{
    UObject* NewContext = nullptr;
    // The object expression is evaluated against the frame's own object. NewContext reaches just
    // the one expression that follows; arguments inside that call are stepped with Stack.Object
    // again.
    Stack.Step(Stack.Object, &NewContext);
    if (!Stack.HasError())
    {
        Stack.Step(NewContext, Result);
    }
}

// One call expression: the callee reads its arguments from this very frame.
void CallNative(FFrame& Stack, UObject* Context, void* const Result, bool bStatic)
{
    // Step has already moved past the opcode, so the call expression begins one byte back.
    const uint8* const CallStart = Stack.Code - 1;
    UFunction* Function = ReadReference<UFunction>(Stack);
    if (!Function)
    {
        return;
    }
    // Measured before Invoke, which moves Stack.Code. A call without arguments takes 1 byte of
    // opcode, 2 of reference and 1 of EX_EndFunctionParms, so one at offset 10 must leave Code at
    // 14.
    const uint8* const CallEnd = CallStart + FScriptVerifier::ExpressionSize(Stack.Node, static_cast<int32>(CallStart - Stack.Node->Script.GetData()));
    UClass* Owner = Function->GetOwnerClass();
    if (!Owner)
    {
        Stack.Error(FString::Printf(TEXT("%s belongs to no class"), Function->GetPathName()));
        return;
    }
    // A static function has no object of its own and runs on the default object of its class.
    UObject* CallContext = bStatic ? Owner->GetDefaultObject() : Context;
    // The verifier knows the class of some object expressions only; for EX_Self, EX_NoObject or a
    // null held in a variable, this check decides. Without it the entry point's static_cast of
    // Context could reach an object of the wrong class.
    if (!bStatic && (!CallContext || !CallContext->IsA(Owner)))
    {
        Stack.Error(FString::Printf(CallContext ? TEXT("%s called on an object that is not a %s") : TEXT("%s called on no object (%s expected)"),
                                    Function->GetName(), Owner->GetName()));
        return;
    }
    Function->Invoke(CallContext, Stack, Result);
    // An entry point that unpacks too few or too many parameters would leave Code inside or beyond
    // the call, and the next step would take operand bytes for an opcode.
    if (!Stack.HasError() && Stack.Code != CallEnd)
    {
        Stack.Error(FString::Printf(TEXT("the entry point of %s did not take exactly its arguments"), Function->GetName()));
    }
}

void execFinalFunction(FFrame& Stack, UObject* Context, void* const Result)
{
    CallNative(Stack, Context, Result, false);
}

void execCallMath(FFrame& Stack, UObject* Context, void* const Result)
{
    CallNative(Stack, Context, Result, true);
}

void execUnicodeStringConst(FFrame& Stack, UObject*, void* const Result)
{
    const uint32 Count = ReadOperand<uint32>(Stack);
    // Dividing the bytes left avoids the overflow that doubling Count could cause: with 7 bytes
    // left at most 3 units fit, so a Count of 4 is refused.
    if (Stack.HasError() || Count > static_cast<uint32>(Stack.CodeEnd - Stack.Code) / 2)
    {
        Stack.Error(TEXT("the code is truncated inside a text constant"));
        return;
    }
    if (Result)
    {
        // Read unit by unit straight into the text's storage: the code need not be aligned for TCHAR.
        FString Text;
        // An empty text keeps its array empty, without even a terminator.
        if (Count > 0)
        {
            TArray<TCHAR>& Units = Text.GetCharArray();
            // One element more than Count, for the terminator: a Count of 2 makes 3 elements, with
            // the zero at index 2.
            Units.AddUninitialized(static_cast<int32>(Count) + 1);
            for (uint32 Index = 0; Index < Count; ++Index)
            {
                Units[static_cast<int32>(Index)] = static_cast<TCHAR>(ReadLittleEndian<uint16>(Stack.Code + Index * 2));
            }
            Units[static_cast<int32>(Count)] = 0;
        }
        *static_cast<FString*>(Result) = std::move(Text);
    }
    Stack.Code += Count * sizeof(TCHAR);
}

void execNewObject(FFrame& Stack, UObject*, void* const Result)
{
    UClass* Class = ReadReference<UClass>(Stack);
    UObject* Object = Class ? StaticConstructObject_Internal(Class, GetTransientPackage(), NAME_None, RF_NoFlags, Class) : nullptr;
    if (!Object)
    {
        // When the reference itself was bad, ReadReference has already reported it and this
        // message is dropped, since a frame logs its first error only.
        Stack.Error(TEXT("EX_NewObject could not make its object"));
        return;
    }
    if (Result)
    {
        *static_cast<UObject**>(Result) = Object;
    }
}

void execBadToken(FFrame& Stack, UObject*, void* const)
{
    Stack.Error(TEXT("the code holds an opcode that cannot stand here"));
}

struct FHandlerRow
{
    EExprToken Token;
    FExprHandler Handler;
};

// An opcode without a row here keeps execBadToken. EX_Return is left out because RunScript handles
// it, so it fails anywhere inside an expression. A new opcode needs a row here and a case in
// FReader::ReadExpression, or the verifier refuses it.
constexpr FHandlerRow HandlerRows[] = {
    {EX_LocalVariable, &execLocalVariable}, {EX_Nothing, &execNothing},       {EX_Let, &execLet},
    {EX_Self, &execSelf},                   {EX_NoObject, &execNoObject},     {EX_Context, &execContext},
    {EX_FinalFunction, &execFinalFunction}, {EX_CallMath, &execCallMath},     {EX_UnicodeStringConst, &execUnicodeStringConst},
    {EX_NewObject, &execNewObject},
};

constexpr std::array<FExprHandler, 256> MakeHandlerTable()
{
    std::array<FExprHandler, 256> Table{};
    for (FExprHandler& Handler : Table)
    {
        Handler = &execBadToken;
    }
    for (const FHandlerRow& Row : HandlerRows)
    {
        Table[Row.Token] = Row.Handler;
    }
    return Table;
}

// Runs the statements of verified code up to EX_Return, whose value goes to ReturnValue.
void RunScript(FFrame& Stack, void* ReturnValue)
{
    while (!Stack.HasError())
    {
        if (Stack.Code >= Stack.CodeEnd)
        {
            Stack.Error(TEXT("the code ends without EX_Return"));
            return;
        }
        // Tested before stepping, since GNatives has no handler for EX_Return.
        if (*Stack.Code == EX_Return)
        {
            ++Stack.Code;
            Stack.Step(Stack.Object, ReturnValue);
            return;
        }
        Stack.Step(Stack.Object, nullptr);
    }
}
}

// The extern declaration in the header gives this constant external linkage; a constexpr variable
// without one would be private to this source.
constexpr std::array<FExprHandler, 256> GNatives = MakeHandlerTable();

bool RunScriptFunction(UObject* Object, UFunction* Function, void* Parms, FOutParmRec* OutParms, void* ReturnValue)
{
    // Comes before any allocation, so a refusal has nothing to release.
    if (!FScriptVerifier::Verify(Function))
    {
        return false;
    }
    uint8* Locals = static_cast<uint8*>(FMemory::Malloc(static_cast<std::size_t>(Function->GetPropertiesSize())));
    for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
    {
        void* Value = Property->ContainerPtrToValuePtr(Locals);
        // The block is raw memory, so each property is constructed before it is copied into.
        // Output parameters get a value here too, because the loop at the end destroys every
        // property.
        Property->InitializeValue(Value);
        if (Property->HasAnyPropertyFlags(CPF_Parm) && !Property->HasAnyPropertyFlags(CPF_OutParm))
        {
            // Parms is laid out like Locals: the same property offset serves both blocks.
            Property->CopyCompleteValue(Value, Property->ContainerPtrToValuePtr(Parms));
        }
    }
    FFrame Stack(Object, Function, Locals);
    Stack.Code = Function->Script.GetData();
    Stack.CodeEnd = Stack.Code + Function->Script.Num();
    Stack.OutParms = OutParms;
    std::unordered_map<const FProperty*, uint8*> CallerStorage;
    for (const FOutParmRec* Out = OutParms; Out; Out = Out->NextOutParm)
    {
        // For a property listed twice emplace keeps the first record, the same one
        // FindOutParmAddress would return.
        CallerStorage.emplace(Out->Property, Out->PropAddr);
    }
    for (const FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
    {
        const auto Found = Property->HasAnyPropertyFlags(CPF_OutParm) ? CallerStorage.find(Property) : CallerStorage.end();
        // Adds an entry for every property, null included, so that positions match variable
        // indices. If only the second of three is an output parameter, the array is null, its
        // address, null.
        Stack.OutParmAddresses.Add(Found != CallerStorage.end() ? Found->second : nullptr);
    }
    RunScript(Stack, ReturnValue);
    // Reached after a script error as well, so the locals are destroyed and freed on both
    // outcomes.
    for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
    {
        Property->DestroyValue(Property->ContainerPtrToValuePtr(Locals));
    }
    FMemory::Free(Locals);
    return !Stack.HasError();
}
