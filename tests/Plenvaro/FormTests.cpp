/*
 * Checks what adding file parts does to a multipart form: the boundary and closing delimiter made
 * with the first part, the header text of a part, the copied content and the memory used. Tests
 * create a form, add parts through AddFilePart and compare the getters' results with texts put
 * together here by ExpectedHeader and AsInHeader. Header rendering is driven by a table of inputs
 * paired with their expected forms. Two tests compare FMemory's running counters before and after
 * a step, so whatever else allocates or releases in between would spoil them.
 */
#include "HttpMultipartFormData.h"

#include "HttpUploader.h"
#include "Memory.h"
#include "TestForms.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// Shared sample content; a test that wants to change it must take a copy first, as later tests
// compare against it.
const TArray<uint8> SomeBytes = {'a', ',', 'b'};

// Lowercase digits are rejected on purpose, so a boundary written with a to f fails the test.
bool IsUppercaseHexDigit(TCHAR Char)
{
    return (Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('A') && Char <= TEXT('F'));
}

// Returns the difference of the global allocation counter around one construction. The class
// argument is evaluated before the body starts, so allocations made by StaticClass() are not
// counted. The new object is not kept by the caller and is left to the garbage collector.
uint64 AllocationsToMake(UClass* Class)
{
    const uint64 Before = FMemory::GetAllocationCount();
    UObject* Object = StaticConstructObject_Internal(Class, GetTransientPackage(), NAME_None, RF_NoFlags, Class);
    EXPECT_NE(Object, nullptr);
    return FMemory::GetAllocationCount() - Before;
}

// The factory's own allocations are those for an object of a class without fields; the
// form's constructor adds none.
TEST(UHttpMultipartFormData, StartsEmptyWithoutStorageAndAllocatesNothing)
{
    // These two results are dropped: one construction of each class beforehand keeps first-use
    // costs out of the comparison that follows.
    AllocationsToMake(UHttpUploader::StaticClass());
    AllocationsToMake(UHttpMultipartFormData::StaticClass());
    EXPECT_EQ(AllocationsToMake(UHttpMultipartFormData::StaticClass()), AllocationsToMake(UHttpUploader::StaticClass()));
    // Clears away the four objects made above, which nothing refers to.
    CollectGarbage();

    const FFormPtr Form = MakeForm();
    EXPECT_FALSE(Form->GetBoundary().HasStorage());
    EXPECT_FALSE(Form->GetClosingDelimiter().HasStorage());
    EXPECT_FALSE(Form->GetParts().HasStorage());
    EXPECT_EQ(Form->GetContentType(), TEXT("multipart/form-data; boundary="));
}

TEST(UHttpMultipartFormData, FirstPartMakesTheBoundaryAndLaterPartsKeepIt)
{
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), SomeBytes);

    // A copy, not a reference: the comparisons after the later calls need the value from the first
    // call, or the form would be compared with itself.
    const FString Boundary = Form->GetBoundary();
    ASSERT_EQ(Boundary.Len(), 47);
    EXPECT_TRUE(Boundary.StartsWith(TEXT("----UE4Boundary")));
    // The prefix takes indexes 0 to 14, which leaves 32 digits at 15 to 46 for a length of 47.
    for (int32 Index = 15; Index < 47; ++Index)
    {
        EXPECT_TRUE(IsUppercaseHexDigit(Boundary[Index])) << "character " << Index;
    }
    EXPECT_EQ(Form->GetClosingDelimiter(), TEXT("\r\n--") + Boundary + TEXT("--\r\n"));
    // 2 for the line break, 2 dashes, 47 for the boundary, 2 dashes and 2 for the last line break
    // make 55.
    EXPECT_EQ(Form->GetClosingDelimiter().Len(), 55);
    EXPECT_EQ(Form->GetContentType(), TEXT("multipart/form-data; boundary=") + Boundary);

    Form->AddFilePart(TEXT("second"), TEXT("b.bin"), TEXT("application/octet-stream"), SomeBytes);
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), SomeBytes);
    EXPECT_EQ(Form->GetBoundary(), Boundary);
    EXPECT_EQ(Form->GetClosingDelimiter(), TEXT("\r\n--") + Boundary + TEXT("--\r\n"));
    ASSERT_EQ(Form->GetParts().Num(), 3);
    for (const FMultipartPart& Part : Form->GetParts())
    {
        EXPECT_TRUE(Part.Header.StartsWith(*(TEXT("--") + Boundary + TEXT("\r\n"))));
    }
    EXPECT_EQ(Form->GetParts()[0].Header, Form->GetParts()[2].Header) << "repeated names are kept as they come";
}

TEST(UHttpMultipartFormData, TwoFormsKeepTheirOwnBoundariesAndParts)
{
    const FFormPtr First = MakeForm();
    const FFormPtr Second = MakeForm();
    First->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), SomeBytes);
    // Checked after the first form has its boundary, so one shared between forms would show up
    // here.
    EXPECT_TRUE(Second->GetBoundary().IsEmpty());
    EXPECT_EQ(Second->GetParts().Num(), 0);

    Second->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), SomeBytes);
    EXPECT_NE(First->GetBoundary(), Second->GetBoundary());
    EXPECT_EQ(First->GetParts().Num(), 1);
}

TEST(UHttpMultipartFormData, KeepsItsOwnCopyOfTheContent)
{
    const FFormPtr Form = MakeForm();
    TArray<uint8> Content = SomeBytes;
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), Content);
    // Overwriting an element and then growing the array covers both ways the caller's later
    // changes could reach the form.
    Content[0] = 'z';
    Content.Add('!');
    EXPECT_EQ(Form->GetParts()[0].Content, SomeBytes);

    Form->AddFilePart(TEXT("file"), TEXT("empty.csv"), TEXT("text/csv"), TArray<uint8>());
    ASSERT_EQ(Form->GetParts().Num(), 2);
    EXPECT_FALSE(Form->GetParts()[1].Content.HasStorage());
}

// The header as the format lays it out, from the three texts as they stand in it.
FString ExpectedHeader(const FString& Boundary, const FString& FieldName, const FString& FileName, const FString& ContentType)
{
    // Escapes nothing itself, so callers pass texts already in their escaped form. With a
    // 47-character boundary the fixed text comes to 123 characters: 2 + 47 + 40 + 13 + 17 + 4,
    // split where the arguments go in.
    return TEXT("--") + Boundary + TEXT("\r\nContent-Disposition: form-data; name=\"") + FieldName + TEXT("\"; filename=\"") + FileName
        + TEXT("\"\r\nContent-Type: ") + ContentType + TEXT("\r\n\r\n");
}

struct FHeaderCase
{
    // Becomes the end of the generated test's name, so it must be unique in the table and hold
    // only letters and digits.
    const char* Name;
    FString FieldName;
    FString FileName;
    FString ContentType;
    // The three texts as the header holds them.
    FString HeaderFieldName;
    FString HeaderFileName;
    FString HeaderContentType;
};

// Joins the text in pieces because a literal with a zero inside would be read only up to that
// zero.
FString WithNul(const TCHAR* Before, const TCHAR* After)
{
    FString Result(Before);
    Result += TCHAR(0);
    Result += After;
    return Result;
}

FString Repeated(TCHAR Char, int32 Count)
{
    FString Result;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Result += Char;
    }
    return Result;
}

// Each row gives three inputs, then the same three as rendered. A percent sign is not escaped, so
// a literal %22 in an input looks the same as an escaped quote. In the row with zeros, a quote in
// front of the zero still becomes %22 while everything behind it is dropped. In the last row 3000
// quotes grow to 9000 characters, for a header of 123 + 5000 + 9000 + 7000 = 21123.
const FHeaderCase HeaderCases[] = {
    {"Plain", TEXT("file"), TEXT("report.csv"), TEXT("text/csv"), TEXT("file"), TEXT("report.csv"), TEXT("text/csv")},
    {"Empty", TEXT(""), TEXT(""), TEXT(""), TEXT(""), TEXT(""), TEXT("")},
    {"QuotesInNamesAreEscapedNotInType", TEXT("a\"b"), TEXT("\"x\".csv"), TEXT("text/csv; charset=\"utf-8\""),
        TEXT("a%22b"), TEXT("%22x%22.csv"), TEXT("text/csv; charset=\"utf-8\"")},
    {"LineBreaksAreEscapedEverywhere", TEXT("a\r\nb"), TEXT("x\ny\rz"), TEXT("text/csv\r\nX-Injected: 1"),
        TEXT("a%0D%0Ab"), TEXT("x%0Ay%0Dz"), TEXT("text/csv%0D%0AX-Injected: 1")},
    {"OtherCharactersStand", TEXT("a;b=c"), TEXT("C:\\dir\\100%.csv"), TEXT("text/csv;%22"),
        TEXT("a;b=c"), TEXT("C:\\dir\\100%.csv"), TEXT("text/csv;%22")},
    {"OutsideAscii", TEXT("\u00E9t\u00E9"), TEXT("\u20AC\U0001F600.csv"), TEXT("text/\u00E9"),
        TEXT("\u00E9t\u00E9"), TEXT("\u20AC\U0001F600.csv"), TEXT("text/\u00E9")},
    {"CutAtFirstNul", WithNul(TEXT("fi"), TEXT("le")), WithNul(TEXT("a\""), TEXT("\"b")), WithNul(TEXT("text/csv"), TEXT("\r\n")),
        TEXT("fi"), TEXT("a%22"), TEXT("text/csv")},
    {"LongNames", Repeated(TEXT('n'), 5000), Repeated(TEXT('"'), 3000), Repeated(TEXT('t'), 7000),
        Repeated(TEXT('n'), 5000), []() { FString Quotes; for (int32 Index = 0; Index < 3000; ++Index) { Quotes += TEXT("%22"); } return Quotes; }(),
        Repeated(TEXT('t'), 7000)},
};

class FPartHeader : public testing::TestWithParam<FHeaderCase>
{
};

TEST_P(FPartHeader, RendersFourLinesWithEscapedNames)
{
    const FHeaderCase& Case = GetParam();
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(Case.FieldName, Case.FileName, Case.ContentType, SomeBytes);
    const FString& Header = Form->GetParts()[0].Header;

    EXPECT_EQ(Header, ExpectedHeader(Form->GetBoundary(), Case.HeaderFieldName, Case.HeaderFileName, Case.HeaderContentType));
    // Follows from the line above, but ties the fixed share of the header to a number.
    EXPECT_EQ(Header.Len(), 123 + Case.HeaderFieldName.Len() + Case.HeaderFileName.Len() + Case.HeaderContentType.Len());
}

INSTANTIATE_TEST_SUITE_P(UHttpMultipartFormData, FPartHeader, testing::ValuesIn(HeaderCases),
    [](const testing::TestParamInfo<FHeaderCase>& Info) { return std::string(Info.param.Name); });

TEST(UHttpMultipartFormData, TheUploadPartHasA135CharacterHeaderPlusTheFileName)
{
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("scores.csv"), TEXT("text/csv"), SomeBytes);
    // 135 is the fixed 123 plus 4 for "file" and 8 for "text/csv"; the file name adds 10.
    EXPECT_EQ(Form->GetParts()[0].Header.Len(), 135 + 10);
}

// How a text stands in the header: line breaks always, and quotes in the quoted names,
// become their percent codes.
FString AsInHeader(const FString& Text, bool bQuoted)
{
    // Goes through the text once, so the percent signs it writes are not escaped again. It does
    // not cut at a zero character, so it suits only texts without one.
    FString Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR Char = Text[Index];
        if (Char == TEXT('\r'))
        {
            Result += TEXT("%0D");
        }
        else if (Char == TEXT('\n'))
        {
            Result += TEXT("%0A");
        }
        else if (Char == TEXT('"') && bQuoted)
        {
            Result += TEXT("%22");
        }
        else
        {
            Result += Char;
        }
    }
    return Result;
}

// Any argument may be one of the form's own fields. Each is taken as it was when the call
// began: also on a new form, where the call makes the boundary and the closing delimiter
// that were passed in empty, and while the part array grows under its records.
TEST(UHttpMultipartFormData, TakesItsOwnFieldsAsTheyWereWhenTheCallBegan)
{
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(Form->GetBoundary(), Form->GetClosingDelimiter(), Form->GetBoundary(), SomeBytes);
    const FString Boundary = Form->GetBoundary();
    const FString Closing = Form->GetClosingDelimiter();
    ASSERT_EQ(Boundary.Len(), 47);
    ASSERT_EQ(Form->GetParts().Num(), 1);
    // The boundary line is filled in, yet all three texts are empty, as they were when passed.
    EXPECT_EQ(Form->GetParts()[0].Header, ExpectedHeader(Boundary, FString(), FString(), FString()));

    bool bGrew = false;
    while (Form->GetParts().Num() < 8)
    {
        const int32 OldMax = Form->GetParts().Max();
        // Copied before the call, because growth may move the records that the arguments refer to.
        // The first header has 4 quotes and 4 line breaks, so as a file name its 123 characters
        // become 147.
        const FString FirstHeader = Form->GetParts()[0].Header;
        const TArray<uint8> LastContent = Form->GetParts().Last().Content;
        Form->AddFilePart(Form->GetBoundary(), Form->GetParts()[0].Header, Form->GetClosingDelimiter(), Form->GetParts().Last().Content);
        // Gathers over the seven calls whether the array's capacity changed; without one such call
        // the loop would not have tested arguments that lie in moved storage.
        bGrew |= Form->GetParts().Max() != OldMax;
        // Taken only after the call, since a reference from before it could point into the old
        // storage.
        const FMultipartPart& Added = Form->GetParts().Last();
        EXPECT_EQ(Added.Header, ExpectedHeader(Boundary, Boundary, AsInHeader(FirstHeader, true), AsInHeader(Closing, false)));
        EXPECT_EQ(Added.Content, LastContent);
    }
    EXPECT_TRUE(bGrew) << "the part array never grew during a call";
    EXPECT_EQ(Form->GetBoundary(), Boundary);
    EXPECT_EQ(Form->GetClosingDelimiter(), Closing);
}

// Names that need no escaping go into the header without copies of their own, so adding
// a part to a form that has its boundary releases no block.
TEST(UHttpMultipartFormData, TakesNoCopiesOfNamesThatNeedNoEscaping)
{
    const FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("a.csv"), TEXT("text/csv"), SomeBytes);
    // Made before the counter is read, so that no temporary strings built from literals are
    // released inside the measured span.
    const FString FieldName(TEXT("file"));
    const FString FileName(TEXT("b \u00E9t\u00E9.csv"));
    const FString ContentType(TEXT("text/csv; charset=utf-8"));
    const uint64 FreesBefore = FMemory::GetFreeCount();
    Form->AddFilePart(FieldName, FileName, ContentType, SomeBytes);
    // Must come before the header comparison, whose own temporary strings release blocks.
    EXPECT_EQ(FMemory::GetFreeCount(), FreesBefore);
    EXPECT_EQ(Form->GetParts()[1].Header, ExpectedHeader(Form->GetBoundary(), FieldName, FileName, ContentType));
}
}
