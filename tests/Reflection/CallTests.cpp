/*
 * Calls the functions of two reflected classes through the engine, by three routes: a parameter
 * block filled by name, bytecode assembled with FScriptBuilder and run by ProcessEvent, and a bare
 * Invoke on a frame made by hand. Results are compared with those of the native methods or with
 * literal bytes, refused calls by the error they log, and counts of allocations and frees tell a
 * bound array from a copied one and a released result from a kept one. The fixture registers the
 * classes before the first lookup and collects garbage around each test; the forms are not rooted,
 * so their pointers hold only until the next collection.
 */
#include "AllocatorCounts.h"
#include "Class.h"
#include "Function.h"
#include "HttpMultipartFormData.h"
#include "HttpUploader.h"
#include "LogCapture.h"
#include "Package.h"
#include "ParameterBlock.h"
#include "Script.h"
#include "Stack.h"
#include "UObjectArray.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Everything here knows the module only by its names.
UClass* FormClass() { return FindClass(TEXT("/Script/Plenvaro"), TEXT("HttpMultipartFormData")); }
UClass* UploaderClass() { return FindClass(TEXT("/Script/Plenvaro"), TEXT("HttpUploader")); }
// Looks the function up anew on each call. A constant at namespace scope would be initialised
// before SetUpTestSuite has registered the classes.
UFunction* FormFunction(const TCHAR* Name) { return FindFunction(FormClass(), Name); }
UFunction* UploaderFunction(const TCHAR* Name) { return FindFunction(UploaderClass(), Name); }

// A literal passed here becomes a std::string first and so ends at its first zero byte; the
// expected bytes in these tests contain none.
TArray<uint8> ToArray(const std::string& Text)
{
    return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
}

// The initializer list holds copies of the arrays, so the same body can be named twice and the
// sources stay as they were.
TArray<uint8> Concat(std::initializer_list<TArray<uint8>> Pieces)
{
    TArray<uint8> Result;
    for (const TArray<uint8>& Piece : Pieces)
    {
        Result.Append(Piece);
    }
    return Result;
}

// BuildPayload appends to the array it is given, so only an array that starts empty yields the
// body alone.
TArray<uint8> BodyOf(const UHttpMultipartFormData* Form)
{
    TArray<uint8> Body;
    Form->BuildPayload(Body);
    return Body;
}

// Counts over the whole process, so an exact expectation relies on the collection in SetUp. The
// object array can hold null entries, and the class is compared for identity, which would not
// count a subclass.
int32 CountLiveForms()
{
    int32 Count = 0;
    for (UObject* Object : FUObjectArray::Get().GetObjects())
    {
        Count += Object && Object->GetClass() == FormClass() ? 1 : 0;
    }
    return Count;
}

// The static_cast is unchecked and relies on FormClass() being the reflected class of
// UHttpMultipartFormData. The form gets no flags and no root, so a caller must not collect garbage
// while it still uses the pointer.
UHttpMultipartFormData* NewForm()
{
    return static_cast<UHttpMultipartFormData*>(StaticConstructObject_Internal(FormClass(), GetTransientPackage(), NAME_None, RF_NoFlags, nullptr));
}

// A parameter block of AddFilePart with its three texts and Content.
void FillAddFilePart(FParameterBlock& Block, const TArray<uint8>& Content)
{
    *Block.Find<FString>(TEXT("FieldName")) = TEXT("file");
    *Block.Find<FString>(TEXT("FileName")) = TEXT("a.csv");
    *Block.Find<FString>(TEXT("ContentType")) = TEXT("text/csv");
    *Block.Find<TArray<uint8>>(TEXT("FileContent")) = Content;
}

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the calling
// test goes on with a form that has no part.
void AddPart(UHttpMultipartFormData* Form, const TArray<uint8>& Content)
{
    FParameterBlock Block(FormFunction(TEXT("AddFilePart")));
    FillAddFilePart(Block, Content);
    ASSERT_TRUE(Block.Call(Form));
}

class FReflectionCallTest : public testing::Test
{
protected:
    // Runs once, ahead of the first test of the suite, since each lookup by name needs the classes
    // to be registered.
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    // Forms left over from earlier tests go before this one starts, so that live forms can be
    // counted exactly.
    void SetUp() override { CollectGarbage(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FReflectionCallTest, ParameterBlocksReachEveryFunction)
{
    UHttpMultipartFormData* Form = NewForm();
    ASSERT_NE(Form, nullptr);
    {
        FParameterBlock Block(FormFunction(TEXT("AddFilePart")));
        *Block.Find<FString>(TEXT("FieldName")) = TEXT("upload");
        *Block.Find<FString>(TEXT("FileName")) = TEXT("scores.csv");
        *Block.Find<FString>(TEXT("ContentType")) = TEXT("text/csv");
        // A reference to the block's own slot, not a copy, so that the checks after the call see
        // what the call did to that slot.
        TArray<uint8>& Content = *Block.Find<TArray<uint8>>(TEXT("FileContent"));
        Content = ToArray("a,b\n");
        // Taken after the assignment, which may give the array another buffer.
        const uint8* Storage = Content.GetData();
        ASSERT_TRUE(Block.Call(Form));
        ASSERT_EQ(Form->GetParts().Num(), 1);
        EXPECT_EQ(Form->GetParts()[0].Content, ToArray("a,b\n"));
        EXPECT_NE(Form->GetParts()[0].Header.Find(TEXT("name=\"upload\"; filename=\"scores.csv\"")), -1) << "texts in declaration order";
        EXPECT_EQ(Content, ToArray("a,b\n")) << "FileContent is only read";
        // Equal bytes would also be found in an array that was moved out and refilled; the same
        // address shows that the buffer stayed in place.
        EXPECT_EQ(Content.GetData(), Storage);
    }
    const TArray<uint8> Body = BodyOf(Form);
    {
        FParameterBlock Block(FormFunction(TEXT("BuildPayload")));
        TArray<uint8>& OutBytes = *Block.Find<TArray<uint8>>(TEXT("OutBytes"));
        OutBytes = ToArray("kept");
        ASSERT_TRUE(Block.Call(Form));
        // The second call finds the first result still in the slot: 4 bytes of "kept" and one body
        // become 4 bytes and two bodies.
        ASSERT_TRUE(Block.Call(Form));
        EXPECT_EQ(OutBytes, Concat({ToArray("kept"), Body, Body})) << "the block's own array is appended to";
    }
    {
        FParameterBlock Block(FormFunction(TEXT("GetContentType")));
        FString& ReturnValue = *Block.Find<FString>(TEXT("ReturnValue"));
        // If the result were written over the old text without replacing it, the longer tail would
        // show in the comparison.
        ReturnValue = TEXT("a previous text, longer than the content type will be, to be released");
        ASSERT_TRUE(Block.Call(Form));
        EXPECT_EQ(ReturnValue, Form->GetContentType());
    }
    {
        FParameterBlock Block(UploaderFunction(TEXT("ConvertStringToBytes")));
        *Block.Find<FString>(TEXT("InString")) = TEXT("\u00e9\u20ac");
        TArray<uint8>& ReturnValue = *Block.Find<TArray<uint8>>(TEXT("ReturnValue"));
        ReturnValue = ToArray("previous bytes");
        ASSERT_TRUE(Block.Call(nullptr)) << "a static function needs no object";
        // U+00E9 gives C3 A9 and U+20AC gives E2 82 AC: five bytes that replace the 14 held
        // before, where appending would give 19.
        EXPECT_EQ(ReturnValue, ToArray("\xC3\xA9\xE2\x82\xAC"));
        ASSERT_TRUE(Block.Call(Form)) << "whatever object the engine passes";
        // Still five bytes after a second call on the same slot, so a returned array replaces what
        // is there, unlike OutBytes, which grows.
        EXPECT_EQ(ReturnValue, ToArray("\xC3\xA9\xE2\x82\xAC"));
    }
}

// Passes the same block memory as a normal call but does not record where OutBytes lives. The
// entry point then appends the body to an array of its own, and the nine bytes in the block stay
// as they are.
TEST_F(FReflectionCallTest, AByReferenceArrayWithoutRecordedStorageIsTheEntryPointsOwn)
{
    UHttpMultipartFormData* Form = NewForm();
    AddPart(Form, ToArray("x"));
    UFunction* BuildPayload = FormFunction(TEXT("BuildPayload"));
    FParameterBlock Block(BuildPayload);
    TArray<uint8>& OutBytes = *Block.Find<TArray<uint8>>(TEXT("OutBytes"));
    OutBytes = ToArray("untouched");
    // A frame without code whose list of output parameters records nothing.
    FFrame Stack(Form, BuildPayload, Block.GetData(), nullptr, BuildPayload->ChildProperties);
    BuildPayload->Invoke(Form, Stack, nullptr);
    EXPECT_FALSE(Stack.HasError());
    EXPECT_EQ(OutBytes, ToArray("untouched"));
    // The arguments came from the block's memory; an entry point that stepped through bytecode
    // would have moved this pointer.
    EXPECT_EQ(Stack.Code, nullptr);
}

// The script below, with the parameters laid out as the engine lays them out.
struct FScriptParms
{
    // Members must stand in the order of the AddParameter calls in the test below, because
    // ProcessEvent gets this struct as raw memory. The check of the size there would not notice
    // two members of the same type that changed places.
    TArray<uint8> Content;
    TArray<uint8> Payload;
    FString ContentType;
    TArray<uint8> Converted;
    UObject* Form;
};

// The script amounts to: LocalForm = new form; LocalForm.AddFilePart("file", "data.csv",
// "text/csv", Content); LocalForm.BuildPayload(Payload), twice; ContentType =
// LocalForm.GetContentType(); Converted = ConvertStringToBytes of a two-character text; Form =
// LocalForm.
TEST_F(FReflectionCallTest, BytecodeReachesEveryFunction)
{
    FScriptBuilder Builder;
    // Each Add call returns the number by which LocalVariable names that variable later, for
    // parameters and locals alike.
    const int32 Content = Builder.AddParameter(TEXT("Content"), EPropertyGenFlags::Array, CPF_OutParm);
    const int32 Payload = Builder.AddParameter(TEXT("Payload"), EPropertyGenFlags::Array, CPF_OutParm);
    const int32 ContentType = Builder.AddParameter(TEXT("ContentType"), EPropertyGenFlags::Str, CPF_OutParm);
    const int32 Converted = Builder.AddParameter(TEXT("Converted"), EPropertyGenFlags::Array, CPF_OutParm);
    const int32 FormOut = Builder.AddParameter(TEXT("Form"), EPropertyGenFlags::Object, CPF_OutParm, FormClass());
    // A local takes no room in the caller's parameters, which is why FScriptParms has no member
    // for it.
    const int32 Form = Builder.AddLocal(TEXT("LocalForm"), EPropertyGenFlags::Object, FormClass());
    // Expressions are written in prefix order: Let, then the target, then the value; Context, then
    // the object, then the call. The arguments follow in declaration order until EndFunctionParms
    // closes the list.
    Builder.Let().LocalVariable(Form).NewObject(FormClass());
    Builder.Context().LocalVariable(Form).Call(FormFunction(TEXT("AddFilePart")));
    Builder.StringConst(FString(TEXT("file"))).StringConst(FString(TEXT("data.csv"))).StringConst(FString(TEXT("text/csv"))).LocalVariable(Content);
    Builder.EndFunctionParms();
    for (int32 Pass = 0; Pass < 2; ++Pass)
    {
        Builder.Context().LocalVariable(Form).Call(FormFunction(TEXT("BuildPayload"))).LocalVariable(Payload).EndFunctionParms();
    }
    Builder.Let().LocalVariable(ContentType).Context().LocalVariable(Form).Call(FormFunction(TEXT("GetContentType"))).EndFunctionParms();
    Builder.Let().LocalVariable(Converted).Call(UploaderFunction(TEXT("ConvertStringToBytes"))).StringConst(FString(TEXT("\u20ac!"))).EndFunctionParms();
    // Hands the form out to the C++ caller, which has no other way to reach the script's local.
    Builder.Let().LocalVariable(FormOut).LocalVariable(Form);
    Builder.Return().Nothing().EndOfScript();
    UFunction* Script = Builder.Build(GetTransientPackage(), FName(TEXT("EveryFunction")));
    ASSERT_NE(Script, nullptr);
    // Stops the test before ProcessEvent could read or write past a struct whose size differs from
    // the script's parameters.
    ASSERT_EQ(Script->GetParmsSize(), static_cast<int32>(sizeof(FScriptParms)));

    FScriptParms Parms{ToArray("1,2\n"), ToArray("prefix"), FString(TEXT("a previous text")), ToArray("previous bytes"), nullptr};
    const uint8* ContentStorage = Parms.Content.GetData();
    // The script does not use its self object, so the package at hand can run it.
    ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Script, &Parms));

    UHttpMultipartFormData* Made = Cast<UHttpMultipartFormData>(Parms.Form);
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->GetOuter(), GetTransientPackage());
    ASSERT_EQ(Made->GetParts().Num(), 1);
    EXPECT_EQ(Made->GetParts()[0].Content, ToArray("1,2\n"));
    EXPECT_EQ(Parms.Content, ToArray("1,2\n")) << "the caller's array is unchanged";
    EXPECT_EQ(Parms.Content.GetData(), ContentStorage);
    const TArray<uint8> Body = BodyOf(Made);
    EXPECT_EQ(Parms.Payload, Concat({ToArray("prefix"), Body, Body})) << "the same variable collects both bodies behind what it held";
    EXPECT_EQ(Parms.ContentType, Made->GetContentType()) << "exactly the content type, the previous text released";
    // The escape \xAC ends before the exclamation mark because that is no hexadecimal digit; a
    // letter from a to f there would be taken into the escape.
    EXPECT_EQ(Parms.Converted, ToArray("\xE2\x82\xAC!")) << "exactly the new bytes";

    Parms.Form = nullptr;
    EXPECT_EQ(CountLiveForms(), 1);
    // At least one, since the same collection may reclaim other objects too. Made must not be read
    // from here on, because the form it points to is gone.
    EXPECT_GE(CollectGarbage(), 1);
    EXPECT_EQ(CountLiveForms(), 0) << "a form nothing refers to is reclaimed";
}

// Passes the result of a call, which is no variable, where a by-reference array is expected.
// FileContent must still deliver its bytes to the part, while the payload appended to the OutBytes
// argument has nowhere to go and is dropped.
TEST_F(FReflectionCallTest, ByReferenceArgumentsWithoutAVariableUseTheEntryPointsLocal)
{
    FScriptBuilder Builder;
    const int32 FormOut = Builder.AddParameter(TEXT("Form"), EPropertyGenFlags::Object, CPF_OutParm, FormClass());
    UFunction* Convert = UploaderFunction(TEXT("ConvertStringToBytes"));
    Builder.Let().LocalVariable(FormOut).NewObject(FormClass());
    Builder.Context().LocalVariable(FormOut).Call(FormFunction(TEXT("AddFilePart")));
    Builder.StringConst(FString(TEXT("file"))).StringConst(FString(TEXT("x.csv"))).StringConst(FString(TEXT("text/csv")));
    Builder.Call(Convert).StringConst(FString(TEXT("abc"))).EndFunctionParms();
    // Closes AddFilePart; the EndFunctionParms on the line before closed only the nested
    // conversion. The BuildPayload statement needs two in a row for the same reason.
    Builder.EndFunctionParms();
    Builder.Context().LocalVariable(FormOut).Call(FormFunction(TEXT("BuildPayload"))).Call(Convert).StringConst(FString(TEXT("x"))).EndFunctionParms().EndFunctionParms();
    // A result that nobody takes.
    Builder.Call(Convert).StringConst(FString(TEXT("discarded"))).EndFunctionParms();
    Builder.Return().Nothing().EndOfScript();
    UFunction* Script = Builder.Build(GetTransientPackage(), FName(TEXT("Unaddressed")));
    ASSERT_NE(Script, nullptr);

    // The script has a single parameter, an object, so the address of one pointer serves as its
    // whole parameter memory.
    UObject* Form = nullptr;
    ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Script, &Form));
    UHttpMultipartFormData* Made = Cast<UHttpMultipartFormData>(Form);
    ASSERT_NE(Made, nullptr);
    // One part also shows that neither the BuildPayload call nor the discarded conversion changed
    // the form's parts.
    ASSERT_EQ(Made->GetParts().Num(), 1);
    EXPECT_EQ(Made->GetParts()[0].Content, ToArray("abc"));
}

TEST_F(FReflectionCallTest, TextConstantsReachTheFunctionWithEveryCodeUnit)
{
    struct FCase
    {
        const char* Label;
        std::vector<TCHAR> Units;
        std::string Expected;
    };
    // The conversion ends at a NUL, so 41 0000 42 gives "A", and it turns each lone surrogate into
    // a question mark. The pair D83D DE00 is 10000 + (3D << 10) + 200 = 1F600 in hexadecimal,
    // whose UTF-8 form is F0 9F 98 80.
    const std::vector<FCase> Cases = {
        {"NUL inside", {0x41, 0x0000, 0x42}, "A"},
        {"lone high surrogate", {0xD800, 0x61}, "?a"},
        {"lone low surrogate", {0xDC00}, "?"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"high surrogate at the end", {0x61, 0xD800}, "a?"},
        {"empty", {}, ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        const int32 Result = Builder.AddParameter(TEXT("Result"), EPropertyGenFlags::Array, CPF_OutParm);
        Builder.Let().LocalVariable(Result).Call(UploaderFunction(TEXT("ConvertStringToBytes")));
        // The count goes along with the pointer, so a NUL does not end the constant; for the empty
        // case the count is 0 and data() may be null.
        Builder.StringConst(Case.Units.data(), static_cast<int32>(Case.Units.size())).EndFunctionParms();
        Builder.Return().Nothing().EndOfScript();
        UFunction* Script = Builder.Build(GetTransientPackage(), NAME_None);
        ASSERT_NE(Script, nullptr);
        // Starts with old bytes so that the empty case proves something: the result must replace
        // them with nothing, not leave them.
        TArray<uint8> Bytes = ToArray("old");
        ASSERT_TRUE(GetTransientPackage()->ProcessEvent(Script, &Bytes));
        EXPECT_EQ(Bytes, ToArray(Case.Expected));
    }
}

// Each script has one faulty call, and Build itself must return null and log the reason, so
// nothing ever reaches ProcessEvent.
TEST_F(FReflectionCallTest, CallsThatCannotBeBoundAreRefusedBeforeTheyRun)
{
    struct FCase
    {
        const char* Label;
        // Writes the faulty statement; Form is the number of the script's local variable. The
        // lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*Emit)(FScriptBuilder&, int32 Form);
        const char* Error;
    };
    const FCase Cases[] = {
        {"text where bytes are expected",
         [](FScriptBuilder& B, int32 Form) {
             B.Context().LocalVariable(Form).Call(FormFunction(TEXT("AddFilePart")));
             // The fourth argument is a text, but FileContent is a byte array.
             B.StringConst(FString(TEXT("a"))).StringConst(FString(TEXT("b"))).StringConst(FString(TEXT("c"))).StringConst(FString(TEXT("d")));
             B.EndFunctionParms();
         },
         "argument FileContent of /Script/Plenvaro.HttpMultipartFormData:AddFilePart must be a ArrayProperty"},
        {"an argument too few",
         [](FScriptBuilder& B, int32 Form) {
             B.Context().LocalVariable(Form).Call(FormFunction(TEXT("AddFilePart"))).StringConst(FString(TEXT("a"))).EndFunctionParms();
         },
         "lacks its argument FileName"},
        {"an argument too many",
         [](FScriptBuilder& B, int32 Form) {
             B.Context().LocalVariable(Form).Call(FormFunction(TEXT("GetContentType"))).StringConst(FString(TEXT("a"))).EndFunctionParms();
         },
         "more arguments than parameters"},
        {"a static function on an object",
         [](FScriptBuilder& B, int32 Form) {
             // A static function is called without Context, as the other tests do; here it is
             // placed behind an object.
             B.Context().LocalVariable(Form).Call(UploaderFunction(TEXT("ConvertStringToBytes"))).StringConst(FString(TEXT("a"))).EndFunctionParms();
         },
         "followed by a member function call"},
        {"a result of another kind",
         [](FScriptBuilder& B, int32 Form) {
             // The call returns a byte array, while the target of the assignment is an object
             // variable.
             B.Let().LocalVariable(Form).Call(UploaderFunction(TEXT("ConvertStringToBytes"))).StringConst(FString(TEXT("a"))).EndFunctionParms();
         },
         "another kind than the variable's"},
        {"a member function on an object of another class",
         [](FScriptBuilder& B, int32) {
             // The class of a NewObject expression is known while building, so the mismatch is
             // found here. With Self it shows only while running, as the next test has it.
             B.Context().NewObject(UploaderClass()).Call(FormFunction(TEXT("GetContentType"))).EndFunctionParms();
         },
         "GetContentType is called on an object of class HttpUploader"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        const int32 Form = Builder.AddLocal(TEXT("Form"), EPropertyGenFlags::Object, FormClass());
        Case.Emit(Builder, Form);
        // Completes the script in the regular way, so that the emitted call is the only thing
        // wrong with it.
        Builder.Return().Nothing().EndOfScript();
        FLogCapture Log;
        EXPECT_EQ(Builder.Build(GetTransientPackage(), NAME_None), nullptr);
        // Looks at the first error only if there is one; indexing an empty list would hide the
        // real failure.
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }
}

// The counterpart of the test above: these scripts build, because the object is not known until
// they run, and then ProcessEvent returns false.
TEST_F(FReflectionCallTest, CallsOnAMissingOrWrongObjectFailWhileRunning)
{
    struct FCase
    {
        const char* Label;
        void (*Emit)(FScriptBuilder&);
        const char* Error;
    };
    const FCase Cases[] = {
        {"no object", [](FScriptBuilder& B) { B.Context().NoObject().Call(FormFunction(TEXT("GetContentType"))).EndFunctionParms(); },
         "GetContentType called on no object (HttpMultipartFormData expected)"},
        {"self of another class", [](FScriptBuilder& B) { B.Context().Self().Call(FormFunction(TEXT("GetContentType"))).EndFunctionParms(); },
         "GetContentType called on an object that is not a HttpMultipartFormData"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FScriptBuilder Builder;
        Case.Emit(Builder);
        Builder.Return().Nothing().EndOfScript();
        UFunction* Script = Builder.Build(GetTransientPackage(), NAME_None);
        ASSERT_NE(Script, nullptr);
        FLogCapture Log;
        // The scripts declare no parameters, so there is no memory to pass.
        EXPECT_FALSE(GetTransientPackage()->ProcessEvent(Script, nullptr));
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }
}

TEST_F(FReflectionCallTest, ParameterBlocksRefuseUnknownNamesAndKinds)
{
    // Shared by the cases and left unfilled, since each attempt is refused before a parameter is
    // read; the last case ignores it and makes a block of its own without a function.
    FParameterBlock Block(FormFunction(TEXT("AddFilePart")));
    struct FCase
    {
        const char* Label;
        // Returns whether the attempt succeeded. Find's pointer is reduced to that answer, so one
        // loop can check both Find and Call.
        bool (*Attempt)(const FParameterBlock&);
        const char* Error;
    };
    const FCase Cases[] = {
        {"unknown parameter", [](const FParameterBlock& B) { return B.Find<FString>(TEXT("Nope")) != nullptr; },
         "/Script/Plenvaro.HttpMultipartFormData:AddFilePart has no parameter Nope"},
        {"wrong kind", [](const FParameterBlock& B) { return B.Find<FString>(TEXT("FileContent")) != nullptr; },
         "Parameter FileContent of /Script/Plenvaro.HttpMultipartFormData:AddFilePart is a ArrayProperty, not a StrProperty"},
        {"member function without an object", [](const FParameterBlock& B) { return B.Call(nullptr); }, "Cannot call /Script/Plenvaro.HttpMultipartFormData:AddFilePart on no object"},
        {"member function on another class", [](const FParameterBlock& B) { return B.Call(GetTransientPackage()); }, "/Engine/Transient is not a HttpMultipartFormData"},
        {"no function", [](const FParameterBlock&) { return FParameterBlock(nullptr).Call(nullptr); }, "has no function"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FLogCapture Log;
        EXPECT_FALSE(Case.Attempt(Block));
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }
}

// The parameters of the one-call scripts below: the form to call on and the caller's
// variable, laid out as the engine lays them out.
template <typename TValue>
struct TOneCallParms
{
    // Form comes first because BuildOneCall adds it first; the two orders must change together.
    UObject* Form;
    TValue Variable;
};

// A script over TOneCallParms<TValue> whose one statement Emit writes.
template <typename TValue>
UFunction* BuildOneCall(void (*Emit)(FScriptBuilder& Builder, int32 Form, int32 Variable))
{
    FScriptBuilder Builder;
    // Form is a plain input, while Variable is marked as an output so that the caller sees what
    // the call leaves in it.
    const int32 Form = Builder.AddParameter(TEXT("Form"), EPropertyGenFlags::Object, CPF_None, FormClass());
    // The property kind is derived from TValue, so the script's parameter and the struct's member
    // cannot disagree in type.
    const int32 Variable = Builder.AddParameter(TEXT("Variable"), TPropertyKindOf<TValue>::Value, CPF_OutParm);
    Emit(Builder, Form, Variable);
    Builder.Return().Nothing().EndOfScript();
    UFunction* Script = Builder.Build(GetTransientPackage(), NAME_None);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. A failed build
    // counts as size 0 and fails here, and the null script still goes back to the caller.
    EXPECT_EQ(Script ? Script->GetParmsSize() : 0, static_cast<int32>(sizeof(TOneCallParms<TValue>)));
    return Script;
}

// The allocations of one call that takes Content as its array, by each route; everything
// the call needs is made before counting.
int64 AddFilePartNatively(const TArray<uint8>& Content)
{
    // A fresh form for each measurement, so that every run adds the first part and the growth of
    // the list of parts costs the same.
    UHttpMultipartFormData* Form = NewForm();
    const FString FieldName(TEXT("file"));
    const FString FileName(TEXT("a.csv"));
    const FString ContentType(TEXT("text/csv"));
    return FAllocatorCounts::During([&] { Form->AddFilePart(FieldName, FileName, ContentType, Content); }).Allocations;
}

int64 AddFilePartThroughABlock(const TArray<uint8>& Content)
{
    UHttpMultipartFormData* Form = NewForm();
    FParameterBlock Block(FormFunction(TEXT("AddFilePart")));
    // Copies Content into the block's slot before counting starts, so this copy does not enter the
    // result.
    FillAddFilePart(Block, Content);
    bool bCalled = false;
    // The outcome is stored and checked afterwards, which keeps the assertion out of the counted
    // stretch.
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = Block.Call(Form); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

int64 AddFilePartFromBytecode(const TArray<uint8>& Content)
{
    UFunction* Script = BuildOneCall<TArray<uint8>>([](FScriptBuilder& B, int32 Form, int32 Variable) {
        B.Context().LocalVariable(Form).Call(FormFunction(TEXT("AddFilePart")));
        B.StringConst(FString(TEXT("file"))).StringConst(FString(TEXT("a.csv"))).StringConst(FString(TEXT("text/csv"))).LocalVariable(Variable);
        B.EndFunctionParms();
    });
    // Holds its own copy of Content, made before counting; the call should bind this member and
    // not copy it again.
    TOneCallParms<TArray<uint8>> Parms{NewForm(), Content};
    bool bCalled = false;
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = GetTransientPackage()->ProcessEvent(Script, &Parms); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

UHttpMultipartFormData* NewFormWithAPart()
{
    UHttpMultipartFormData* Form = NewForm();
    // The part is the same small one whatever Content is, so the size of Content affects only the
    // array that the payload is appended to.
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), ToArray("x,y\n"));
    return Form;
}

int64 BuildPayloadNatively(const TArray<uint8>& Content)
{
    UHttpMultipartFormData* Form = NewFormWithAPart();
    // Starts as a copy of Content, so growing a filled array is part of the cost natively as well
    // as through the engine.
    TArray<uint8> OutBytes = Content;
    return FAllocatorCounts::During([&] { Form->BuildPayload(OutBytes); }).Allocations;
}

int64 BuildPayloadThroughABlock(const TArray<uint8>& Content)
{
    UHttpMultipartFormData* Form = NewFormWithAPart();
    FParameterBlock Block(FormFunction(TEXT("BuildPayload")));
    *Block.Find<TArray<uint8>>(TEXT("OutBytes")) = Content;
    bool bCalled = false;
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = Block.Call(Form); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

int64 BuildPayloadFromBytecode(const TArray<uint8>& Content)
{
    UFunction* Script = BuildOneCall<TArray<uint8>>([](FScriptBuilder& B, int32 Form, int32 Variable) {
        B.Context().LocalVariable(Form).Call(FormFunction(TEXT("BuildPayload"))).LocalVariable(Variable).EndFunctionParms();
    });
    TOneCallParms<TArray<uint8>> Parms{NewFormWithAPart(), Content};
    bool bCalled = false;
    const int64 Allocations = FAllocatorCounts::During([&] { bCalled = GetTransientPackage()->ProcessEvent(Script, &Parms); }).Allocations;
    EXPECT_TRUE(bCalled);
    return Allocations;
}

// Each side is a difference between a large and an empty array, which cancels fixed costs such as
// the script's text constants. If the native call takes one allocation more for the large array, a
// route that binds the caller's array also gives 1, and one that copies it first gives 2.
TEST_F(FReflectionCallTest, ByReferenceArraysAreTheCallersOwnStorageNotACopy)
{
    struct FCase
    {
        const char* Label;
        int64 (*ThroughTheEngine)(const TArray<uint8>& Content);
        int64 (*Natively)(const TArray<uint8>& Content);
    };
    const FCase Cases[] = {
        {"FileContent through a parameter block", &AddFilePartThroughABlock, &AddFilePartNatively},
        {"FileContent from bytecode", &AddFilePartFromBytecode, &AddFilePartNatively},
        {"OutBytes through a parameter block", &BuildPayloadThroughABlock, &BuildPayloadNatively},
        {"OutBytes from bytecode", &BuildPayloadFromBytecode, &BuildPayloadNatively},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        EXPECT_EQ(FAllocatorCounts::ExtraForALargeArray(Case.ThroughTheEngine), FAllocatorCounts::ExtraForALargeArray(Case.Natively))
            << "a large array costs the call through the engine no allocation more than the native call";
    }
}

// The frees of one call whose result goes into a slot that holds a previous value or none,
// by each route; everything the call needs is made before counting.
int64 GetContentTypeThroughABlock(bool bHoldingAValue)
{
    UHttpMultipartFormData* Form = NewForm();
    FParameterBlock Block(FormFunction(TEXT("GetContentType")));
    *Block.Find<FString>(TEXT("ReturnValue")) = bHoldingAValue ? FString(TEXT("a previous text")) : FString();
    // The count includes whatever temporaries the call releases, so it means something only when
    // compared with the same route on an empty slot.
    const int64 Frees = FAllocatorCounts::During([&] { Block.Call(Form); }).Frees;
    EXPECT_EQ(*Block.Find<FString>(TEXT("ReturnValue")), Form->GetContentType());
    return Frees;
}

int64 GetContentTypeFromBytecode(bool bHoldingAValue)
{
    UFunction* Script = BuildOneCall<FString>([](FScriptBuilder& B, int32 Form, int32 Variable) {
        B.Let().LocalVariable(Variable).Context().LocalVariable(Form).Call(FormFunction(TEXT("GetContentType"))).EndFunctionParms();
    });
    UHttpMultipartFormData* Form = NewForm();
    // A default-made text owns no block, so in the empty case the assignment has nothing to
    // release.
    TOneCallParms<FString> Parms{Form, bHoldingAValue ? FString(TEXT("a previous text")) : FString()};
    const int64 Frees = FAllocatorCounts::During([&] { GetTransientPackage()->ProcessEvent(Script, &Parms); }).Frees;
    EXPECT_EQ(Parms.Variable, Form->GetContentType());
    return Frees;
}

int64 ConvertStringToBytesThroughABlock(bool bHoldingAValue)
{
    FParameterBlock Block(UploaderFunction(TEXT("ConvertStringToBytes")));
    *Block.Find<FString>(TEXT("InString")) = TEXT("\u00e9\u20ac");
    *Block.Find<TArray<uint8>>(TEXT("ReturnValue")) = bHoldingAValue ? ToArray("previous bytes") : TArray<uint8>();
    // The function is static and so needs no object, unlike GetContentType above.
    const int64 Frees = FAllocatorCounts::During([&] { Block.Call(nullptr); }).Frees;
    EXPECT_EQ(*Block.Find<TArray<uint8>>(TEXT("ReturnValue")), ToArray("\xC3\xA9\xE2\x82\xAC"));
    return Frees;
}

int64 ConvertStringToBytesFromBytecode(bool bHoldingAValue)
{
    UFunction* Script = BuildOneCall<TArray<uint8>>([](FScriptBuilder& B, int32, int32 Variable) {
        B.Let().LocalVariable(Variable).Call(UploaderFunction(TEXT("ConvertStringToBytes"))).StringConst(FString(TEXT("\u00e9\u20ac"))).EndFunctionParms();
    });
    // Form stays null because the emitted statement does not use it; the member is there only to
    // match the common layout.
    TOneCallParms<TArray<uint8>> Parms{nullptr, bHoldingAValue ? ToArray("previous bytes") : TArray<uint8>()};
    const int64 Frees = FAllocatorCounts::During([&] { GetTransientPackage()->ProcessEvent(Script, &Parms); }).Frees;
    EXPECT_EQ(Parms.Variable, ToArray("\xC3\xA9\xE2\x82\xAC"));
    return Frees;
}

// Runs each route with a filled and with an empty slot. If a call frees two temporaries of its
// own, the counts must be 3 and 2; equal counts would mean that the old value was overwritten
// without being released.
TEST_F(FReflectionCallTest, AResultSlotReleasesTheValueItHeld)
{
    struct FCase
    {
        const char* Label;
        int64 (*FreesOfACall)(bool bHoldingAValue);
    };
    const FCase Cases[] = {
        {"GetContentType through a parameter block", &GetContentTypeThroughABlock},
        {"GetContentType from bytecode", &GetContentTypeFromBytecode},
        {"ConvertStringToBytes through a parameter block", &ConvertStringToBytesThroughABlock},
        {"ConvertStringToBytes from bytecode", &ConvertStringToBytesFromBytecode},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // Once before counting, so that nothing made on first use is counted.
        Case.FreesOfACall(false);
        EXPECT_EQ(Case.FreesOfACall(true) - Case.FreesOfACall(false), 1) << "the previous value is released, once";
    }
}

// Invoke gets a null result slot, so the entry point has to make one and destroy it again. The
// return value inside the block is left alone, although the frame points at the block's memory.
TEST_F(FReflectionCallTest, InvokeGivesAnEntryPointWithoutAResultSlotOneOfItsOwn)
{
    struct FCase
    {
        const char* Label;
        UFunction* Function;
        // The text parameter to fill, or nullptr.
        const TCHAR* TextParameter;
        // Whether the block's own return value is still empty.
        bool (*ReturnValueUntouched)(const FParameterBlock& Block);
    };
    const FCase Cases[] = {
        {"text result", FormFunction(TEXT("GetContentType")), nullptr,
         [](const FParameterBlock& Block) { return !Block.Find<FString>(TEXT("ReturnValue"))->HasStorage(); }},
        {"byte-array result", UploaderFunction(TEXT("ConvertStringToBytes")), TEXT("InString"),
         [](const FParameterBlock& Block) { return !Block.Find<TArray<uint8>>(TEXT("ReturnValue"))->HasStorage(); }},
    };
    // Serves both cases; the static conversion has no use for it.
    UHttpMultipartFormData* Form = NewForm();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FParameterBlock Block(Case.Function);
        if (Case.TextParameter)
        {
            *Block.Find<FString>(Case.TextParameter) = TEXT("\u00e9\u20ac");
        }
        // Null code makes the entry point take its arguments from the block, which is why the text
        // is filled in beforehand.
        FFrame Stack(Form, Case.Function, Block.GetData(), nullptr, Case.Function->ChildProperties);
        FLogCapture Log;
        // The block, the frame and the log capture are made before this, so only what happens
        // inside Invoke is counted.
        const FAllocatorCounts Counts = FAllocatorCounts::During([&] { Case.Function->Invoke(Form, Stack, nullptr); });
        EXPECT_FALSE(Stack.HasError());
        EXPECT_TRUE(Log.GetErrors().empty()) << (Log.GetErrors().empty() ? "" : Log.GetErrors()[0]);
        // Without this the next check would also hold for a call that did nothing, with 0
        // allocations and 0 frees.
        EXPECT_GT(Counts.Allocations, 0) << "the result was made";
        EXPECT_EQ(Counts.Frees, Counts.Allocations) << "and released with the slot made for it";
        EXPECT_TRUE(Case.ReturnValueUntouched(Block)) << "the block's return value is not that slot";
    }
}
}
