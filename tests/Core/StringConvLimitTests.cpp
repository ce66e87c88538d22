#include "StringConv.h"

#include "Memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace
{
// A read-only text of billions of code units that costs a few MiB: one block of pages,
// filled with Fill, mapped over and over into one reserved range. The last unit comes
// from a second block and is Last, so that the text can end on another character.
class FRepeatedText
{
public:
    FRepeatedText(TCHAR Fill, TCHAR Last, int64 Units)
    {
        const int64 Blocks = (Units + BlockUnits - 1) / BlockUnits;
        MappedBytes = static_cast<std::size_t>(Blocks) * BlockBytes;
        const int FillBlock = MakeBlock(Fill, Fill);
        const int LastBlock = MakeBlock(Fill, Last);
        void* Reserved = mmap(nullptr, MappedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (FillBlock < 0 || LastBlock < 0 || Reserved == MAP_FAILED)
        {
            return;
        }
        Base = static_cast<char*>(Reserved);
        for (int64 Block = 0; Block < Blocks; ++Block)
        {
            const int Descriptor = Block + 1 == Blocks ? LastBlock : FillBlock;
            if (mmap(Base + Block * BlockBytes, BlockBytes, PROT_READ, MAP_SHARED | MAP_FIXED, Descriptor, 0) == MAP_FAILED)
            {
                return;
            }
        }
        close(FillBlock);
        close(LastBlock);
        Source = reinterpret_cast<const TCHAR*>(Base + MappedBytes) - Units;
    }

    ~FRepeatedText()
    {
        if (Base)
        {
            munmap(Base, MappedBytes);
        }
    }

    UE_NONCOPYABLE(FRepeatedText)

    // Null when the range could not be mapped.
    const TCHAR* Get() const { return Source; }

private:
    static constexpr std::size_t BlockBytes = 16 << 20;
    static constexpr int64 BlockUnits = BlockBytes / sizeof(TCHAR);

    static int MakeBlock(TCHAR Fill, TCHAR Last)
    {
        const int Descriptor = memfd_create("repeated-text", 0);
        if (Descriptor < 0 || ftruncate(Descriptor, BlockBytes) != 0)
        {
            return -1;
        }
        void* Block = mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, Descriptor, 0);
        if (Block == MAP_FAILED)
        {
            return -1;
        }
        TCHAR* Units = static_cast<TCHAR*>(Block);
        for (int64 Index = 0; Index < BlockUnits; ++Index)
        {
            Units[Index] = Fill;
        }
        Units[BlockUnits - 1] = Last;
        munmap(Block, BlockBytes);
        return Descriptor;
    }

    char* Base = nullptr;
    std::size_t MappedBytes = 0;
    const TCHAR* Source = nullptr;
};

constexpr TCHAR ThreeByteUnit = 0x0800;
constexpr int64 UnitsAtLimit = StringConv::MaxUtf8Length / 3;
static_assert(UnitsAtLimit * 3 == StringConv::MaxUtf8Length);

struct FLimitCase
{
    const char* Name;
    int64 Units;
    TCHAR Last;
    int64 ExpectedBytes;
};

// At the limit, one byte over it, and so far over it that a 32-bit count would wrap to 2.
const FLimitCase LimitCases[] = {
    {"AtLimit", UnitsAtLimit, ThreeByteUnit, StringConv::MaxUtf8Length},
    {"OneByteOver", UnitsAtLimit + 1, u'A', StringConv::MaxUtf8Length + 1},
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

    if (Case.ExpectedBytes <= StringConv::MaxUtf8Length)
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
}
