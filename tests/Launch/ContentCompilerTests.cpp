/*
 * Checks the graph compiler from two sides: bad sources must be refused with an exact message,
 * line and column, and good ones must compile, run and print exact values. Sources are built as
 * strings in memory and passed to FContentGraph::LoadFromText along with one fixed set of
 * command-line values. Most good graphs are judged by the parameter block left after the call,
 * which keeps exact code units and bytes; the large one is judged by its log lines. Graphs reuse
 * the same names, so garbage is collected between them.
 */
#include "ContentGraph.h"
#include "Function.h"
#include "LaunchTestSupport.h"
#include "ParameterBlock.h"
#include "Property.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

#include <string>
#include <vector>

namespace
{
// The order here is the order in which the error for an unknown $Name lists the values. Tests also
// write $UploadUrl and $uploadurl, so lookup must ignore case. None of the graphs run here uploads
// anything, so the URL serves only as text to be copied and printed.
const FGraphCommandLineValues Values = {{TEXT("UploadURL"), TEXT("http://127.0.0.1:1/up")}, {TEXT("Content"), TEXT("")}};

class FContentCompilerTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The sources import /Script/Plenvaro and name
    // its classes, so those classes must be registered before a graph is compiled.
    static void SetUpTestSuite()
    {
        ProcessNewlyLoadedUObjects();
    }

    // Each graph's package is collected before the next one of the same name is made.
    void TearDown() override
    {
        CollectGarbage();
    }

    // Returns the error for Source, or the marker "(compiled)" if there was none. No expected
    // message equals the marker, so a bad source that is wrongly accepted shows up as a plain
    // mismatch in the caller's comparison.
    static std::string CompileError(const std::string& Source)
    {
        // TearDown runs once per test, but one test calls this in a loop and each graph is named
        // Bad.graph. Collecting here clears what the previous call left before the name is used
        // again.
        CollectGarbage();
        FContentGraph Graph;
        FString Message;
        if (Graph.LoadFromText(TEXT("Bad.graph"), Source, Values, Message))
        {
            return "(compiled)";
        }
        return Message.ToUtf8();
    }

    // Runs the graph and returns what each print received: a text's UTF-16 code units, or
    // an array's bytes widened to code units.
    static std::vector<std::u16string> RunAndCollectPrints(const std::string& Source)
    {
        FContentGraph Graph;
        FString Message;
        // A gtest ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here. The null check below then ends the helper with an empty list, which the
        // callers' comparisons report as well.
        EXPECT_TRUE(Graph.LoadFromText(TEXT("Good.graph"), Source, Values, Message)) << Message.ToUtf8();
        std::vector<std::u16string> Printed;
        UFunction* Function = Graph.GetFunction();
        if (!Function)
        {
            return Printed;
        }
        // The function is called through a block owned by this helper rather than through
        // Graph.Run(), because the values must still be readable after the call. Parms has to
        // outlive the loop below, which reads directly from its memory.
        const FParameterBlock Parms(Function);
        EXPECT_TRUE(Parms.Call(Function->GetOuter()));
        for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
        {
            // The property list is walked in declaration order, so the result follows the order of
            // the print statements. Properties without CPF_Parm are not what a print received and
            // are left out.
            if (!Property->HasAnyPropertyFlags(CPF_Parm))
            {
                continue;
            }
            void* Value = Property->ContainerPtrToValuePtr(Parms.GetData());
            // The property's kind decides which type the raw address is cast to. A parameter of
            // another kind would add nothing to the result, so the caller would see a shorter
            // list.
            if (Property->GetKind() == EPropertyGenFlags::Str)
            {
                const FString& Text = *static_cast<FString*>(Value);
                // The explicit length keeps a U+0000 inside the text; building from the pointer
                // alone would stop at it.
                Printed.emplace_back(*Text, static_cast<std::size_t>(Text.Len()));
            }
            else if (Property->GetKind() == EPropertyGenFlags::Array)
            {
                // The cast takes an array parameter to hold uint8, which fits the language's bytes
                // type. Each byte becomes one code unit, so 0xC3 is stored as 0x00C3 and texts and
                // bytes fit in the same list.
                const TArray<uint8>& Bytes = *static_cast<TArray<uint8>*>(Value);
                Printed.emplace_back(Bytes.begin(), Bytes.end());
            }
        }
        return Printed;
    }
};

// A source and the whole message it must give, position included. A change to the wording in the
// compiler therefore needs the same change in the table.
struct FBadContent
{
    const char* Source;
    const char* Message;
};

const FBadContent BadContent[] = {
    // Characters and texts.
    {"text A = \"x\xFF\"\n", "Bad.graph:1:12: the file is not valid UTF-8 (byte 0xFF)"},
    {"text A = \"\xC0\x80\"\n", "Bad.graph:1:11: the file is not valid UTF-8 (byte 0xC0)"},
    {"text A = \"\xED\xA0\x80\"\n", "Bad.graph:1:11: the file is not valid UTF-8 (byte 0xED)"},
    {"text A = @\n", "Bad.graph:1:10: unexpected character \"@\""},
    {"\n  text A = \"open\n", "Bad.graph:2:12: the text is not closed by \" on its line"},
    {"text A = \"a\\qb\"\n", "Bad.graph:1:12: unknown escape \"\\q\"; the escapes are \\uXXXX, \\r, \\n, \\t, \\\" and \\\\"},
    {"text A = \"\\u12G4\"\n", "Bad.graph:1:11: \"\\u\" needs four hexadecimal digits, as in \\u00E9"},
    {"text A = \"\\u12\"\n", "Bad.graph:1:11: \"\\u\" needs four hexadecimal digits, as in \\u00E9"},
    {"text A = \"a\x01\"\n", "Bad.graph:1:12: control character U+0001 in a text; write it as an escape such as \\u0001"},
    // Columns count characters: two-, three- and four-byte ones (the last two UTF-16 units) before the fault.
    {"text A = \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\" @\n", "Bad.graph:1:16: unexpected character \"@\""},
    // A byte order mark starts a file without taking a column; anywhere else, it and every other
    // character that shows nothing is named by its code point.
    {"\xEF\xBB\xBF" "text A = @\n", "Bad.graph:1:10: unexpected character \"@\""},
    {"\xEF\xBB\xBF\xEF\xBB\xBF" "text A\n", "Bad.graph:1:1: unexpected character U+FEFF"},
    {"\xEF\xBB\xBF\n\ntext A = \"x\"\xEF\xBB\xBF\n", "Bad.graph:3:13: unexpected character U+FEFF"},
    {"\xC2\xA0text A\n", "Bad.graph:1:1: unexpected character U+00A0"},
    {"text A = \xC2\x85\n", "Bad.graph:1:10: unexpected character U+0085"},
    {"text A =\xE2\x80\x8B\"x\"\n", "Bad.graph:1:9: unexpected character U+200B"},
    {"text A = \xE2\x80\xAE\"x\"\n", "Bad.graph:1:10: unexpected character U+202E"},
    {"text A = \xF3\xA0\x80\x81\n", "Bad.graph:1:10: unexpected character U+E0001"},
    {"text A = \x7F\n", "Bad.graph:1:10: unexpected character U+007F"},
    {"text A = \"a\\\xC2\xA0\"\n", "Bad.graph:1:12: unknown escape \"\\\" followed by U+00A0; the escapes are \\uXXXX, \\r, \\n, \\t, \\\" and \\\\"},
    // Syntax.
    {"text\n", "Bad.graph:1:1: expected a statement (import, text, bytes, object, print, an assignment or a call), found \"text\""},
    {"text A = \n", "Bad.graph:1:10: expected a value (a text, $Name, a variable, a call or new ClassName), found the end of the line"},
    {"text A = \"a\" \"b\"\n", "Bad.graph:1:14: expected the end of the line, found a text"},
    {"import Script/Plenvaro\n", "Bad.graph:1:8: expected a package path such as /Script/Plenvaro, found \"Script\""},
    {"import /Script/Plenvaro\nHttpUploader.UploadCSV(URL \"x\")\n", "Bad.graph:2:28: expected \":\" after the parameter name, found a text"},
    {"import /Script/Plenvaro\nHttpUploader.UploadCSV(URL: \"x\"\n", "Bad.graph:3:1: expected \",\" or \")\", found the end of the file"},
    {"print\n", "Bad.graph:1:6: expected a variable name, found the end of the line"},
    {"text A = $\n", "Bad.graph:1:11: expected the name of a command-line value after \"$\", found the end of the line"},
    // Names.
    {"import /Script/Nowhere\n", "Bad.graph:1:8: unknown package \"/Script/Nowhere\""},
    {"Uploader.UploadCSV()\n", "Bad.graph:1:1: unknown name \"Uploader\": no variable of that name and no class of that name in the imported packages (none imported)"},
    {"import /Script/Plenvaro\nobject F = new Form\n", "Bad.graph:2:16: unknown name \"Form\": no variable of that name and no class of that name in the imported packages (/Script/Plenvaro)"},
    {"import /Script/Plenvaro\nHttpUploader.Upload()\n", "Bad.graph:2:14: class HttpUploader has no function \"Upload\" that graphs can call"},
    {"import /Script/Plenvaro\nHttpUploader.UploadCSV(URL: \"u\", File: \"f\")\n", "Bad.graph:2:34: \"UploadCSV\" has no parameter \"File\""},
    {"import /Script/Plenvaro\ntext A = HttpUploader.ConvertStringToBytes(ReturnValue: \"x\")\n", "Bad.graph:2:44: \"ConvertStringToBytes\" has no parameter \"ReturnValue\""},
    {"text A = B\n", "Bad.graph:1:10: undeclared variable \"B\""},
    {"B = \"x\"\n", "Bad.graph:1:1: undeclared variable \"B\""},
    {"print B\n", "Bad.graph:1:7: undeclared variable \"B\""},
    {"text A = A\n", "Bad.graph:1:10: undeclared variable \"A\""},
    {"text A\nbytes A\n", "Bad.graph:2:7: \"A\" is already declared on line 1"},
    {"text A = $UploadUrl\ntext B = $Port\n", "Bad.graph:2:10: unknown command-line value \"$Port\"; the values are $UploadURL, $Content"},
    // Arguments and kinds.
    {"import /Script/Plenvaro\nHttpUploader.UploadCSV(URL: \"u\", FileName: \"f\")\n", "Bad.graph:2:14: missing argument \"FileContent\" of \"UploadCSV\""},
    {"import /Script/Plenvaro\nbytes B\nHttpUploader.UploadCSV(URL: \"u\", URL: \"v\", FileName: \"f\", FileContent: B)\n", "Bad.graph:3:34: argument \"URL\" is given twice"},
    {"import /Script/Plenvaro\nHttpUploader.UploadCSV(URL: \"u\", FileName: \"f\", FileContent: \"csv\")\n", "Bad.graph:2:62: parameter \"FileContent\" takes bytes, but the value is text"},
    {"import /Script/Plenvaro\nbytes B\nHttpUploader.UploadCSV(URL: B, FileName: \"f\", FileContent: B)\n", "Bad.graph:3:29: parameter \"URL\" takes text, but the value is bytes"},
    {"import /Script/Plenvaro\nobject F = new HttpMultipartFormData\nF.BuildPayload(OutBytes: HttpUploader.ConvertStringToBytes(InString: \"x\"))\n",
     "Bad.graph:3:26: parameter \"OutBytes\" is an output; it takes a variable of bytes"},
    {"import /Script/Plenvaro\ntext T = \"x\"\nobject F = new HttpMultipartFormData\nF.BuildPayload(OutBytes: T)\n", "Bad.graph:4:26: parameter \"OutBytes\" takes bytes, but the value is text"},
    {"import /Script/Plenvaro\nbytes B\nbytes C = HttpUploader.UploadCSV(URL: \"u\", FileName: \"f\", FileContent: B)\n", "Bad.graph:3:24: \"UploadCSV\" gives no value"},
    {"import /Script/Plenvaro\ntext T = HttpUploader.ConvertStringToBytes(InString: \"x\")\n", "Bad.graph:2:10: \"T\" is text, but the value is bytes"},
    {"import /Script/Plenvaro\nobject F = new HttpMultipartFormData\ntext T = \"x\"\nT = F\n", "Bad.graph:4:5: \"T\" is text, but the value is an object of class HttpMultipartFormData"},
    {"object F\n", "Bad.graph:1:8: object variable \"F\" needs a value, as in object F = new ClassName"},
    {"import /Script/Plenvaro\nobject U = new HttpUploader\nU.ConvertStringToBytes(InString: \"x\")\n",
     "Bad.graph:3:3: \"ConvertStringToBytes\" is static; call it on its class, as in HttpUploader.ConvertStringToBytes(...)"},
    {"import /Script/Plenvaro\nHttpMultipartFormData.GetContentType()\n", "Bad.graph:2:23: \"GetContentType\" is not static; call it on an object of class HttpMultipartFormData"},
    {"text T = \"x\"\nT.GetContentType()\n", "Bad.graph:2:1: \"T\" is text; functions are called on objects and classes"},
};
}

TEST_F(FContentCompilerTest, BadContentIsNamedByLineAndColumn)
{
    for (const FBadContent& Case : BadContent)
    {
        // EXPECT lets the remaining cases run after a mismatch, and the source is printed because
        // the cases have no names of their own.
        EXPECT_EQ(CompileError(Case.Source), Case.Message) << Case.Source;
    }
}

// One statement whose value is Depth calls, each the argument of the one before.
std::string NestedCalls(int32 Depth, bool bClosed)
{
    std::string Source = "import /Script/Plenvaro\nbytes B = ";
    for (int32 Level = 0; Level < Depth; ++Level)
    {
        Source += "HttpUploader.ConvertStringToBytes(InString: ";
    }
    Source += "\"x\"";
    // Without the closing parentheses the statement is also a syntax error at its end. That shows
    // which fault is reported first.
    Source += bClosed ? std::string(static_cast<std::size_t>(Depth), ')') + "\n" : std::string();
    return Source;
}

// The column of the call at Level (from 1) of NestedCalls.
std::string ColumnOfCall(int32 Level)
{
    // "bytes B = " is 10 characters, so the first call starts at column 11, and each
    // "HttpUploader.ConvertStringToBytes(InString: " adds 44. Level 2 is at 55, level 255 at 11187
    // and level 256 at 11231. A change to the text built by NestedCalls must be carried over here.
    return std::to_string(11 + 44 * (Level - 1));
}

TEST_F(FContentCompilerTest, CallsNestedPastTheLimitAreRefusedWhereTheyStart)
{
    // The position is that of call 256, the first one over the limit, however many follow it.
    const std::string TooDeep = "Bad.graph:2:" + ColumnOfCall(256) + ": calls are nested more than 255 deep; keep inner results in variables";
    struct FCase
    {
        int32 Depth;
        bool bClosed;
        std::string Message;
    };
    // With 255 calls the innermost takes "x" correctly, but its bytes are then given to call 254,
    // which wants text, so the error is at call 255. The depths of 15,000 and 20,000 check that
    // refusal comes at the limit, before the parser goes deeper or misses the closing parentheses.
    const FCase Cases[] = {
        // At the limit the whole statement is read: only the kinds are wrong.
        {255, true, "Bad.graph:2:" + ColumnOfCall(255) + ": parameter \"InString\" takes text, but the value is bytes"},
        {256, true, TooDeep},
        {20000, false, TooDeep},
        {15000, true, TooDeep},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CompileError(NestedCalls(Case.Depth, Case.bClosed)), Case.Message) << Case.Depth;
    }
}

// Declarations of the text variables First (= "first"), Count - 2 fillers each holding
// its number and Last (= "last"), one per line, then Prints lines "print First" or
// "print Last" by turns.
std::string ManyVariables(int32 Count, int32 Prints)
{
    std::string Source = "text First = \"first\"\n";
    // Starting at 2 and stopping before Count leaves room for First and Last, so Count is the
    // total of declared variables. Filler F2 holds "2", which makes a value read from the wrong
    // variable easy to identify.
    for (int32 Index = 2; Index < Count; ++Index)
    {
        Source += "text F" + std::to_string(Index) + " = \"" + std::to_string(Index) + "\"\n";
    }
    Source += "text Last = \"last\"\n";
    for (int32 Index = 0; Index < Prints; ++Index)
    {
        Source += Index % 2 ? "print Last\n" : "print First\n";
    }
    return Source;
}

TEST_F(FContentCompilerTest, VariablesPastSixteenBitsOfIndexEachKeepTheirOwnValue)
{
    // The prints' parameters come first: First is variable 2, Last 70,001. Cut to 16 bits,
    // filler 65,537 (variable 65,538) would overwrite First, and Last would be filler 4,464.
    const std::vector<std::u16string> Printed = RunAndCollectPrints(ManyVariables(70000, 2));
    EXPECT_EQ(Printed, (std::vector<std::u16string>{u"first", u"last"}));
}

TEST_F(FContentCompilerTest, AGraphWithManyVariablesAndManyReadsCompilesAndRuns)
{
    // Work per read that grows with the number of variables makes this graph take hours.
    constexpr int32 Half = 0x8000;
    // Each variable copies the one before it, so "x" has to pass through all 32,768 of them to
    // reach the last.
    std::string Source = "text V0 = \"x\"\n";
    for (int32 Index = 1; Index < Half; ++Index)
    {
        Source += "text V" + std::to_string(Index) + " = V" + std::to_string(Index - 1) + "\n";
    }
    // Reads the variable declared last, the worst case for a lookup that scans from the first. V0
    // keeps its value "x", so the repeats do not alter what is printed.
    const std::string Reads = "V0 = V" + std::to_string(Half - 1) + "\n";
    for (int32 Index = 0; Index < 300000; ++Index)
    {
        Source += Reads;
    }
    for (int32 Index = 0; Index < Half; ++Index)
    {
        Source += "print V" + std::to_string(Index) + "\n";
    }
    FContentGraph Graph;
    FString Message;
    ASSERT_TRUE(Graph.LoadFromText(TEXT("Large.graph"), Source, Values, Message)) << Message.ToUtf8();
    // Capturing starts after compilation, so the lines counted below come from the run alone.
    FLogCapture Log;
    ASSERT_TRUE(Graph.Run());
    const std::vector<std::string> Lines = Log.GetLines();
    // One line for each of the 32,768 prints and one more.
    ASSERT_EQ(Lines.size(), static_cast<std::size_t>(Half) + 1);
    EXPECT_EQ(Lines.back(), "LogContent: Display: Large.graph:" + std::to_string(2 * Half + 300000) + ": V" + std::to_string(Half - 1) + " = x");
}

TEST_F(FContentCompilerTest, TextEscapesGiveExactCodeUnits)
{
    const std::vector<std::u16string> Printed = RunAndCollectPrints(
        "text T = \"\\u0000\\uD800x\\uDFFF\\r\\n\\t\\\"\\\\\xC3\xA9\xF0\x9F\x98\x80 \\u00e9\"  # comment\r\n"
        "print T\n");
    ASSERT_EQ(Printed.size(), 1u);
    // The length is given because the text begins with U+0000. The 14 units are one for each
    // character except U+1F600, which takes two.
    EXPECT_EQ(Printed[0], std::u16string(u"\0\xD800x\xDFFF\r\n\t\"\\\u00E9\U0001F600 \u00E9", 14));
}

TEST_F(FContentCompilerTest, ALeadingByteOrderMarkIsDropped)
{
    const std::vector<std::u16string> Printed = RunAndCollectPrints("\xEF\xBB\xBF" "text T = \"\xEF\xBB\xBF" "x\"\nprint T\n");
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0], u"\uFEFFx") << "only the mark at the very start is dropped";
}

TEST_F(FContentCompilerTest, GraphCallsTheModuleByNameWithValuesFromTheCommandLine)
{
    // Covers a static call, a new object, calls on that object, and arguments given out of order
    // and over several lines. Before is read while the form is still fresh, and Body starts as a
    // copy of B so that the effect of an output argument on existing content can be seen.
    const std::vector<std::u16string> Printed = RunAndCollectPrints(
        "import /Script/Plenvaro\n"
        "text Url = $uploadurl\n"
        "bytes B = HttpUploader.ConvertStringToBytes(InString: \"\\u00E9\\uD800!\")\n"
        "object F = new HttpMultipartFormData\n"
        "text Before = F.GetContentType()\n"
        "F.AddFilePart(\n"
        "    ContentType: \"t\", FileName: \"n\",\n"
        "    FieldName: \"f\", FileContent: B\n"
        ")\n"
        "bytes Body = B\n"
        "F.BuildPayload(OutBytes: Body)\n"
        "print Url\nprint B\nprint Before\nprint Body\n");
    ASSERT_EQ(Printed.size(), 4u);
    EXPECT_EQ(Printed[0], u"http://127.0.0.1:1/up");
    // U+00E9 becomes its two UTF-8 bytes, while the lone surrogate has no UTF-8 form and becomes
    // "?".
    EXPECT_EQ(Printed[1], (std::u16string{0xC3, 0xA9, u'?', u'!'}));
    // Nothing follows "boundary=" because the content type was read before the payload was built.
    EXPECT_EQ(Printed[2], u"multipart/form-data; boundary=");
    const std::u16string& Body = Printed[3];
    // The sum is the 4 bytes Body already held, 126 for the part's delimiter and headers, 4 for
    // the file's content and 55 for the closing delimiter. BuildPayload therefore appends to its
    // output rather than replacing it.
    ASSERT_EQ(Body.size(), 4u + 126u + 4u + 55u);
    EXPECT_EQ(Body.substr(0, 4), Printed[1]);
    EXPECT_EQ(Body.substr(4, 17), u"------UE4Boundary");
    // Skips the 4 old bytes and the delimiter's leading "--". The boundary has 47 characters: four
    // hyphens, UE4Boundary and 32 more. It differs between runs, so it is taken from the body and
    // then expected again at the end.
    const std::u16string Boundary = Body.substr(6, 47);
    EXPECT_EQ(Body.substr(4 + 49), u"\r\nContent-Disposition: form-data; name=\"f\"; filename=\"n\"\r\nContent-Type: t\r\n\r\n" + Printed[1] + u"\r\n--" + Boundary + u"--\r\n");
}
