/*
 * Checks the engine string at its edges: storage that may be absent, joining, formatting, integer
 * digits, searching, UTF-8 output and the largest unit count. The ordinary tests compare results
 * with literals, some from a local table run in one loop. The count limits need another shape,
 * because a fatal error ends the process: a parameterised death test runs each case's function in
 * a child process and compares exit code and message. UntouchedText supplies the huge operands for
 * the two joining cases.
 */
#include "UnrealString.h"

#include "RepeatedText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(FString, StorageStates)
{
    const FString NoStorage;
    EXPECT_FALSE(NoStorage.HasStorage());
    EXPECT_EQ(NoStorage.Len(), 0);
    // Even without storage, dereferencing has to give a readable text, which here is just the
    // terminator.
    EXPECT_EQ((*NoStorage)[0], 0);

    // Copying nothing takes no storage either.
    EXPECT_FALSE(FString(TEXT("")).HasStorage());
    EXPECT_FALSE(FString(0, TEXT("abc")).HasStorage());

    FString TerminatorOnly;
    // An array holding only the terminator is storage without text, so HasStorage and IsEmpty
    // differ here, and equality has to compare the text, not the storage.
    TerminatorOnly.GetCharArray().Add(0);
    EXPECT_TRUE(TerminatorOnly.HasStorage());
    EXPECT_TRUE(TerminatorOnly.IsEmpty());
    EXPECT_EQ(TerminatorOnly.Len(), 0);
    EXPECT_EQ(TerminatorOnly, NoStorage);
}

TEST(FString, JoinsLiteralsInFrontAndBehind)
{
    const FString Middle(TEXT("mid"));
    EXPECT_EQ(TEXT("<") + Middle, TEXT("<mid"));
    EXPECT_EQ(Middle + TEXT(">"), TEXT("mid>"));
    EXPECT_EQ(TEXT("<") + Middle + TEXT(">"), TEXT("<mid>"));
    EXPECT_EQ(FString() + TEXT(""), FString());
    EXPECT_EQ(Middle + Middle, TEXT("midmid"));
}

TEST(FString, PrintfFillsPlaceholdersInOrder)
{
    const FString Owned(TEXT("owned"));
    EXPECT_EQ(FString::Printf(TEXT("[%s|%s|%s]"), TEXT("a"), Owned, FString()), TEXT("[a|owned|]"));
    EXPECT_EQ(FString::Printf(TEXT("100%% of %s"), TEXT("it")), TEXT("100% of it"));
    EXPECT_EQ(FString::Printf(TEXT("no placeholders")), TEXT("no placeholders"));
}

TEST(FString, PrintfIsNeverCutShort)
{
    // The lengths lie on both sides of 256 and 1024 units, so a result cut at either size would
    // fail the comparison.
    for (const int32 Length : {1, 255, 256, 257, 1023, 1024, 1025, 70000})
    {
        FString Long;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Long += static_cast<TCHAR>(TEXT('a') + Index % 26);
        }
        const FString Formatted = FString::Printf(TEXT("<%s>%s"), Long, Long);
        // Two copies and the two angle brackets: a Length of 256 gives 514 units.
        EXPECT_EQ(Formatted.Len(), 2 * Length + 2) << Length;
        EXPECT_EQ(Formatted, TEXT("<") + Long + TEXT(">") + Long);
    }
}

TEST(FString, PrintfReadsEachArgumentUpToItsFirstNul)
{
    const TCHAR Units[] = {TEXT('a'), TEXT('b'), 0, TEXT('c'), TEXT('d')};
    // The counted constructor keeps the inner NUL, so Len is 5 while %s stops after "ab". Units
    // has no NUL at its end, so the inner one is also what ends the read of the raw array.
    const FString WithNul(5, Units);
    ASSERT_EQ(WithNul.Len(), 5);
    EXPECT_EQ(FString::Printf(TEXT("%s-%s"), WithNul, Units), TEXT("ab-ab"));
}

TEST(FString, AppendIntWritesPlainDecimalDigits)
{
    struct FCase
    {
        int32 Value;
        const TCHAR* Digits;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from simply
    // negating the value.
    const FCase Cases[] = {
        {0, TEXT("0")},
        {7, TEXT("7")},
        {-7, TEXT("-7")},
        {10, TEXT("10")},
        {190, TEXT("190")},
        {1000000, TEXT("1000000")},
        {INT32_MAX, TEXT("2147483647")},
        {INT32_MIN, TEXT("-2147483648")},
        {INT32_MIN + 1, TEXT("-2147483647")},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FString::FromInt(Case.Value), Case.Digits);
        FString Appended(TEXT("n="));
        Appended.AppendInt(Case.Value);
        EXPECT_EQ(Appended, TEXT("n=") + FString(Case.Digits));
    }
}

TEST(FString, FindStartsAtTheGivenIndexAndNeverPastTheEnd)
{
    struct FCase
    {
        const TCHAR* Text;
        const TCHAR* Sub;
        int32 StartIndex;
        int32 Expected;
    };
    // From index 2 the match at 1 is skipped and the one at 4 found; from 5 only one unit is left,
    // too few for "bc". A negative start counts as 0, and an empty text is found at the start
    // index itself, even at the very end.
    const FCase Cases[] = {
        {TEXT("abcabc"), TEXT("bc"), 0, 1},
        {TEXT("abcabc"), TEXT("bc"), 2, 4},
        {TEXT("abcabc"), TEXT("bc"), -5, 1},
        {TEXT("abcabc"), TEXT("bc"), 5, -1},
        {TEXT("abcabc"), TEXT(""), 6, 6},
        {TEXT(""), TEXT(""), 0, 0},
        {TEXT("abc"), TEXT("abcd"), 0, -1},
        // Start and length summed in 32 bits would wrap here.
        {TEXT("abc"), TEXT("b"), MAX_int32, -1},
        {TEXT("abc"), TEXT("bc"), MAX_int32 - 1, -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FString(Case.Text).Find(Case.Sub, Case.StartIndex), Case.Expected) << "start " << Case.StartIndex;
    }
}

TEST(FString, ToUtf8GivesTheBytesUpToTheFirstNul)
{
    const TCHAR WithNul[] = {TEXT('a'), 0x00E9, 0, TEXT('b')};
    const TCHAR LoneSurrogate[] = {0xD800, TEXT('x'), 0};
    EXPECT_EQ(FString().ToUtf8(), "");
    EXPECT_EQ(FString(TEXT("plain")).ToUtf8(), "plain");
    // These characters take two, three and four bytes. The last is a surrogate pair, so four units
    // become nine bytes.
    EXPECT_EQ(FString(TEXT("\u00E9\u20AC\U0001F600")).ToUtf8(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FString(4, WithNul).ToUtf8(), "a\xC3\xA9");
    EXPECT_EQ(FString(LoneSurrogate).ToUtf8(), "?x");
}

// A text of Len units that the statement may count but never reads: its storage is
// reserved and left untouched apart from the terminator, so it costs virtual memory only.
FString UntouchedText(int32 Len)
{
    FString Text;
    // Len + 1 has to fit in an int32, so the longest text this can make has MAX_int32 - 1 units.
    Text.GetCharArray().AddUninitialized(Len + 1);
    Text[Len] = 0;
    return Text;
}

// Counts that would wrap a signed 32-bit number are fatal, as an array that would grow
// past MAX_int32 is, and the message carries the count summed without wrapping.
struct FCountLimitCase
{
    const char* Name;
    // A plain function pointer, so the lambdas in the table can capture nothing and build their
    // operands themselves.
    void (*Run)();
    const char* Message;
};

// The terminator counts too: MAX_int32 units and one NUL make 2147483648. The literal holds far
// fewer units than the call claims, so the size has to be refused before the units are read.
const FCountLimitCase CountLimitCases[] = {
    {"AppendingMaxInt32UnitsToNothing", [] { FString().AppendChars(TEXT("x"), MAX_int32); }, "invalid size of 2147483648"},
    {"AppendingPastMaxInt32", [] { FString(TEXT("a")).AppendChars(TEXT("x"), MAX_int32 - 1); }, "invalid size of 2147483648"},
    {"JoiningTwoHalves", [] {
        // Each half is 1073741824 units; two of them and the terminator make 2147483649.
        const FString Half = UntouchedText(1 << 30);
        const FString Joined = Half + Half;
    }, "invalid size of 2147483649"},
    {"JoiningALiteralInFront", [] {
        const FString Text = UntouchedText(MAX_int32 - 1);
        const FString Joined = TEXT("a") + Text;
    }, "invalid size of 2147483648"},
    // 2^31 units and then a NUL: one more than a signed 32-bit length can hold.
    {"MeasuringPastMaxInt32", [] {
        const FRepeatedText Text(TEXT('a'), 0, static_cast<int64>(MAX_int32) + 2);
        // If Get gives null, the function returns normally, and a death test whose statement
        // returns is a failure.
        if (Text.Get())
        {
            FString::Strlen(Text.Get());
        }
    }, "invalid size of 2147483648"},
};

class FStringCountLimitDeathTest : public testing::TestWithParam<FCountLimitCase>
{
};

TEST_P(FStringCountLimitDeathTest, IsFatalInsteadOfWrapping)
{
    // Only a normal exit with code 1 passes; a crash by signal fails even if the message was
    // printed first.
    EXPECT_EXIT(GetParam().Run(), testing::ExitedWithCode(1), GetParam().Message);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(FString, FStringCountLimitDeathTest, testing::ValuesIn(CountLimitCases),
    [](const testing::TestParamInfo<FCountLimitCase>& Info) { return std::string(Info.param.Name); });
