/*
 * Assembles a script function in memory: variables are declared, the emitting methods append
 * opcodes and operands to Code, and Build turns the result into a UFunction. The emitting methods
 * can be chained even after an error, because the first fault is remembered and makes Build refuse
 * the script. Build describes the variables as property records, has ConstructFProperties make
 * them, links the function, copies in code and references, and returns it only if FScriptVerifier
 * accepts it. The order and nesting of expressions are not checked while writing.
 */
#include "Script.h"

#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "ObjectProperty.h"
#include "ReflectionCodeGen.h"
#include "ScriptVerifier.h"
#include "UObjectGlobals.h"

#include <string>
#include <vector>

namespace
{
// Every kind of variable is a multiple of the largest alignment, so a frame has no padding:
// MaxVariables of them end at most at MAX_int32 and no frame or parameter block size overflows.
constexpr std::size_t VariableAlignment = alignof(UObject*);
static_assert(alignof(FString) <= VariableAlignment && alignof(TArray<uint8>) <= VariableAlignment);
static_assert(sizeof(FString) % VariableAlignment == 0 && sizeof(TArray<uint8>) % VariableAlignment == 0);
// With the limit of 2147483647 / 16 = 134217727 variables, a frame of 16-byte variables ends at
// 2147483632, just below MAX_int32. A larger type would break that bound.
static_assert(sizeof(FString) <= FScriptBuilder::MaxVariableSize && sizeof(TArray<uint8>) <= FScriptBuilder::MaxVariableSize);
}

int32 FScriptBuilder::AddParameter(const TCHAR* Name, EPropertyGenFlags Kind, EPropertyFlags Flags, UClass* ObjectClass)
{
    return AddVariable(Name, Kind, Flags | CPF_Parm, ObjectClass);
}

int32 FScriptBuilder::AddLocal(const TCHAR* Name, EPropertyGenFlags Kind, UClass* ObjectClass)
{
    return AddVariable(Name, Kind, CPF_None, ObjectClass);
}

int32 FScriptBuilder::AddVariable(const TCHAR* Name, EPropertyGenFlags Kind, EPropertyFlags Flags, UClass* ObjectClass)
{
    if (Variables.Num() >= MaxVariables)
    {
        Refuse(FString::Printf(TEXT("variable %s is one more than the %s that the code can address"), FString(Name), FString::FromInt(MaxVariables)));
        // If the caller passes this -1 on to LocalVariable, WriteIndex refuses it too, but the
        // fault recorded here is the one reported.
        return -1;
    }
    return Variables.Add(FVariable{FString(Name), Kind, Flags, ObjectClass});
}

void FScriptBuilder::Refuse(const FString& InFault)
{
    // Keeps the first fault, since later ones may merely follow from it.
    if (Fault.IsEmpty())
    {
        Fault = InFault;
    }
}

FScriptBuilder& FScriptBuilder::Op(EExprToken Token)
{
    Code.Add(Token);
    return *this;
}

void FScriptBuilder::WriteU16(uint16 Value)
{
    // Low byte first: 0x1234 becomes 0x34, 0x12.
    Code.Add(static_cast<uint8>(Value));
    Code.Add(static_cast<uint8>(Value >> 8));
}

void FScriptBuilder::WriteU32(uint32 Value)
{
    // Low half first, so 0x12345678 becomes 0x78, 0x56, 0x34, 0x12.
    WriteU16(static_cast<uint16>(Value));
    WriteU16(static_cast<uint16>(Value >> 16));
}

bool FScriptBuilder::WriteIndex(int32 Index, int32 Limit, bool bWide, const TCHAR* What)
{
    // The caller has already written the opcode when an index is refused, so Code is incomplete
    // from then on; the recorded fault keeps Build from using it.
    if (Index < 0 || Index >= Limit)
    {
        Refuse(FString::Printf(TEXT("%s index %s is outside the 0 to %s that the code can address"), What, FString::FromInt(Index), FString::FromInt(Limit - 1)));
        return false;
    }
    if (bWide)
    {
        WriteU32(static_cast<uint32>(Index));
    }
    else
    {
        WriteU16(static_cast<uint16>(Index));
    }
    return true;
}

void FScriptBuilder::WriteReference(UObject* Object)
{
    // Stays at the list's length when the object is not listed yet, which is the index a new entry
    // will get: with three references, a new object is written as 3 and then appended.
    int32 Found = References.Num();
    for (int32 Index = 0; Index < References.Num(); ++Index)
    {
        if (References[Index] == Object)
        {
            Found = Index;
            break;
        }
    }
    // The index is checked before the list grows. With 65536 entries, a further object would need
    // index 65536, which a u16 cannot hold, so it is refused and not added.
    if (WriteIndex(Found, MaxObjectReferences, false, TEXT("object reference")) && Found == References.Num())
    {
        References.Add(Object);
    }
}

FScriptBuilder& FScriptBuilder::LocalVariable(int32 Index)
{
    Op(EX_LocalVariable);
    WriteIndex(Index, MaxVariables, true, TEXT("variable"));
    return *this;
}

FScriptBuilder& FScriptBuilder::StringConst(const FString& Text)
{
    // Passing the length keeps the terminator out of the constant.
    return StringConst(Text.GetCharArray().GetData(), Text.Len());
}

FScriptBuilder& FScriptBuilder::StringConst(const TCHAR* Units, int32 Count)
{
    if (Count < 0)
    {
        Refuse(FString::Printf(TEXT("text constant of %s code units"), FString::FromInt(Count)));
        return *this;
    }
    Op(EX_UnicodeStringConst);
    WriteU32(static_cast<uint32>(Count));
    for (int32 Index = 0; Index < Count; ++Index)
    {
        WriteU16(Units[Index]);
    }
    return *this;
}

FScriptBuilder& FScriptBuilder::Let() { return Op(EX_Let); }
FScriptBuilder& FScriptBuilder::Context() { return Op(EX_Context); }
FScriptBuilder& FScriptBuilder::Self() { return Op(EX_Self); }
FScriptBuilder& FScriptBuilder::NoObject() { return Op(EX_NoObject); }
FScriptBuilder& FScriptBuilder::Nothing() { return Op(EX_Nothing); }
FScriptBuilder& FScriptBuilder::EndFunctionParms() { return Op(EX_EndFunctionParms); }
FScriptBuilder& FScriptBuilder::Return() { return Op(EX_Return); }
FScriptBuilder& FScriptBuilder::EndOfScript() { return Op(EX_EndOfScript); }

FScriptBuilder& FScriptBuilder::Call(UFunction* Function)
{
    // A null function is still written, as EX_FinalFunction with a null entry in the reference
    // list.
    Op(Function && Function->IsStatic() ? EX_CallMath : EX_FinalFunction);
    WriteReference(Function);
    return *this;
}

FScriptBuilder& FScriptBuilder::NewObject(UClass* Class)
{
    Op(EX_NewObject);
    WriteReference(Class);
    return *this;
}

FScriptBuilder& FScriptBuilder::Raw(const TArray<uint8>& Bytes)
{
    // These bytes bypass the operand checks above, so they are judged only by the verification in
    // Build.
    Code.Append(Bytes);
    return *this;
}

UFunction* FScriptBuilder::Build(UObject* Outer, FName Name) const
{
    if (!Fault.IsEmpty())
    {
        UE_LOG(LogScript, Error, TEXT("Script %s: %s"), Name.ToString(), Fault);
        return nullptr;
    }
    bool bSawLocal = false;
    for (const FVariable& Variable : Variables)
    {
        const bool bParameter = (Variable.Flags & CPF_Parm) != 0;
        // Walks over the parameters, such as the one in FParameterBlock, stop at the first local,
        // so a parameter behind it would be missed.
        if (bParameter && bSawLocal)
        {
            UE_LOG(LogScript, Error, TEXT("Script %s: parameter %s is declared after a local variable"), Name.ToString(), Variable.Name);
            return nullptr;
        }
        bSawLocal = bSawLocal || !bParameter;
    }

    // The variables as property descriptions, an array's element right before it, made
    // into properties the same way as the descriptions of native functions.
    std::vector<std::string> Names;
    std::vector<UECodeGen_Private::FPropertyParams> Params;
    // The records keep c_str pointers into these strings. Without the reservation, growth could
    // move short strings that are stored inline and leave those pointers dangling.
    Names.reserve(Variables.Num());
    // An array variable takes two records, its element and itself, so twice the number of
    // variables is the upper bound.
    Params.reserve(static_cast<std::size_t>(Variables.Num()) * 2);
    for (const FVariable& Variable : Variables)
    {
        Names.push_back(Variable.Name.ToUtf8());
        const UECodeGen_Private::FPropertyParams Described{Names.back().c_str(), Variable.Flags, Variable.Kind, RF_Public | RF_Transient, 1, 0, nullptr, nullptr,
                                                           EArrayPropertyFlags::None};
        if (Variable.Kind == EPropertyGenFlags::Array)
        {
            Params.push_back({Names.back().c_str(), CPF_None, EPropertyGenFlags::Byte, RF_Public | RF_Transient, 1, 0, nullptr, nullptr, EArrayPropertyFlags::None});
        }
        Params.push_back(Described);
    }
    std::vector<const UECodeGen_Private::FPropertyParams*> ParamPointers;
    // Addresses are taken only once Params is complete, so no later insertion can move the
    // records.
    for (const UECodeGen_Private::FPropertyParams& Described : Params)
    {
        ParamPointers.push_back(&Described);
    }

    UFunction* Function = static_cast<UFunction*>(StaticConstructObject_Internal(UFunction::StaticClass(), Outer, Name, RF_Public | RF_Transient, UFunction::StaticClass()));
    if (!Function)
    {
        return nullptr;
    }
    UECodeGen_Private::ConstructFProperties(Function, ParamPointers.data(), static_cast<int32>(ParamPointers.size()));
    int32 Index = 0;
    bool bHasOutParms = false;
    for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next, ++Index)
    {
        if (FObjectProperty* ObjectProperty = CastField<FObjectProperty>(Property))
        {
            // ClassFunc is a plain function pointer without arguments and cannot carry a
            // variable's class, so it is set here. Index runs in step with the chain because an
            // array's element sits inside its array and not in the chain.
            ObjectProperty->SetPropertyClass(Variables[Index].ObjectClass);
        }
        // The return parameter does not count as an output parameter, even if it carries
        // CPF_OutParm.
        bHasOutParms = bHasOutParms || (Property->HasAnyPropertyFlags(CPF_OutParm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm));
    }
    Function->FunctionFlags = FUNC_Public | (bHasOutParms ? FUNC_HasOutParms : FUNC_None);
    Function->StaticLink();
    Function->Script = Code;
    Function->ScriptObjectReferences = References;
    // Comes last, when properties, layout, code and references are all in place.
    return FScriptVerifier::Verify(Function) ? Function : nullptr;
}
