/*
 * Checks that names compare by text and number without regard to ASCII case, while each name gives
 * back the spelling it was made from. A table of pairs covers the comparison rules, a bulk test
 * makes enough names to show that growth disturbs none of the earlier ones, and a threaded test
 * makes the same texts at once in two spellings. The tests share no variables, and each one keeps
 * its names in local storage.
 */
#include "NameTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
struct FNameCase
{
    const TCHAR* Left;
    const TCHAR* Right;
    bool bEqual;
};

// ASCII letters compare without regard to case; everything else, the number included, as it is.
constexpr FNameCase NameCases[] = {
    {TEXT("Alpha"), TEXT("alpha"), true},
    {TEXT("Alpha"), TEXT("ALPHA"), true},
    {TEXT("Alpha"), TEXT("Alpha_0"), false},
    {TEXT("Alpha_0"), TEXT("ALPHA_0"), true},
    {TEXT("Alpha_1"), TEXT("Alpha_01"), false},
    {TEXT("Alpha"), TEXT("Alphb"), false},
    {TEXT("Alpha"), TEXT("Alph"), false},
    {TEXT("\u00C9t\u00E9"), TEXT("\u00E9t\u00E9"), false},
    {TEXT("[x]"), TEXT("[X]"), true},
    {TEXT("@"), TEXT("`"), false},
    {TEXT("none"), TEXT("None"), true},
};
}

TEST(FName, ComparesAsciiLettersWithoutCaseAndKeepsEachSpelling)
{
    for (const FNameCase& Case : NameCases)
    {
        const FName Left(Case.Left);
        const FName Right(Case.Right);
        EXPECT_EQ(Left == Right, Case.bEqual) << FString(Case.Left).ToUtf8() << " / " << FString(Case.Right).ToUtf8();
        // Equality must not merge spellings: "Alpha" and "ALPHA" compare equal, yet each name
        // still prints its own text.
        EXPECT_EQ(Left.ToString(), FString(Case.Left));
        EXPECT_EQ(Right.ToString(), FString(Case.Right));
    }
    EXPECT_TRUE(FName(TEXT("NONE")).IsNone());
    EXPECT_TRUE(FName(TEXT("")).IsNone());
    // The number held is one above the written suffix: "_3" matches the number 4. The suffix is
    // then no part of the plain name.
    EXPECT_EQ(FName(TEXT("Beta_3")), FName(TEXT("Beta"), 4));
    EXPECT_EQ(FName(TEXT("Beta_3")).GetPlainNameString(), TEXT("Beta"));
}

TEST(FName, ManyNamesAndLongOnesEachKeepTheirText)
{
    // Enough names to grow the table many times over and fill several blocks of text.
    constexpr int32 Count = 200000;
    const std::u16string LongUnits(300000, u'L');
    const FString Long(static_cast<int32>(LongUnits.size()), LongUnits.data());
    std::vector<FName> Names;
    Names.reserve(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Names.emplace_back(FString::Printf(TEXT("Many%s"), FString::FromInt(Index)));
        // The long text goes in once, after 100,001 short names, so it has to fit between short
        // texts and the names made after it must keep theirs.
        if (Index == Count / 2)
        {
            EXPECT_EQ(FName(Long).ToString(), Long);
        }
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // The second pass asks for each text in another case. It must find the name made in the
        // first pass, and neither spelling may replace the other.
        const FString Text = FString::Printf(TEXT("MANY%s"), FString::FromInt(Index));
        ASSERT_EQ(FName(Text), Names[static_cast<std::size_t>(Index)]) << Index;
        ASSERT_EQ(Names[static_cast<std::size_t>(Index)].ToString(), FString::Printf(TEXT("Many%s"), FString::FromInt(Index)));
        ASSERT_EQ(FName(Text).ToString(), Text);
    }
    EXPECT_EQ(FName(Long.ToLower()), FName(Long));
    EXPECT_NE(Names.front(), Names.back());
}

TEST(FName, ThreadsInterningTheSameTextsGetTheSameNames)
{
    constexpr int32 Count = 20000;
    constexpr int32 Threads = 4;
    // The outer vector gets its full size before a thread starts, and each thread appends only to
    // its own inner vector, so the test itself needs no lock.
    std::vector<std::vector<FName>> Made(Threads);
    std::vector<std::thread> Workers;
    for (int32 Thread = 0; Thread < Threads; ++Thread)
    {
        Workers.emplace_back([&Made, Thread] {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                // Odd threads write "SHARED" and even ones "Shared", so the same name is made at
                // once in both spellings.
                Made[static_cast<std::size_t>(Thread)].emplace_back(FString::Printf(Thread % 2 ? TEXT("SHARED%s") : TEXT("Shared%s"), FString::FromInt(Index)));
            }
        });
    }
    for (std::thread& Worker : Workers)
    {
        Worker.join();
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        for (int32 Thread = 1; Thread < Threads; ++Thread)
        {
            ASSERT_EQ(Made[static_cast<std::size_t>(Thread)][static_cast<std::size_t>(Index)], Made[0][static_cast<std::size_t>(Index)]);
        }
        // Thread 1 is an odd one, so its names must still print in capitals although they equal
        // those of thread 0.
        ASSERT_EQ(Made[1][static_cast<std::size_t>(Index)].ToString(), FString::Printf(TEXT("SHARED%s"), FString::FromInt(Index)));
    }
}
