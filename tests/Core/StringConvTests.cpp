#include "StringConv.h"

#include "Memory.h"
#include "MemoryRecorder.h"
#include "UnrealString.h"
#include "Utf8Reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using FBytes = std::vector<uint8_t>;

// Checks every way into the converter against the reference. The source sits in a heap
// block of exactly its size and the output in one of exactly the converted size, so that
// the sanitizer sees any read or write past either.
void ExpectConvertsLikeReference(const std::u16string& Units)
{
    const FBytes Expected = ReferenceUtf8(Units);
    const std::vector<TCHAR> Source(Units.begin(), Units.end());
    const int32 Len = static_cast<int32>(Source.size());
    const std::size_t UnitsBeforeNul = Units.find(u'\0') == std::u16string::npos ? Units.size() : Units.find(u'\0');

    for (const FConverterKernelSet& Kernels : SupportedConverterKernelSets())
    {
        SCOPED_TRACE(Kernels.Name);
        const StringConvKernels::FCount ToNul = Kernels.Count(Source.data(), Len, true);
        EXPECT_EQ(ToNul.SourceLen, static_cast<int32>(UnitsBeforeNul));
        EXPECT_EQ(ToNul.Utf8Len, static_cast<int64>(Expected.size()));

        // Every unit, a NUL being one zero byte.
        const FBytes EveryUnit = ReferenceUtf8(Units, false);
        EXPECT_EQ(Kernels.Count(Source.data(), Len, false).Utf8Len, static_cast<int64>(EveryUnit.size()));
        EXPECT_EQ(StringConv::Utf8Length(Source.data(), Len), static_cast<int64>(EveryUnit.size()));
        if (EveryUnit.size() != Expected.size())
        {
            FBytes EncodedEveryUnit(EveryUnit.size());
            EXPECT_EQ(Kernels.Encode(Source.data(), Len, EncodedEveryUnit.data()), static_cast<int64>(EveryUnit.size()));
            EXPECT_EQ(EncodedEveryUnit, EveryUnit);
        }

        FBytes Encoded(Expected.size());
        EXPECT_EQ(Kernels.Encode(Source.data(), ToNul.SourceLen, Encoded.data()), static_cast<int64>(Expected.size()));
        EXPECT_EQ(Encoded, Expected);
    }

    const FTCHARToUTF8 Converted(Source.data(), Len);
    ASSERT_TRUE(Converted.IsValid());
    EXPECT_EQ(FBytes(Converted.Get(), Converted.Get() + Converted.Length()), Expected);
    EXPECT_EQ(Converted.Get()[Converted.Length()], 0);
}

struct FRuleCase
{
    const char* Name;
    std::u16string Source;
    FBytes Expected;
};

const FRuleCase RuleCases[] = {
    {"Empty", u"", {}},
    {"CutAtFirstNul", {u'A', u'\0', u'B'}, {0x41}},
    {"LastOneByte", u"\u007F", {0x7F}},
    {"FirstTwoByte", u"\u0080", {0xC2, 0x80}},
    {"EAcute", u"\u00E9", {0xC3, 0xA9}},
    {"LastTwoByte", u"\u07FF", {0xDF, 0xBF}},
    {"FirstThreeByte", u"\u0800", {0xE0, 0xA0, 0x80}},
    {"Euro", u"\u20AC", {0xE2, 0x82, 0xAC}},
    {"BelowSurrogates", u"\uD7FF", {0xED, 0x9F, 0xBF}},
    {"AboveSurrogates", u"\uE000", {0xEE, 0x80, 0x80}},
    {"ReplacementCharacter", u"\uFFFD", {0xEF, 0xBF, 0xBD}},
    {"Pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
    {"HighestPair", {0xDBFF, 0xDFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
    {"HighThenAscii", {0xD800, u'a'}, {0x3F, 0x61}},
    {"HighAtEnd", {u'a', 0xD800}, {0x61, 0x3F}},
    {"HighBeforeNul", {0xD800, 0, 0xDC00}, {0x3F}},
    {"LowAlone", {0xDC00}, {0x3F}},
    {"HighHighLow", {0xD800, 0xD800, 0xDC00}, {0x3F, 0xF0, 0x90, 0x80, 0x80}},
    {"PairThenLow", {0xD800, 0xDC00, 0xDC00}, {0xF0, 0x90, 0x80, 0x80, 0x3F}},
    {"LowThenHigh", {0xDC00, 0xD800}, {0x3F, 0x3F}},
    {"NonCharacters", {0xFFFE, 0xFFFF}, {0x3F, 0x3F}},
};

class FConverterRules : public testing::TestWithParam<FRuleCase>
{
};

TEST_P(FConverterRules, GivesTheBytesOfTheRules)
{
    const FRuleCase& Case = GetParam();
    EXPECT_EQ(ReferenceUtf8(Case.Source), Case.Expected) << "the reference itself";
    ExpectConvertsLikeReference(Case.Source);
}

// The same cases placed across vector boundaries and behind vectors of ASCII, where the
// kernels leave their vector loops.
TEST_P(FConverterRules, HoldsAtEveryOffset)
{
    for (std::size_t Before = 0; Before < 40; ++Before)
    {
        for (std::size_t After : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(33)})
        {
            SCOPED_TRACE(testing::Message() << "Before " << Before << " After " << After);
            ExpectConvertsLikeReference(std::u16string(Before, u'x') + GetParam().Source + std::u16string(After, u'\u00E9'));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StringConv, FConverterRules, testing::ValuesIn(RuleCases),
    [](const testing::TestParamInfo<FRuleCase>& Info) { return std::string(Info.param.Name); });

// Units weighted towards what the rules treat differently, surrogates in every order.
std::u16string RandomUnits(std::mt19937& Random, std::size_t Count, bool bWithNul)
{
    static constexpr char16_t Edges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF};
    std::uniform_int_distribution<int> Kind(0, 99);
    std::uniform_int_distribution<int> Any(1, 0xFFFF);
    std::u16string Units;
    while (Units.size() < Count)
    {
        const int Roll = Kind(Random);
        if (Roll < 40)
        {
            Units += static_cast<char16_t>((Any(Random) & 0x7F) | 1);
        }
        else if (Roll < 55)
        {
            Units += static_cast<char16_t>(0x80 + Any(Random) % 0x780);
        }
        else if (Roll < 70)
        {
            Units += static_cast<char16_t>(Any(Random));
        }
        else if (Roll < 80)
        {
            Units += static_cast<char16_t>(0xD800 + Any(Random) % 0x400);
            Units += static_cast<char16_t>(0xDC00 + Any(Random) % 0x400);
        }
        else if (Roll < 88)
        {
            Units += static_cast<char16_t>(0xD800 + Any(Random) % 0x800);
        }
        else if (Roll < 98 || !bWithNul)
        {
            Units += Edges[Any(Random) % std::size(Edges)];
        }
        else
        {
            Units += u'\0';
        }
    }
    Units.resize(Count);
    return Units;
}

// The sets found from cpuid and the saved register state are those that the compiler's own
// run-time check reports, so that the tests above run every set this machine has.
TEST(StringConv, UsesEveryKernelSetTheProcessorRuns)
{
    __builtin_cpu_init();
    const bool bAvx2 = __builtin_cpu_supports("avx2");
    const bool bAvx512 = bAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("popcnt");
    const StringConvKernels::FKernelSets Supported = StringConvKernels::SupportedKernelSets();
    ASSERT_EQ(Supported.Num, bAvx512 ? 3 : bAvx2 ? 2 : 1);
    const char* const Names[] = {"SSE2", "AVX2", "AVX-512"};
    for (int32 Index = 0; Index < Supported.Num; ++Index)
    {
        EXPECT_STREQ(Supported.Sets[Index].Name, Names[Index]);
    }
}

// Runs of one kind of character take the kernels' block paths (ASCII, one or two bytes,
// three bytes, whole pairs, any mix); a long enough run has blocks of each and a tail of
// every length.
const std::u16string Fills[] = {
    u"x",
    u"\u00E9",
    u"\u4E2D",
    u"\uE000",
    u"\U0001F600",
    u"a\u00E9\u4E2D\U0001F600",
};

TEST(StringConv, HoldsForRunsOfEveryLength)
{
    for (const std::u16string& Fill : Fills)
    {
        std::u16string Units;
        for (std::size_t Length = 0; Length <= 200; ++Length)
        {
            SCOPED_TRACE(testing::Message() << "Fill U+" << std::hex << static_cast<int>(Fill[0]) << std::dec << ", length " << Length);
            ExpectConvertsLikeReference(Units);
            Units += Fill[Length % Fill.size()];
        }
    }
}

// What the rules treat apart, at every position of an otherwise plain run: block and vector
// boundaries, a pair split by them, a NUL in every lane, a pair moving the run out of step.
const std::u16string Specials[] = {
    {0xD800},
    {0xDBFF, u'a'},
    {0xDC00},
    {0xDFFF, 0xDFFF},
    {0xD800, 0xD800, 0xDC00},
    {0xFFFE},
    {0xFFFF},
    {0xD83D, 0xDE00},
    {0},
    {u'q', 0},
};

TEST(StringConv, HoldsForWhatIsReplacedOrCutAtEveryPosition)
{
    constexpr std::size_t Length = 140;
    for (const std::u16string& Fill : Fills)
    {
        std::u16string Run;
        while (Run.size() < Length)
        {
            Run += Fill;
        }
        for (const std::u16string& Special : Specials)
        {
            for (std::size_t Position = 0; Position <= Length; ++Position)
            {
                SCOPED_TRACE(testing::Message() << "Fill U+" << std::hex << static_cast<int>(Fill[0]) << ", special U+" << static_cast<int>(Special[0])
                                                << std::dec << ", position " << Position);
                std::u16string Units = Run.substr(0, Length);
                Units.insert(Position, Special);
                ExpectConvertsLikeReference(Units);
                if (HasFailure())
                {
                    return;
                }
            }
        }
    }
}

TEST(StringConv, MatchesTheReferenceOnRandomText)
{
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<std::size_t> Length(0, 300);
    for (int Round = 0; Round < 3000; ++Round)
    {
        const std::u16string Units = RandomUnits(Random, Length(Random), Round % 2 == 0);
        SCOPED_TRACE(testing::Message() << "Round " << Round);
        ExpectConvertsLikeReference(Units);
        if (HasFailure())
        {
            return;
        }
    }
}

// Long enough that the kernels fold their 16-bit lane sums into the total several times.
TEST(StringConv, MatchesTheReferenceOnLongText)
{
    std::mt19937 Random(7);
    ExpectConvertsLikeReference(RandomUnits(Random, 600000, false));
    ExpectConvertsLikeReference(std::u16string(400000, u'\u0800'));
    ExpectConvertsLikeReference(std::u16string(300000, u'a'));
}

// Sizes at the stack buffer's edge, in ASCII, where units and bytes are the same, and
// with two-byte units, where 64 units give 127 bytes and the edge lies in bytes, not units.
struct FThresholdCase
{
    const char* Name;
    std::u16string Units;
    int64 Bytes;
    bool bHeapBlock;
};

std::u16string EAcutesThenAscii(std::size_t Ascii)
{
    return std::u16string(63, u'\u00E9') + std::u16string(Ascii, u'q');
}

const FThresholdCase ThresholdCases[] = {
    {"Empty", u"", 0, false},
    {"Ascii127", std::u16string(127, u'q'), 127, false},
    {"Ascii128", std::u16string(128, u'q'), 128, true},
    {"Ascii1000", std::u16string(1000, u'q'), 1000, true},
    {"TwoByte127In64Units", EAcutesThenAscii(1), 127, false},
    {"TwoByte128In65Units", EAcutesThenAscii(2), 128, true},
    {"TwoByte126In63Units", EAcutesThenAscii(0), 126, false},
};

class FConverterThreshold : public testing::TestWithParam<FThresholdCase>
{
};

// Past the stack buffer the converter takes one heap block of exactly the converted length
// and its zero byte, and gives it back when it ends.
TEST_P(FConverterThreshold, UsesTheStackBufferUpTo127Bytes)
{
    const FThresholdCase& Case = GetParam();
    const FBytes Expected = ReferenceUtf8(Case.Units);
    ASSERT_EQ(static_cast<int64>(Expected.size()), Case.Bytes) << "the case itself";
    const uint64 HeapBlocks = Case.bHeapBlock ? 1 : 0;
    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    const uint64 FreesBefore = FMemory::GetFreeCount();
    const UTF8CHAR* Block = nullptr;
    FMemoryRecorder Recorder;
    {
        const FTCHARToUTF8 Converted(Case.Units.c_str());
        Block = Converted.Get();
        ASSERT_TRUE(Converted.IsValid());
        EXPECT_EQ(Converted.Length(), Case.Bytes);
        EXPECT_EQ(FBytes(Converted.Get(), Converted.Get() + Converted.Length()), Expected);
        EXPECT_EQ(Converted.Get()[Converted.Length()], 0);
        EXPECT_EQ(FMemory::GetAllocationCount() - AllocationsBefore, HeapBlocks);
    }
    EXPECT_EQ(FMemory::GetFreeCount() - FreesBefore, HeapBlocks);
    std::vector<FMemoryRecorder::FEvent> ExpectedEvents;
    if (Case.bHeapBlock)
    {
        ExpectedEvents = {FMemoryRecorder::Malloc(Block, static_cast<std::size_t>(Case.Bytes) + 1), FMemoryRecorder::Free(Block)};
    }
    EXPECT_EQ(Recorder.GetEvents(), ExpectedEvents);
}

INSTANTIATE_TEST_SUITE_P(FTCHARToUTF8, FConverterThreshold, testing::ValuesIn(ThresholdCases),
    [](const testing::TestParamInfo<FThresholdCase>& Info) { return std::string(Info.param.Name); });

TEST(FTCHARToUTF8, TakesAnEngineTextUpToItsFirstNul)
{
    const FString NoStorage;
    const FTCHARToUTF8 Empty(NoStorage);
    ASSERT_TRUE(Empty.IsValid());
    EXPECT_EQ(Empty.Length(), 0);

    const TCHAR WithNul[] = {u'a', u'b', 0, u'c'};
    const FTCHARToUTF8 Cut(FString(4, WithNul));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Cut.Get())), "ab");
}
}
