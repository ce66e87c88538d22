/*
 * Tests the script system from the bytes that FScriptBuilder writes, through the verifier, to
 * execution by ProcessEvent. Tests build a function in the transient package, then either run it
 * and read its parameters back or expect a null result and a matching error in an FLogCapture.
 * Some alter the code or the references of a finished function, to show that verification happens
 * again when it runs. Native callees are made from descriptions without a registered entry point,
 * and a test that needs one bound sets it by hand; a shared counter shows whether that entry ran.
 * The fixture collects garbage after each test, so the functions and probes made in one do not
 * reach the next.
 */
#include "Class.h"
#include "Function.h"
#include "LogCapture.h"
#include "Package.h"
#include "ParameterBlock.h"
#include "Property.h"
#include "ReflectionCodeGen.h"
#include "Script.h"
#include "ScriptVerifier.h"
#include "Stack.h"
#include "TestProbe.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A copy in a standard vector, which the test framework can compare and print byte by byte.
std::vector<uint8> Bytes(const FScriptBuilder& Builder)
{
    return std::vector<uint8>(Builder.GetCode().begin(), Builder.GetCode().end());
}

// Stands in for an entry point where one must never be reached.
int32 GProbeEntryRuns = 0;
// Counts its runs, so that a counter still at zero shows that the refusals came before any entry
// was reached.
DEFINE_FUNCTION(execProbeEntry)
{
    ++GProbeEntryRuns;
    Stack.Finish();
}

// The description takes its outer as a function to call, not as an object, hence these two
// wrappers. The choice decides the case: the package gives a function of no class, the probe class
// gives one that belongs to a class.
UObject* TransientOuter() { return GetTransientPackage(); }
UObject* ProbeClassOuter() { return UTestProbe::StaticClass(); }

// A native function without parameters, built from a description the way a module's are
// (and bound, when its outer is a class, to the entry registered under its name).
UFunction* MakeNativeFunction(UObject* (*Outer)(), const char* Name, EFunctionFlags ExtraFlags)
{
    // ExtraFlags is where callers add FUNC_Static; with FUNC_None the result is a member function.
    // The name has no registered entry point unless a module supplies one, so tests that need a
    // bound function call SetNativeFunc afterwards.
    const UECodeGen_Private::FFunctionParams Params{Outer, nullptr, Name, nullptr, 0, 0, RF_Public | RF_Transient | RF_MarkAsNative,
                                                    FUNC_Native | FUNC_Final | FUNC_Public | ExtraFlags, 0, 0};
    UFunction* Function = nullptr;
    UECodeGen_Private::ConstructUFunction(Function, Params);
    return Function;
}

// A script whose one statement calls Callee, on self unless it is static.
UFunction* BuildCallOf(UFunction* Callee)
{
    // The result is null if the verifier refuses the callee, and the tests below use that as their
    // answer. The callee is the one object the code refers to, so it has reference index 0.
    FScriptBuilder Builder;
    Builder.Call(Callee).EndFunctionParms();
    Builder.Return().Nothing().EndOfScript();
    return Builder.Build(GetTransientPackage(), NAME_None);
}

// The tests leave their functions and objects in the transient package and rely on TearDown to
// collect them.
class FScriptTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FScriptTest, EachInstructionHasItsEncoding)
{
    // A zero in the middle and a high surrogate without its partner: code that stopped at a
    // terminator or converted the text would lose or change one of them.
    const TCHAR Units[] = {TEXT('A'), 0, static_cast<TCHAR>(0xD800)};
    struct FCase
    {
        const char* Label;
        // The units are passed as an argument because a lambda that becomes a function pointer
        // cannot capture the local array.
        void (*Emit)(FScriptBuilder&, const TCHAR*);
        std::vector<uint8> Expected;
    };
    // Operands are written with the low byte first: variable 0x01020304 becomes 04 03 02 01. A
    // text has a count of four bytes, then two bytes for each unit, so three units give 3 0 0 0
    // followed by 41 00, 00 00 and 00 D8. An object is named by an index of two bytes into the
    // reference list; the third NewObject repeats the first class and gets index 0 again, not 2.
    const FCase Cases[] = {
        {"variable", [](FScriptBuilder& B, const TCHAR*) { B.LocalVariable(0x01020304); }, {0x00, 0x04, 0x03, 0x02, 0x01}},
        {"text", [](FScriptBuilder& B, const TCHAR* U) { B.StringConst(U, 3); }, {0x34, 3, 0, 0, 0, 0x41, 0, 0, 0, 0x00, 0xD8}},
        {"empty text", [](FScriptBuilder& B, const TCHAR*) { B.StringConst(FString()); }, {0x34, 0, 0, 0, 0}},
        {"let", [](FScriptBuilder& B, const TCHAR*) { B.Let(); }, {0x0F}},
        {"context", [](FScriptBuilder& B, const TCHAR*) { B.Context(); }, {0x19}},
        {"self", [](FScriptBuilder& B, const TCHAR*) { B.Self(); }, {0x17}},
        {"no object", [](FScriptBuilder& B, const TCHAR*) { B.NoObject(); }, {0x2A}},
        {"nothing", [](FScriptBuilder& B, const TCHAR*) { B.Nothing(); }, {0x0B}},
        {"end of arguments", [](FScriptBuilder& B, const TCHAR*) { B.EndFunctionParms(); }, {0x16}},
        {"return", [](FScriptBuilder& B, const TCHAR*) { B.Return(); }, {0x04}},
        {"end of script", [](FScriptBuilder& B, const TCHAR*) { B.EndOfScript(); }, {0x53}},
        {"new object, references shared",
         [](FScriptBuilder& B, const TCHAR*) { B.NewObject(UTestProbe::StaticClass()).NewObject(UPackage::StaticClass()).NewObject(UTestProbe::StaticClass()); },
         {0x70, 0, 0, 0x70, 1, 0, 0x70, 0, 0}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        Case.Emit(Builder, Units);
        EXPECT_EQ(Bytes(Builder), Case.Expected);
    }
}

// Parameters of the script below, laid out as the engine lays them out.
struct FProbeScriptParms
{
    // The members must keep the order of the AddParameter calls below, because ProcessEvent reads
    // and writes this struct by the offsets of the properties. The test checks its size and the
    // offset of Made against the function.
    FString Text;
    UObject* Made;
};

TEST_F(FScriptTest, TextConstantsKeepEveryCodeUnitAndVariablesCarryThemOut)
{
    FScriptBuilder Builder;
    // The builder returns an index that the code later uses to name the variable. Parameters come
    // first, then locals.
    const int32 Text = Builder.AddParameter(TEXT("Text"), EPropertyGenFlags::Str, CPF_OutParm);
    const int32 Made = Builder.AddParameter(TEXT("Made"), EPropertyGenFlags::Object, CPF_OutParm, UTestProbe::StaticClass());
    const int32 Local = Builder.AddLocal(TEXT("Local"), EPropertyGenFlags::Str);
    // Adds a whole surrogate pair and 0xFFFF to the zero and the plain letter, so units that are
    // not valid characters alone are carried through a run as well.
    const TCHAR Units[] = {TEXT('A'), 0, static_cast<TCHAR>(0xD800), static_cast<TCHAR>(0xDC00), static_cast<TCHAR>(0xFFFF)};
    // An assignment is Let, then the target, then the value. The text travels from the constant to
    // the local and from there to the output parameter, so both kinds of copy are covered.
    Builder.Let().LocalVariable(Local).StringConst(Units, 5);
    Builder.Let().LocalVariable(Text).LocalVariable(Local);
    Builder.Let().LocalVariable(Made).NewObject(UTestProbe::StaticClass());
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("ProbeScript")));
    ASSERT_NE(Function, nullptr);
    EXPECT_EQ(Function->GetNumParms(), 2);
    // The local string is not part of the parameter block, so the size equals that of the struct
    // with its two members.
    EXPECT_EQ(Function->GetParmsSize(), static_cast<int32>(sizeof(FProbeScriptParms)));
    EXPECT_EQ(Function->FindParameter(FName(TEXT("Made")))->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FProbeScriptParms, Made)));
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_HasOutParms));
    EXPECT_FALSE(Function->IsNative());

    // Starting with another text shows that the script replaces the old value of an output
    // parameter.
    FProbeScriptParms Parms{FString(TEXT("previous")), nullptr};
    ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Function, &Parms));
    // The length is checked with ASSERT because the loop below indexes five units.
    ASSERT_EQ(Parms.Text.Len(), 5);
    for (int32 Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(Parms.Text[Index], Units[Index]) << Index;
    }
    ASSERT_NE(Parms.Made, nullptr);
    EXPECT_TRUE(Parms.Made->IsA<UTestProbe>());
    // The script ran on the transient package, and the object it made has that package as its
    // outer.
    EXPECT_EQ(Parms.Made->GetOuter(), GetTransientPackage());
}

TEST_F(FScriptTest, CodeThatDoesNotVerifyIsRefusedWithAnError)
{
    struct FCase
    {
        const char* Label;
        void (*Emit)(FScriptBuilder&, int32 Text, int32 Object);
        const char* Error;
    };
    // Some cases end right after the faulty part, since the verifier is expected to stop there
    // before it misses the end of the script. The truncated operand has three of the four bytes a
    // variable index takes; the truncated text announces five units, ten bytes, and has two. The
    // bytes 01 00 00 80 read as 0x80000001, which is 2147483649: the error must show it unsigned
    // and not as a negative index.
    const FCase Cases[] = {
        {"unknown opcode", [](FScriptBuilder& B, int32, int32) { B.Raw({0xEE}).Return().Nothing().EndOfScript(); }, "opcode 0xEE cannot stand here"},
        {"no code", [](FScriptBuilder&, int32, int32) {}, "ends without EX_Return"},
        {"truncated operand", [](FScriptBuilder& B, int32, int32) { B.Raw({0x00, 0x00, 0x00, 0x00}); }, "truncated"},
        {"truncated text", [](FScriptBuilder& B, int32, int32) { B.Raw({0x34, 5, 0, 0, 0, 0x61, 0}); }, "truncated inside a text constant"},
        {"end of arguments as a statement", [](FScriptBuilder& B, int32, int32) { B.EndFunctionParms().Return().Nothing().EndOfScript(); },
         "opcode 0x16 cannot stand here"},
        {"no end of script", [](FScriptBuilder& B, int32, int32) { B.Return().Nothing(); }, "followed by EX_EndOfScript"},
        {"bytes after the end", [](FScriptBuilder& B, int32, int32) { B.Return().Nothing().EndOfScript().Nothing(); }, "followed by EX_EndOfScript"},
        {"unknown variable", [](FScriptBuilder& B, int32, int32) { B.LocalVariable(7).Return().Nothing().EndOfScript(); }, "variable 7 does not exist"},
        {"variable past the signed range", [](FScriptBuilder& B, int32, int32) { B.Raw({0x00, 0x01, 0x00, 0x00, 0x80}).Return().Nothing().EndOfScript(); },
         "variable 2147483649 does not exist"},
        {"assignment to a value", [](FScriptBuilder& B, int32, int32) { B.Let().StringConst(FString(TEXT("a"))).StringConst(FString(TEXT("b"))); },
         "must assign to a variable"},
        {"assignment of another kind", [](FScriptBuilder& B, int32, int32 Object) { B.Let().LocalVariable(Object).StringConst(FString(TEXT("a"))); },
         "another kind"},
        {"unknown object reference", [](FScriptBuilder& B, int32, int32) { B.Raw({0x70, 9, 0}); }, "object reference 9 does not exist"},
        {"abstract class", [](FScriptBuilder& B, int32, int32) { B.NewObject(UTestAbstractProbe::StaticClass()); }, "not abstract"},
        {"return value where there is none", [](FScriptBuilder& B, int32 Text, int32) { B.Return().LocalVariable(Text).EndOfScript(); },
         "does not match the function's return value"},
        {"context without an object", [](FScriptBuilder& B, int32 Text, int32) { B.Context().LocalVariable(Text).Nothing(); },
         "EX_Context needs an object expression"},
        {"context without a call", [](FScriptBuilder& B, int32, int32) { B.Context().Self().Nothing(); }, "followed by a member function call"},
        {"nesting without end",
         [](FScriptBuilder& B, int32, int32) {
             // Each Context expects an object expression next and gets another Context, so the
             // depth grows by one per opcode. Two more than MaxDepth goes past the limit wherever
             // the counting starts.
             for (int32 Depth = 0; Depth < FScriptVerifier::MaxDepth + 2; ++Depth)
             {
                 B.Context();
             }
         },
         "nested too deeply"},
    };
    int32 Number = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        // These two locals have the indices 0 and 1, so variable 7 in the table does not exist
        // while Text and Object do.
        const int32 Text = Builder.AddLocal(TEXT("Text"), EPropertyGenFlags::Str);
        const int32 Object = Builder.AddLocal(TEXT("Object"), EPropertyGenFlags::Object, UTestProbe::StaticClass());
        Case.Emit(Builder, Text, Object);
        FLogCapture Log;
        // The rising number gives each case a function name of its own.
        EXPECT_EQ(Builder.Build(GetTransientPackage(), FName(TEXT("Refused"), ++Number)), nullptr);
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
        // An FName shows its number reduced by one: the first case passes 1 and is reported as
        // Refused_0.
        EXPECT_TRUE(Log.ContainsError("Script /Engine/Transient.Refused_" + std::to_string(Number - 1) + " refused at offset")) << "the error names the function";
    }
}

TEST_F(FScriptTest, ReferencesTextsAndCallsOutsideWhatTheCodeMayNameAreRefused)
{
    // Open while the callees are made, because binding a function that has no registered entry
    // logs an error of its own.
    FLogCapture BindLog;
    struct FCallees
    {
        UFunction* Member;
        UFunction* Static;
        int32 Package;
    };
    // The index of the Package variable is filled in further down, once the shell function has
    // declared it.
    FCallees Callees{MakeNativeFunction(&ProbeClassOuter, "ProbeMember", FUNC_None), MakeNativeFunction(&ProbeClassOuter, "ProbeStatic", FUNC_Static), 0};
    ASSERT_NE(Callees.Member, nullptr);
    ASSERT_NE(Callees.Static, nullptr);
    // With an entry set, a missing binding cannot be the reason for a refusal, and the cases reach
    // the check they are about.
    Callees.Member->SetNativeFunc(&execProbeEntry);
    Callees.Static->SetNativeFunc(&execProbeEntry);
    struct FCase
    {
        const char* Label;
        void (*Emit)(FScriptBuilder&, const FCallees&);
        const char* Error;
    };
    // The cases with the wrong opcode first make a correct call through the builder, which puts
    // the callee at reference 0; the raw bytes then name the same reference with the other opcode.
    // In the text case, four bytes of text are followed by the three opcodes that the loop
    // appends, Return, Nothing and EndOfScript, which makes the seven bytes that remain.
    const FCase Cases[] = {
        {"object reference equal to the count", [](FScriptBuilder& B, const FCallees&) { B.NewObject(UTestProbe::StaticClass()).Raw({EX_NewObject, 1, 0}); },
         "object reference 1 does not exist"},
        // Four units need eight bytes; seven remain, more than half of eight.
        {"text longer than the code left", [](FScriptBuilder& B, const FCallees&) { B.Raw({EX_UnicodeStringConst, 4, 0, 0, 0, 0x61, 0, 0x62, 0}); },
         "truncated inside a text constant"},
        {"static function with the member opcode",
         [](FScriptBuilder& B, const FCallees& C) { B.Call(C.Static).EndFunctionParms().Raw({EX_FinalFunction, 0, 0, EX_EndFunctionParms}); },
         "TestProbe:ProbeStatic is a static function, called as a member one"},
        {"member function with the static opcode",
         [](FScriptBuilder& B, const FCallees& C) { B.Call(C.Member).EndFunctionParms().Raw({EX_CallMath, 0, 0, EX_EndFunctionParms}); },
         "TestProbe:ProbeMember is a member function, called as a static one"},
        {"member function on an object of another class",
         [](FScriptBuilder& B, const FCallees& C) { B.Context().LocalVariable(C.Package).Call(C.Member).EndFunctionParms(); },
         "TestProbe:ProbeMember is called on an object of class Package"},
    };
    // Each case's code and references go into one function, whose reference list has a class
    // in the slot right past its end, so that reading one reference too far finds an object.
    FScriptBuilder Shell;
    Callees.Package = Shell.AddLocal(TEXT("Package"), EPropertyGenFlags::Object, UPackage::StaticClass());
    Shell.Return().Nothing().EndOfScript();
    UFunction* Function = Shell.Build(GetTransientPackage(), FName(TEXT("OutOfReach")));
    ASSERT_NE(Function, nullptr);
    // Puts the code and references of a builder into the shell function and calls the verifier
    // directly, without going through Build, which would set up a list of its own. The list is
    // filled twice on purpose: the first time with the extra class at its end, the second time
    // without it, so that the class is left in the storage behind the last valid entry. Collapsing
    // this into one Append would take away what the test depends on.
    const auto Verifies = [Function](const FScriptBuilder& Builder) {
        Function->Script = Builder.GetCode();
        TArray<UObject*>& References = Function->ScriptObjectReferences;
        References.Reset();
        References.Append(Builder.GetObjectReferences());
        References.Add(UTestProbe::StaticClass());
        References.Reset();
        References.Append(Builder.GetObjectReferences());
        return FScriptVerifier::Verify(Function);
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        // Declared here as in the shell, so that index 0 means the same Package variable in both.
        // The verifier looks at the variables of the shell function.
        Builder.AddLocal(TEXT("Package"), EPropertyGenFlags::Object, UPackage::StaticClass());
        Case.Emit(Builder, Callees);
        Builder.Return().Nothing().EndOfScript();
        FLogCapture Log;
        EXPECT_FALSE(Verifies(Builder));
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }
    FScriptBuilder Builder;
    Builder.AddLocal(TEXT("Package"), EPropertyGenFlags::Object, UPackage::StaticClass());
    // The counterpart to the refusals: the static function is called without a context and the
    // member function on an object, so the failures above cannot come from the shell or the
    // callees themselves.
    Builder.NewObject(UTestProbe::StaticClass()).Call(Callees.Static).EndFunctionParms().Context().Self().Call(Callees.Member).EndFunctionParms();
    Builder.Return().Nothing().EndOfScript();
    EXPECT_TRUE(Verifies(Builder)) << "the same calls, made as they must be, are taken";
}

TEST_F(FScriptTest, TheBuilderWritesNoIndexItsOperandCannotHold)
{
    struct FCase
    {
        const char* Label;
        void (*Emit)(FScriptBuilder&);
        const char* Error;
    };
    // The limit itself is the first index refused: MaxVariables is 134217727, so 134217726 is the
    // highest that can be written.
    const FCase Cases[] = {
        {"variable index at the limit", [](FScriptBuilder& B) { B.LocalVariable(FScriptBuilder::MaxVariables); },
         "variable index 134217727 is outside the 0 to 134217726 that the code can address"},
        {"negative variable index", [](FScriptBuilder& B) { B.LocalVariable(-1); }, "variable index -1 is outside the 0 to 134217726 that the code can address"},
        {"negative text length", [](FScriptBuilder& B) { B.StringConst(TEXT("a"), -1); }, "text constant of -1 code units"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        Builder.AddLocal(TEXT("First"), EPropertyGenFlags::Str);
        Case.Emit(Builder);
        // A refused index leaves no operand behind. Writing a shortened one would produce code
        // that names some other variable.
        EXPECT_LE(Builder.GetCode().Num(), 1) << "at most the opcode is written, never a wrapped operand";
        Builder.Return().Nothing().EndOfScript();
        // Opened after the code was written, so the error has to come from Build: the builder
        // remembers the failure and reports it there, although the code was finished in the usual
        // way.
        FLogCapture Log;
        EXPECT_EQ(Builder.Build(GetTransientPackage(), FName(TEXT("Unaddressable"))), nullptr);
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }
}

// Parameters of the script below.
struct FFarVariablesParms
{
    // Used for its size alone; the call below goes through FParameterBlock, which finds the
    // parameters by name.
    FString First;
    FString Last;
};

TEST_F(FScriptTest, VariablesPastSixteenBitsOfIndexEachKeepTheirOwnValue)
{
    // Each local gets a value of its own: cut to 16 bits, the index of local 65,538 would
    // name the first local (2), and the one of the last local (70,001) local 4,465.
    FScriptBuilder Builder;
    const int32 OutFirst = Builder.AddParameter(TEXT("First"), EPropertyGenFlags::Str, CPF_OutParm);
    const int32 OutLast = Builder.AddParameter(TEXT("Last"), EPropertyGenFlags::Str, CPF_OutParm);
    // The two parameters have the indices 0 and 1, so the first local is variable 2.
    const int32 First = Builder.AddLocal(TEXT("Local"), EPropertyGenFlags::Str);
    Builder.Let().LocalVariable(First).StringConst(FString(TEXT("first")));
    int32 Last = First;
    // Adds 69,999 locals to the first one, which takes the last index to 2 + 69,999 = 70,001.
    for (int32 Count = 1; Count < 70000; ++Count)
    {
        // The locals may share one name because the code addresses them by index.
        Last = Builder.AddLocal(TEXT("Local"), EPropertyGenFlags::Str);
        // Each local receives its own index as text, for example "3" for the second one. In the
        // last round Count is 69,999, Count + 1 is no longer below 70,000, and the text is "last".
        Builder.Let().LocalVariable(Last).StringConst(Count + 1 < 70000 ? FString::FromInt(Last) : FString(TEXT("last")));
    }
    ASSERT_EQ(Last, 70001);
    // Read back after all the assignments, so a later write that landed on the first local by
    // mistake would show in the result.
    Builder.Let().LocalVariable(OutFirst).LocalVariable(First);
    Builder.Let().LocalVariable(OutLast).LocalVariable(Last);
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("FarVariables")));
    ASSERT_NE(Function, nullptr);
    EXPECT_EQ(Function->GetParmsSize(), static_cast<int32>(sizeof(FFarVariablesParms)));
    // Two parameters and 70,000 locals, each taking one FString.
    EXPECT_EQ(Function->GetPropertiesSize(), 70002 * static_cast<int32>(sizeof(FString)));
    const FParameterBlock Parms(Function);
    ASSERT_TRUE(Parms.Call(GetTransientPackage()));
    EXPECT_EQ(Parms.Find<FString>(TEXT("First"))->ToUtf8(), "first");
    EXPECT_EQ(Parms.Find<FString>(TEXT("Last"))->ToUtf8(), "last");
}

TEST_F(FScriptTest, TheVirtualMachineVerifiesTheCodeItIsGivenToRun)
{
    FScriptBuilder Builder;
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("Altered")));
    ASSERT_NE(Function, nullptr);
    // A null parameter block is accepted here because the function has no parameters.
    EXPECT_TRUE(GetTransientPackage()->ProcessEvent(Function, nullptr));

    // Build verified the earlier code, so this change is found only if running verifies again.
    // 0x0F starts an assignment and 0x00 names a variable, but the index that should follow is
    // missing.
    Function->Script = TArray<uint8>{0x0F, 0x00};
    FLogCapture Log;
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(Function, nullptr));
    EXPECT_TRUE(Log.ContainsError("truncated"));
}

TEST_F(FScriptTest, DeclarationsAndCallsThatCannotBeMadeFailWithAnError)
{
    {
        FScriptBuilder Builder;
        Builder.AddLocal(TEXT("Local"), EPropertyGenFlags::Str);
        // The declaration itself does not report anything to the caller; the mistake comes out as
        // a null result and an error from Build, which is why the log is opened just before it.
        Builder.AddParameter(TEXT("Late"), EPropertyGenFlags::Str);
        Builder.Return().Nothing().EndOfScript();
        FLogCapture Log;
        EXPECT_EQ(Builder.Build(GetTransientPackage(), FName(TEXT("LateParameter"))), nullptr);
        EXPECT_TRUE(Log.ContainsError("parameter Late is declared after a local variable"));
    }
    FScriptBuilder Builder;
    // One parameter is enough to make a parameter block necessary, in contrast to the function
    // without parameters that runs with null.
    Builder.AddParameter(TEXT("Text"), EPropertyGenFlags::Str);
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("NeedsParms")));
    ASSERT_NE(Function, nullptr);
    FLogCapture Log;
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(Function, nullptr));
    EXPECT_TRUE(Log.ContainsError("no parameter block was given"));
    // A null function is an ordinary failure with an error and a false result, not a crash. The
    // same log now holds both errors, and each check looks for its own text.
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(nullptr, nullptr));
    EXPECT_TRUE(Log.ContainsError("no function given"));
}

TEST_F(FScriptTest, NativeFunctionsOfNoClassAreRefusedOnEveryRoute)
{
    FLogCapture BindLog;
    // Their outer is the transient package, so neither the member nor the static function belongs
    // to a class.
    UFunction* Member = MakeNativeFunction(&TransientOuter, "Classless", FUNC_None);
    UFunction* Static = MakeNativeFunction(&TransientOuter, "ClasslessStatic", FUNC_Static);
    ASSERT_NE(Member, nullptr);
    ASSERT_NE(Static, nullptr);
    EXPECT_TRUE(BindLog.ContainsError("Failed to bind native function /Engine/Transient.Classless"));
    // Bound all the same, so that only the missing class is left to refuse.
    Member->SetNativeFunc(&execProbeEntry);
    Static->SetNativeFunc(&execProbeEntry);
    // The counter is global and other tests could have changed it, so it starts from zero here for
    // the check at the end.
    GProbeEntryRuns = 0;

    struct FCase
    {
        const char* Label;
        // True would mean that the route let the function through: Build gave a function, or the
        // call succeeded.
        bool (*Attempt)(UFunction* Member, UFunction* Static);
        const char* Error;
    };
    // The routes are building a script that calls the function, with or without an explicit
    // object, and calling it through a parameter block. The static function gets a null object, so
    // that the missing class and not a missing object is what its error must name.
    const FCase Cases[] = {
        {"script member call", [](UFunction* M, UFunction*) { return BuildCallOf(M) != nullptr; }, "/Engine/Transient.Classless belongs to no class"},
        {"script static call", [](UFunction*, UFunction* S) { return BuildCallOf(S) != nullptr; }, "/Engine/Transient.ClasslessStatic belongs to no class"},
        {"script member call on an object",
         [](UFunction* M, UFunction*) {
             FScriptBuilder Builder;
             Builder.Context().Self().Call(M).EndFunctionParms();
             Builder.Return().Nothing().EndOfScript();
             return Builder.Build(GetTransientPackage(), NAME_None) != nullptr;
         },
         "/Engine/Transient.Classless belongs to no class"},
        {"parameter block of a static function", [](UFunction*, UFunction* S) { return FParameterBlock(S).Call(nullptr); },
         "Cannot call /Engine/Transient.ClasslessStatic: it belongs to no class"},
        {"parameter block of a member function", [](UFunction* M, UFunction*) { return FParameterBlock(M).Call(GetTransientPackage()); },
         "ProcessEvent of /Engine/Transient.Classless: the native function belongs to no class"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FLogCapture Log;
        EXPECT_FALSE(Case.Attempt(Member, Static));
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }

    // Code that was verified with a callee of a class, then altered to call one of none.
    UFunction* Owned = MakeNativeFunction(&ProbeClassOuter, "OwnedStatic", FUNC_Static);
    ASSERT_NE(Owned, nullptr);
    Owned->SetNativeFunc(&execProbeEntry);
    // Passes the verifier, since this callee belongs to a class and has an entry.
    UFunction* Script = BuildCallOf(Owned);
    ASSERT_NE(Script, nullptr);
    // Index 0 is the callee, the one reference that BuildCallOf creates. The bytes of the script
    // stay the same and just the object they refer to changes, so the check at run time has to
    // look at the references too.
    Script->ScriptObjectReferences[0] = Static;
    FLogCapture Log;
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(Script, nullptr));
    EXPECT_TRUE(Log.ContainsError("/Engine/Transient.ClasslessStatic belongs to no class"));
    // Covers all the routes above, including the altered script: a refusal after the entry had run
    // would leave the counter above zero.
    EXPECT_EQ(GProbeEntryRuns, 0) << "no entry point ran";
}

TEST_F(FScriptTest, ACallOfAnUnboundNativeFunctionFailsWithExactlyItsOwnError)
{
    FLogCapture BindLog;
    UFunction* Unbound = MakeNativeFunction(&ProbeClassOuter, "Unbound", FUNC_None);
    ASSERT_NE(Unbound, nullptr);
    EXPECT_TRUE(BindLog.ContainsError("Failed to bind native function /Script/CoreUObjectTests.TestProbe:Unbound"));
    // The failed binding still gives a function, but one with a null entry, which is the state the
    // three parts below start from.
    ASSERT_EQ(Unbound->GetNativeFunc(), nullptr);
    UTestProbe* Probe = NewObject<UTestProbe>(GetTransientPackage());
    // The function appears twice in the message, as the place of the error and as the callee,
    // because no script stands around the call. The lists are compared whole, so a second error
    // about the same failure would not pass.
    const std::vector<std::string> Expected = {
        "LogScript: Error: Script error in /Script/CoreUObjectTests.TestProbe:Unbound: cannot call "
        "/Script/CoreUObjectTests.TestProbe:Unbound: it is bound to no native entry point"};
    {
        FLogCapture Log;
        EXPECT_FALSE(Probe->ProcessEvent(Unbound, nullptr));
        EXPECT_EQ(Log.GetErrors(), Expected);
    }
    {
        // Goes around ProcessEvent with a frame made by hand. Invoke reports nothing through a
        // result here, so the failure has to be read from the frame.
        FFrame Stack(Probe, Unbound, nullptr);
        FLogCapture Log;
        Unbound->Invoke(Probe, Stack, nullptr);
        EXPECT_TRUE(Stack.HasError()) << "the frame fails, so that nothing runs on after the call";
        EXPECT_EQ(Log.GetErrors(), Expected);
    }
    FLogCapture Log;
    // The third route stops earlier, in the verifier, and so has a different message from the two
    // calls above.
    EXPECT_EQ(BuildCallOf(Unbound), nullptr) << "code that calls it is refused before it runs";
    // The count comes first as an ASSERT, since the text check below would also pass with further
    // errors in the log.
    ASSERT_EQ(Log.GetErrors().size(), 1u);
    EXPECT_TRUE(Log.ContainsError("/Script/CoreUObjectTests.TestProbe:Unbound is bound to no native entry point"));
}
}
