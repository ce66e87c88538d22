#include "Function.h"
#include "LogCapture.h"
#include "Package.h"
#include "Property.h"
#include "Script.h"
#include "TestProbe.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint8> Bytes(const FScriptBuilder& Builder)
{
    return std::vector<uint8>(Builder.GetCode().begin(), Builder.GetCode().end());
}

class FScriptTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FScriptTest, EachInstructionHasItsEncoding)
{
    const TCHAR Units[] = {TEXT('A'), 0, static_cast<TCHAR>(0xD800)};
    struct FCase
    {
        const char* Label;
        void (*Emit)(FScriptBuilder&, const TCHAR*);
        std::vector<uint8> Expected;
    };
    const FCase Cases[] = {
        {"variable", [](FScriptBuilder& B, const TCHAR*) { B.LocalVariable(0x0102); }, {0x00, 0x02, 0x01}},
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
    FString Text;
    UObject* Made;
};

TEST_F(FScriptTest, TextConstantsKeepEveryCodeUnitAndVariablesCarryThemOut)
{
    FScriptBuilder Builder;
    const int32 Text = Builder.AddParameter(TEXT("Text"), EPropertyGenFlags::Str, CPF_OutParm);
    const int32 Made = Builder.AddParameter(TEXT("Made"), EPropertyGenFlags::Object, CPF_OutParm, UTestProbe::StaticClass());
    const int32 Local = Builder.AddLocal(TEXT("Local"), EPropertyGenFlags::Str);
    const TCHAR Units[] = {TEXT('A'), 0, static_cast<TCHAR>(0xD800), static_cast<TCHAR>(0xDC00), static_cast<TCHAR>(0xFFFF)};
    Builder.Let().LocalVariable(Local).StringConst(Units, 5);
    Builder.Let().LocalVariable(Text).LocalVariable(Local);
    Builder.Let().LocalVariable(Made).NewObject(UTestProbe::StaticClass());
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("ProbeScript")));
    ASSERT_NE(Function, nullptr);
    EXPECT_EQ(Function->GetNumParms(), 2);
    EXPECT_EQ(Function->GetParmsSize(), static_cast<int32>(sizeof(FProbeScriptParms)));
    EXPECT_EQ(Function->FindParameter(FName(TEXT("Made")))->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FProbeScriptParms, Made)));
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_HasOutParms));
    EXPECT_FALSE(Function->IsNative());

    FProbeScriptParms Parms{FString(TEXT("previous")), nullptr};
    ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Function, &Parms));
    ASSERT_EQ(Parms.Text.Len(), 5);
    for (int32 Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(Parms.Text[Index], Units[Index]) << Index;
    }
    ASSERT_NE(Parms.Made, nullptr);
    EXPECT_TRUE(Parms.Made->IsA<UTestProbe>());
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
    const FCase Cases[] = {
        {"unknown opcode", [](FScriptBuilder& B, int32, int32) { B.Raw({0xEE}).Return().Nothing().EndOfScript(); }, "opcode 0xEE cannot stand here"},
        {"no code", [](FScriptBuilder&, int32, int32) {}, "ends without EX_Return"},
        {"truncated operand", [](FScriptBuilder& B, int32, int32) { B.Raw({0x00, 0x00}); }, "truncated"},
        {"truncated text", [](FScriptBuilder& B, int32, int32) { B.Raw({0x34, 5, 0, 0, 0, 0x61, 0}); }, "truncated inside a text constant"},
        {"end of arguments as a statement", [](FScriptBuilder& B, int32, int32) { B.EndFunctionParms().Return().Nothing().EndOfScript(); },
         "opcode 0x16 cannot stand here"},
        {"no end of script", [](FScriptBuilder& B, int32, int32) { B.Return().Nothing(); }, "followed by EX_EndOfScript"},
        {"bytes after the end", [](FScriptBuilder& B, int32, int32) { B.Return().Nothing().EndOfScript().Nothing(); }, "followed by EX_EndOfScript"},
        {"unknown variable", [](FScriptBuilder& B, int32, int32) { B.LocalVariable(7).Return().Nothing().EndOfScript(); }, "variable 7 does not exist"},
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
             for (int32 Depth = 0; Depth < 100; ++Depth)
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
        const int32 Text = Builder.AddLocal(TEXT("Text"), EPropertyGenFlags::Str);
        const int32 Object = Builder.AddLocal(TEXT("Object"), EPropertyGenFlags::Object, UTestProbe::StaticClass());
        Case.Emit(Builder, Text, Object);
        FLogCapture Log;
        EXPECT_EQ(Builder.Build(GetTransientPackage(), FName(TEXT("Refused"), ++Number)), nullptr);
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
        EXPECT_TRUE(Log.ContainsError("Script /Engine/Transient.Refused_" + std::to_string(Number - 1) + " refused at offset")) << "the error names the function";
    }
}

TEST_F(FScriptTest, TheVirtualMachineVerifiesTheCodeItIsGivenToRun)
{
    FScriptBuilder Builder;
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("Altered")));
    ASSERT_NE(Function, nullptr);
    EXPECT_TRUE(GetTransientPackage()->ProcessEvent(Function, nullptr));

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
        Builder.AddParameter(TEXT("Late"), EPropertyGenFlags::Str);
        Builder.Return().Nothing().EndOfScript();
        FLogCapture Log;
        EXPECT_EQ(Builder.Build(GetTransientPackage(), FName(TEXT("LateParameter"))), nullptr);
        EXPECT_TRUE(Log.ContainsError("parameter Late is declared after a local variable"));
    }
    FScriptBuilder Builder;
    Builder.AddParameter(TEXT("Text"), EPropertyGenFlags::Str);
    Builder.Return().Nothing().EndOfScript();
    UFunction* Function = Builder.Build(GetTransientPackage(), FName(TEXT("NeedsParms")));
    ASSERT_NE(Function, nullptr);
    FLogCapture Log;
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(Function, nullptr));
    EXPECT_TRUE(Log.ContainsError("no parameter block was given"));
    EXPECT_FALSE(GetTransientPackage()->ProcessEvent(nullptr, nullptr));
    EXPECT_TRUE(Log.ContainsError("no function given"));
}
}
