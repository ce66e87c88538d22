#include "HttpUploader.h"

#include "LogCapture.h"
#include "Memory.h"
#include "MemoryRecorder.h"
#include "StringConv.h"
#include "TestForms.h"
#include "UniformText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST(UHttpUploader, EmptyTextsGiveArraysWithoutStorage)
{
    FString TerminatorOnly;
    TerminatorOnly.GetCharArray().Add(0);
    const TCHAR NulFirst[] = {0, TEXT('a'), 0};
    for (const FString& Text : {FString(), TerminatorOnly, FString(2, NulFirst)})
    {
        const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(Text);
        EXPECT_EQ(Bytes.Num(), 0);
        EXPECT_FALSE(Bytes.HasStorage());
    }
}

TEST(UHttpUploader, ConvertsWithTheEngineRules)
{
    const TCHAR Units[] = {TEXT('a'), 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0xD800, 0xDC00, 0xFFFF, 0, TEXT('z'), 0};
    const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(FString(11, Units));
    const TArray<uint8> Expected = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, '?', 0xF0, 0x90, 0x80, 0x80, '?'};
    EXPECT_EQ(Bytes, Expected);
}

// Sizes at the stack buffer's edge, in ASCII, where units and bytes are the same, and
// with two-byte units, where 64 units give 127 bytes and the edge lies in bytes, not units.
struct FWorkBlockCase
{
    const char* Name;
    FString Text;
    int32 Bytes;
    bool bWorkBlock;
};

FString EAcutesThenAscii(int32 Ascii)
{
    return UniformText(0x00E9, 63) + UniformText(TEXT('c'), Ascii);
}

const FWorkBlockCase WorkBlockCases[] = {
    {"Ascii1", UniformText(TEXT('c'), 1), 1, false},
    {"Ascii127", UniformText(TEXT('c'), 127), 127, false},
    {"Ascii128", UniformText(TEXT('c'), 128), 128, true},
    {"Ascii100000", UniformText(TEXT('c'), 100000), 100000, true},
    {"TwoByte127In64Units", EAcutesThenAscii(1), 127, false},
    {"TwoByte128In65Units", EAcutesThenAscii(2), 128, true},
};

class FWorkBlock : public testing::TestWithParam<FWorkBlockCase>
{
};

// The result array is one block; a work block on the heap, of exactly the converted length
// and its zero byte, comes before it and is released before the call returns.
TEST_P(FWorkBlock, IsTakenOnlyPast127Bytes)
{
    const FWorkBlockCase& Case = GetParam();
    const uint64 Allocations = Case.bWorkBlock ? 2 : 1;
    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    const uint64 FreesBefore = FMemory::GetFreeCount();
    std::vector<FMemoryRecorder::FEvent> Events;
    TArray<uint8> Bytes;
    {
        const FMemoryRecorder Recorder;
        Bytes = UHttpUploader::ConvertStringToBytes(Case.Text);
        Events = Recorder.GetEvents();
    }
    EXPECT_EQ(FMemory::GetAllocationCount() - AllocationsBefore, Allocations);
    EXPECT_EQ(FMemory::GetFreeCount() - FreesBefore, Allocations - 1);
    ASSERT_EQ(Bytes.Num(), Case.Bytes);
    EXPECT_GE(Bytes.Max(), Case.Bytes);
    EXPECT_EQ(std::memchr(Bytes.GetData(), 0, static_cast<std::size_t>(Bytes.Num())), nullptr);
    EXPECT_EQ(Case.Text.ToUtf8(), std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<std::size_t>(Bytes.Num())));

    ASSERT_EQ(Events.size(), Case.bWorkBlock ? 3u : 1u);
    const FMemoryRecorder::FEvent& Result = Events[Case.bWorkBlock ? 1 : 0];
    EXPECT_EQ(Result.Kind, FMemoryRecorder::FEvent::EKind::Malloc);
    EXPECT_EQ(Result.Block, Bytes.GetData());
    EXPECT_GE(Result.Count, static_cast<std::size_t>(Case.Bytes));
    if (Case.bWorkBlock)
    {
        EXPECT_EQ(Events[0], FMemoryRecorder::Malloc(Events[0].Block, static_cast<std::size_t>(Case.Bytes) + 1));
        EXPECT_EQ(Events[2], FMemoryRecorder::Free(Events[0].Block));
    }
}

INSTANTIATE_TEST_SUITE_P(UHttpUploader, FWorkBlock, testing::ValuesIn(WorkBlockCases),
    [](const testing::TestParamInfo<FWorkBlockCase>& Info) { return std::string(Info.param.Name); });

TEST(UHttpUploader, TwoCallsGiveEqualIndependentArrays)
{
    const FString Text(TEXT("a,b\r\n\u00E9,\u20AC\r\n"));
    TArray<uint8> First = UHttpUploader::ConvertStringToBytes(Text);
    const TArray<uint8> Second = UHttpUploader::ConvertStringToBytes(Text);
    EXPECT_EQ(First, Second);
    EXPECT_NE(First.GetData(), Second.GetData());
    First[0] = 'x';
    EXPECT_EQ(Second[0], 'a');
}

// 715,827,883 three-byte units: 2,147,483,649 bytes of UTF-8, three past the limit. The
// text itself takes 1.4 GB; the converter refuses it after counting, before any buffer,
// and says so once: the only blocks taken are the warning's text.
TEST(UHttpUploader, RefusesATextWhoseUtf8IsTooLongWithOneWarning)
{
    const FString Text = UniformText(0x0800, static_cast<int32>(StringConv::MaxUtf8Length / 3 + 1));

    const FLogCapture Log;
    std::vector<std::size_t> Blocks;
    TArray<uint8> Bytes;
    {
        const FMemoryRecorder Recorder;
        Bytes = UHttpUploader::ConvertStringToBytes(Text);
        Blocks = Recorder.GetMallocSizes();
    }
    EXPECT_EQ(Bytes.Num(), 0);
    EXPECT_FALSE(Bytes.HasStorage());
    EXPECT_TRUE(std::all_of(Blocks.begin(), Blocks.end(), [](std::size_t Size) { return Size < 1024; })) << "no work buffer";
    EXPECT_EQ(Log.GetLines(), std::vector<std::string>{"LogPlenvaro: Warning: ConvertStringToBytes refused a text whose UTF-8 form has 2147483649 bytes, "
                                                       "more than the largest converted length of 2147483646 bytes; the result is empty"});
}
}
