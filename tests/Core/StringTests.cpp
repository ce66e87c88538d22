#include "UnrealString.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FString, StorageStates)
{
    const FString NoStorage;
    EXPECT_FALSE(NoStorage.HasStorage());
    EXPECT_EQ(NoStorage.Len(), 0);
    EXPECT_EQ((*NoStorage)[0], 0);

    // Copying nothing takes no storage either.
    EXPECT_FALSE(FString(TEXT("")).HasStorage());
    EXPECT_FALSE(FString(0, TEXT("abc")).HasStorage());

    FString TerminatorOnly;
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
    for (const int32 Length : {1, 255, 256, 257, 1023, 1024, 1025, 70000})
    {
        FString Long;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Long += static_cast<TCHAR>(TEXT('a') + Index % 26);
        }
        const FString Formatted = FString::Printf(TEXT("<%s>%s"), Long, Long);
        EXPECT_EQ(Formatted.Len(), 2 * Length + 2) << Length;
        EXPECT_EQ(Formatted, TEXT("<") + Long + TEXT(">") + Long);
    }
}

TEST(FString, PrintfReadsEachArgumentUpToItsFirstNul)
{
    const TCHAR Units[] = {TEXT('a'), TEXT('b'), 0, TEXT('c'), TEXT('d')};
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
