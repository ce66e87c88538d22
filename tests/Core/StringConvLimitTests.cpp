#include "StringConv.h"

#include "Memory.h"
#include "RepeatedText.h"
#include "UniformText.h"
#include "UnrealString.h"

#include <gtest/gtest.h>

namespace
{
constexpr TCHAR ThreeByteUnit = 0x0800;
// One less than the largest signed 32-bit count: the buffer holds one byte more. Written
// out rather than taken from the converter, so that a change of its limit shows here.
constexpr int64 LargestConvertedLength = 2'147'483'646;
constexpr int64 UnitsAtLimit = LargestConvertedLength / 3;
static_assert(UnitsAtLimit * 3 == LargestConvertedLength);

TEST(StringConv, LimitIsOneBelowTheLargestSigned32BitCount)
{
    EXPECT_EQ(StringConv::MaxUtf8Length, LargestConvertedLength);
}

struct FLimitCase
{
    const char* Name;
    int64 Units;
    TCHAR Last;
    int64 ExpectedBytes;
};

// At the limit, one byte over it, and so far over it that a 32-bit count would wrap to 2.
const FLimitCase LimitCases[] = {
    {"AtLimit", UnitsAtLimit, ThreeByteUnit, LargestConvertedLength},
    {"OneByteOver", UnitsAtLimit + 1, u'A', LargestConvertedLength + 1},
    {"PastFourGiB", (int64(1) << 32) / 3 + 1, ThreeByteUnit, (int64(1) << 32) + 2},
};

class FConverterLimits : public testing::TestWithParam<FLimitCase>
{
};

TEST_P(FConverterLimits, CountsInSixtyFourBitsAndRefusesWhatIsTooLong)
{
    const FLimitCase& Case = GetParam();
    const FRepeatedText Text(ThreeByteUnit, Case.Last, Case.Units);
    ASSERT_NE(Text.Get(), nullptr);
    const int32 Units = static_cast<int32>(Case.Units);

    if (Case.ExpectedBytes <= LargestConvertedLength)
    {
        const StringConv::FUtf8Count Count = StringConv::CountUtf8ToNul(Text.Get(), Units);
        EXPECT_EQ(Count.SourceLen, Units);
        EXPECT_EQ(Count.Utf8Len, Case.ExpectedBytes);
        return;
    }
    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    const FTCHARToUTF8 Converted(Text.Get(), Units);
    EXPECT_FALSE(Converted.IsValid());
    EXPECT_EQ(Converted.Get(), nullptr);
    EXPECT_EQ(Converted.Length(), Case.ExpectedBytes);
    EXPECT_EQ(FMemory::GetAllocationCount(), AllocationsBefore);
}

INSTANTIATE_TEST_SUITE_P(StringConv, FConverterLimits, testing::ValuesIn(LimitCases),
    [](const testing::TestParamInfo<FLimitCase>& Info) { return std::string(Info.param.Name); });

// 715,827,883 three-byte units: 2,147,483,649 bytes of UTF-8, three past the largest
// converted length. The text itself takes 1.4 GB; both ways to UTF-8 refuse it after
// counting, before any buffer.
TEST(FString, ConvertsNothingOfATextWhoseUtf8IsTooLong)
{
    const FString Text = UniformText(ThreeByteUnit, static_cast<int32>(UnitsAtLimit + 1));
    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    {
        const FTCHARToUTF8 Converted(Text);
        EXPECT_FALSE(Converted.IsValid());
        EXPECT_EQ(Converted.Length(), LargestConvertedLength + 3);
    }
    EXPECT_EQ(Text.ToUtf8(), std::string());
    EXPECT_EQ(FMemory::GetAllocationCount(), AllocationsBefore);
}
}
