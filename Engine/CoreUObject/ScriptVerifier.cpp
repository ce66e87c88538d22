/*
 * Checks a function's bytecode by walking it as the machine would, without executing it. FReader
 * descends recursively: its Read methods consume bytes at Pos and return what the expression
 * yields, which the enclosing expression compares with what it expects through Fits. The first
 * fault sets bFailed, after which ReadBytes delivers nothing, so the recursion unwinds without
 * further messages. ExpressionSize reuses the same walk silently to measure one expression. The
 * operand layouts read here must stay in step with the handlers that execute them.
 */
#include "ScriptVerifier.h"

#include "ArrayProperty.h"
#include "Class.h"
#include "CoreUObjectLog.h"
#include "Function.h"
#include "ObjectProperty.h"
#include "Script.h"

#include <cstring>

namespace
{
// What an expression yields, as far as the code alone tells.
struct FExprType
{
    // False for EX_Nothing, EX_Let and calls of functions without a return value; the other fields
    // then mean nothing.
    bool bHasValue = false;
    EPropertyGenFlags Kind = EPropertyGenFlags::Byte;
    // Object values: their class, when known.
    UClass* ObjectClass = nullptr;
    // Set by ReadVariable alone. ReadLet needs it, since a computed value of the right kind still
    // has no storage to assign to.
    bool bIsVariable = false;
};

// Serves both for what a variable or call yields and for what a parameter or return value expects,
// so the two sides of Fits are built alike.
FExprType ValueOf(const FProperty* Property)
{
    const FObjectProperty* ObjectProperty = CastField<FObjectProperty>(Property);
    return FExprType{true, Property->GetKind(), ObjectProperty ? ObjectProperty->GetPropertyClass() : nullptr, false};
}

// A null Class means the code does not tell the class; Fits then accepts it and the check is left
// to run time.
FExprType ObjectValue(UClass* Class)
{
    return FExprType{true, EPropertyGenFlags::Object, Class, false};
}

FString Hex(uint8 Value)
{
    const TCHAR Digits[] = TEXT("0123456789ABCDEF");
    // The high four bits pick the first digit and the low four the second: 79 is 4 * 16 + 15 and
    // gives 0x4F.
    const TCHAR Text[] = {TEXT('0'), TEXT('x'), Digits[Value >> 4], Digits[Value & 15], 0};
    return FString(Text);
}

class FReader
{
public:
    // Starts at any offset, but InPos must be the first byte of an expression or statement, as
    // nothing in the bytes marks where one begins.
    FReader(const UFunction* InFunction, int32 InPos, bool bInReport)
        : Function(InFunction), Code(InFunction->Script.GetData()), Pos(InPos), End(InFunction->Script.Num()), bReport(bInReport)
    {
    }

    bool VerifyStatements()
    {
        // The loop ends because each ReadExpression either consumes at least its opcode or sets
        // bFailed.
        while (!bFailed)
        {
            if (Pos >= End)
            {
                return Fail(TEXT("the code ends without EX_Return"));
            }
            if (Code[Pos] == EX_Return)
            {
                ++Pos;
                VerifyReturn();
                break;
            }
            // A statement is an expression whose value is dropped, so its type is ignored here.
            ReadExpression(0);
        }
        // Testing Pos + 1 against End first also guarantees that Code[Pos] lies inside the code.
        // Bytes after the terminator are refused just like a missing one.
        if (!bFailed && (Pos + 1 != End || Code[Pos] != EX_EndOfScript))
        {
            return Fail(TEXT("EX_Return and its value must be followed by EX_EndOfScript as the last byte"));
        }
        return !bFailed;
    }

    FExprType ReadExpression(int32 Depth)
    {
        // The limit bounds native recursion here and, for verified code, in the handlers. Depth
        // 256 still passes and 257 is refused.
        if (Depth > FScriptVerifier::MaxDepth)
        {
            Fail(TEXT("expressions are nested too deeply"));
            return {};
        }
        // Kept so that an unknown opcode is reported at its own offset rather than at the byte
        // after it.
        const int32 Start = Pos;
        uint8 Token = 0;
        if (!ReadBytes(&Token, 1))
        {
            return {};
        }
        switch (Token)
        {
        case EX_LocalVariable:
            return ReadVariable();
        case EX_Nothing:
            return {};
        case EX_Let:
            return ReadLet(Depth);
        case EX_Self:
            // The function alone does not settle which class its object will have, so the class
            // stays unknown.
            return ObjectValue(nullptr);
        case EX_NoObject:
            return ObjectValue(nullptr);
        case EX_Context:
            return ReadContext(Depth);
        case EX_FinalFunction:
            return ReadCall(Depth, false, nullptr);
        case EX_CallMath:
            return ReadCall(Depth, true, nullptr);
        case EX_UnicodeStringConst:
            return ReadStringConst();
        case EX_NewObject:
            return ReadNewObject();
        // Also catches EX_Return, EX_EndFunctionParms and EX_EndOfScript inside an expression:
        // they are valid bytes only where the surrounding reader looks for them.
        default:
            Pos = Start;
            Fail(FString::Printf(TEXT("opcode %s cannot stand here"), Hex(Token)));
            return {};
        }
    }

    int32 GetPos() const { return Pos; }

private:
    // Logs just the first fault, as later ones would merely follow from it, and returns false so
    // that bool methods can return its result directly.
    bool Fail(const FString& Fault)
    {
        if (!bFailed && bReport)
        {
            UE_LOG(LogScript, Error, TEXT("Script %s refused at offset %s: %s"), Function->GetPathName(), FString::FromInt(Pos), Fault);
        }
        bFailed = true;
        return false;
    }

    bool ReadBytes(void* Out, int32 Count)
    {
        // This check lets callers go on after a fault without testing for it at every step:
        // nothing more is read and Pos stays put.
        if (bFailed)
        {
            return false;
        }
        // Pos never exceeds End, so the difference cannot be negative, whereas Pos + Count might
        // overflow.
        if (End - Pos < Count)
        {
            return Fail(TEXT("the code is truncated"));
        }
        std::memcpy(Out, Code + Pos, static_cast<std::size_t>(Count));
        Pos += Count;
        return true;
    }

    bool ReadU16(uint16& Out)
    {
        uint8 Bytes[2];
        if (!ReadBytes(Bytes, 2))
        {
            return false;
        }
        Out = static_cast<uint16>(Bytes[0] | (Bytes[1] << 8));
        return true;
    }

    bool ReadU32(uint32& Out)
    {
        uint8 Bytes[4];
        if (!ReadBytes(Bytes, 4))
        {
            return false;
        }
        // Each byte is widened to uint32 before shifting, because a byte of 128 or more shifted by
        // 24 as a signed int would not fit.
        Out = static_cast<uint32>(Bytes[0]) | (static_cast<uint32>(Bytes[1]) << 8) | (static_cast<uint32>(Bytes[2]) << 16) | (static_cast<uint32>(Bytes[3]) << 24);
        return true;
    }

    UObject* ReadReference()
    {
        uint16 Index = 0;
        if (!ReadU16(Index))
        {
            return nullptr;
        }
        // A null entry is refused along with an index past the end, so a non-null return means
        // success.
        if (Index >= Function->ScriptObjectReferences.Num() || !Function->ScriptObjectReferences[Index])
        {
            Fail(FString::Printf(TEXT("object reference %s does not exist"), FString::FromInt(Index)));
            return nullptr;
        }
        return Function->ScriptObjectReferences[Index];
    }

    FExprType ReadVariable()
    {
        uint32 Index = 0;
        if (!ReadU32(Index))
        {
            return {};
        }
        // Tested before the cast, which would turn larger values negative.
        const FProperty* Property = Index <= static_cast<uint32>(MAX_int32) ? Function->GetPropertyAt(static_cast<int32>(Index)) : nullptr;
        if (!Property)
        {
            Fail(FString::Printf(TEXT("variable %s does not exist"), FString::FromInt64(Index)));
            return {};
        }
        FExprType Type = ValueOf(Property);
        Type.bIsVariable = true;
        return Type;
    }

    FExprType ReadLet(int32 Depth)
    {
        const FExprType Variable = ReadExpression(Depth + 1);
        // The variable's type is checked after reading it, but the value is read in either case;
        // after a fault that second read returns at once.
        if (!bFailed && !Variable.bIsVariable)
        {
            Fail(TEXT("EX_Let must assign to a variable"));
        }
        const FExprType Value = ReadExpression(Depth + 1);
        if (!bFailed && !Fits(Value, Variable))
        {
            Fail(TEXT("EX_Let assigns a value of another kind than the variable's"));
        }
        return {};
    }

    FExprType ReadContext(int32 Depth)
    {
        const FExprType Object = ReadExpression(Depth + 1);
        if (!bFailed && (!Object.bHasValue || Object.Kind != EPropertyGenFlags::Object))
        {
            Fail(TEXT("EX_Context needs an object expression"));
        }
        uint8 Token = 0;
        if (!ReadBytes(&Token, 1))
        {
            return {};
        }
        // Just EX_FinalFunction may follow, as it is the one handler that uses the context it is
        // given as the object to call on.
        if (Token != EX_FinalFunction)
        {
            // Steps back so that the reported offset is that of the offending opcode.
            --Pos;
            Fail(TEXT("EX_Context must be followed by a member function call"));
            return {};
        }
        // The call keeps the depth of its EX_Context, since its opcode was read here and not
        // through ReadExpression.
        return ReadCall(Depth, false, Object.ObjectClass);
    }

    FExprType ReadCall(int32 Depth, bool bStatic, UClass* ContextClass)
    {
        UFunction* Callee = Cast<UFunction>(ReadReference());
        // Tested before Callee, so that a missing reference keeps its own message; a null Callee
        // without a fault means the object is not a function.
        if (bFailed)
        {
            return {};
        }
        if (!Callee)
        {
            Fail(TEXT("a call must refer to a function"));
            return {};
        }
        if (!Callee->IsNative())
        {
            Fail(FString::Printf(TEXT("%s is not a native function; only native functions can be called"), Callee->GetPathName()));
            return {};
        }
        if (!Callee->GetOwnerClass())
        {
            Fail(FString::Printf(TEXT("%s belongs to no class; only functions of a class can be called"), Callee->GetPathName()));
            return {};
        }
        if (!Callee->GetNativeFunc())
        {
            Fail(FString::Printf(TEXT("%s is bound to no native entry point"), Callee->GetPathName()));
            return {};
        }
        // bStatic comes from the opcode: EX_CallMath is for static functions and EX_FinalFunction
        // for members, and CallNative chooses the object to call on by the same flag.
        if (Callee->IsStatic() != bStatic)
        {
            Fail(FString::Printf(bStatic ? TEXT("%s is a member function, called as a static one") : TEXT("%s is a static function, called as a member one"),
                                 Callee->GetPathName()));
            return {};
        }
        // ContextClass is null for a call outside EX_Context or on an object of unknown class;
        // CallNative then checks the real object.
        if (ContextClass && !ContextClass->IsChildOf(Callee->GetOwnerClass()))
        {
            Fail(FString::Printf(TEXT("%s is called on an object of class %s"), Callee->GetPathName(), ContextClass->GetName()));
            return {};
        }
        // Parameters come first in the property chain, so the first property without CPF_Parm ends
        // the list.
        for (const FProperty* Param = Callee->ChildProperties; Param && Param->HasAnyPropertyFlags(CPF_Parm) && !bFailed; Param = Param->Next)
        {
            // The return value is a parameter property too, but the caller passes no argument for
            // it.
            if (Param->HasAnyPropertyFlags(CPF_ReturnParm))
            {
                continue;
            }
            // Looks ahead without consuming, so that a short argument list gets a message naming
            // the parameter instead of a complaint about an opcode.
            if (Pos < End && Code[Pos] == EX_EndFunctionParms)
            {
                Fail(FString::Printf(TEXT("the call of %s lacks its argument %s"), Callee->GetPathName(), Param->GetName()));
                return {};
            }
            const FExprType Argument = ReadExpression(Depth + 1);
            if (!bFailed && !Fits(Argument, ValueOf(Param)))
            {
                Fail(FString::Printf(TEXT("argument %s of %s must be a %s"), Param->GetName(), Callee->GetPathName(), Param->GetKindName()));
            }
        }
        uint8 Token = 0;
        // With a matching count the next byte is the end token. For two parameters and three
        // arguments it is the third argument's opcode, which is refused here.
        if (ReadBytes(&Token, 1) && Token != EX_EndFunctionParms)
        {
            --Pos;
            Fail(FString::Printf(TEXT("the call of %s has more arguments than parameters"), Callee->GetPathName()));
        }
        const FProperty* Return = Callee->GetReturnProperty();
        return Return ? ValueOf(Return) : FExprType{};
    }

    FExprType ReadStringConst()
    {
        uint32 Count = 0;
        if (!ReadU32(Count))
        {
            return {};
        }
        // Halving the bytes left keeps the test free of overflow: a Count of 0x80000001 doubled in
        // 32 bits would wrap to 2 and pass. It also makes the cast below fit in int32.
        if (Count > static_cast<uint32>(End - Pos) / 2)
        {
            Fail(TEXT("the code is truncated inside a text constant"));
            return {};
        }
        Pos += static_cast<int32>(Count) * 2;
        return FExprType{true, EPropertyGenFlags::Str, nullptr, false};
    }

    FExprType ReadNewObject()
    {
        // The cast gives null for an object that is not a class, which the test below refuses
        // together with abstract classes.
        UClass* Class = Cast<UClass>(ReadReference());
        if (bFailed)
        {
            return {};
        }
        if (!Class || Class->HasAnyClassFlags(CLASS_Abstract))
        {
            Fail(TEXT("EX_NewObject must refer to a class that is not abstract"));
            return {};
        }
        return ObjectValue(Class);
    }

    void VerifyReturn()
    {
        const FExprType Value = ReadExpression(0);
        const FProperty* Return = Function->GetReturnProperty();
        // A function without a return value still has an expression after EX_Return, and it must
        // be one that yields nothing, such as EX_Nothing.
        if (!bFailed && (Return ? !Fits(Value, ValueOf(Return)) : Value.bHasValue))
        {
            Fail(TEXT("EX_Return's value does not match the function's return value"));
        }
    }

    static bool Fits(const FExprType& Value, const FExprType& Expected)
    {
        if (!Value.bHasValue || Value.Kind != Expected.Kind)
        {
            return false;
        }
        // Classes are compared only when both are known. A value of a derived class fits a base
        // class, not the reverse.
        return Value.Kind != EPropertyGenFlags::Object || !Value.ObjectClass || !Expected.ObjectClass || Value.ObjectClass->IsChildOf(Expected.ObjectClass);
    }

    const UFunction* Function;
    const uint8* Code;
    // Offset of the next byte to read, and the offset that Fail reports.
    int32 Pos;
    int32 End;
    bool bReport;
    bool bFailed = false;
};
}

bool FScriptVerifier::Verify(const UFunction* Function)
{
    FReader Reader(Function, 0, true);
    return Reader.VerifyStatements();
}

int32 FScriptVerifier::ExpressionSize(const UFunction* Function, int32 Offset)
{
    FReader Reader(Function, Offset, false);
    // Depth restarts at 0, so a call nested deep in verified code cannot hit the limit while being
    // measured. The size includes the opcode.
    Reader.ReadExpression(0);
    return Reader.GetPos() - Offset;
}
