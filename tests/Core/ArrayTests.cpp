#include "Array.h"

#include "Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The capacities an array passes through while growing one element at a time, by the
// growth rule written out: at least four elements at first, later the new count plus
// three eighths of it plus sixteen, each rounded up to whole allocator blocks.
std::vector<int32> ExpectedCapacities(std::size_t ElementSize, int32 Count)
{
    std::vector<int32> Capacities;
    int32 Max = 0;
    for (int32 Num = 1; Num <= Count; ++Num)
    {
        if (Num > Max)
        {
            const int64 Wanted = Max == 0 ? std::max(Num, 4) : Num + 3 * static_cast<int64>(Num) / 8 + 16;
            const std::size_t Bytes = (static_cast<std::size_t>(Wanted) * ElementSize + 15) / 16 * 16;
            Max = static_cast<int32>(Bytes / ElementSize);
            Capacities.push_back(Max);
        }
    }
    return Capacities;
}

template <std::size_t Size>
struct TBlob
{
    uint8 Bytes[Size];
};

template <typename T>
std::vector<int32> ObservedCapacities(int32 Count)
{
    std::vector<int32> Capacities;
    TArray<T> Array;
    for (int32 Num = 1; Num <= Count; ++Num)
    {
        const int32 OldMax = Array.Max();
        Array.AddZeroed(1);
        if (Array.Max() != OldMax)
        {
            Capacities.push_back(Array.Max());
        }
    }
    return Capacities;
}

TEST(TArray, GrowsByTheEnginePolicyForEveryElementSize)
{
    constexpr int32 Count = 3000;
    EXPECT_EQ(ObservedCapacities<uint8>(Count), ExpectedCapacities(1, Count));
    EXPECT_EQ(ObservedCapacities<int32>(Count), ExpectedCapacities(4, Count));
    EXPECT_EQ(ObservedCapacities<TBlob<24>>(Count), ExpectedCapacities(24, Count));
    EXPECT_EQ(ObservedCapacities<TBlob<32>>(Count), ExpectedCapacities(32, Count));
    EXPECT_EQ(ObservedCapacities<TBlob<40>>(Count), ExpectedCapacities(40, Count));
}

// Counts its copies and moves and writes down when it is destroyed.
struct FTracked
{
    static inline int32 CopiesAndMoves = 0;
    static inline std::vector<std::pair<int32, uint64>> Destroyed;

    explicit FTracked(int32 InId) : Id(InId) {}
    FTracked(const FTracked& Other) : Id(Other.Id) { ++CopiesAndMoves; }
    FTracked(FTracked&& Other) noexcept : Id(Other.Id) { ++CopiesAndMoves; }
    ~FTracked() { Destroyed.emplace_back(Id, FMemory::GetFreeCount()); }

    int32 Id;
};

TEST(TArray, MovesItsStorageAsABlockWhenItGrows)
{
    FTracked::CopiesAndMoves = 0;
    {
        TArray<FTracked> Array;
        for (int32 Id = 0; Id < 100; ++Id)
        {
            Array.Emplace(Id);
        }
        // One move per element from its temporary into the array; growth adds none.
        EXPECT_EQ(FTracked::CopiesAndMoves, 100);
        FTracked::Destroyed.clear();
    }
}

TEST(TArray, DestroysElementsFirstToLastThenReleasesItsStorage)
{
    uint64 FreesBeforeStorage = 0;
    {
        TArray<FTracked> Array;
        for (int32 Id = 0; Id < 5; ++Id)
        {
            Array.Emplace(Id);
        }
        FTracked::Destroyed.clear();
        FreesBeforeStorage = FMemory::GetFreeCount();
    }
    ASSERT_EQ(FTracked::Destroyed.size(), 5u);
    for (int32 Id = 0; Id < 5; ++Id)
    {
        EXPECT_EQ(FTracked::Destroyed[static_cast<std::size_t>(Id)].first, Id);
        EXPECT_EQ(FTracked::Destroyed[static_cast<std::size_t>(Id)].second, FreesBeforeStorage) << "storage released before element " << Id;
    }
    EXPECT_EQ(FMemory::GetFreeCount(), FreesBeforeStorage + 1);
}

// Operations of zero elements on an array without storage: none may hand a null pointer
// to memset or memcpy (the sanitizer build aborts on that), and none takes storage.
struct FZeroCountCase
{
    const char* Name;
    void (*Run)(TArray<uint8>& Array);
};

const FZeroCountCase ZeroCountCases[] = {
    {"AddZeroed", [](TArray<uint8>& Array) { EXPECT_EQ(Array.AddZeroed(0), 0); }},
    {"AddUninitialized", [](TArray<uint8>& Array) { EXPECT_EQ(Array.AddUninitialized(0), 0); }},
    {"AppendNull", [](TArray<uint8>& Array) { Array.Append(nullptr, 0); }},
    {"AppendEmptyArray", [](TArray<uint8>& Array) { Array.Append(TArray<uint8>()); }},
    {"AppendItself", [](TArray<uint8>& Array) { Array.Append(Array); }},
    {"ConstructFromNull", [](TArray<uint8>& Array) { Array = TArray<uint8>(nullptr, 0); }},
    {"CopyAnEmptyArray", [](TArray<uint8>& Array) { const TArray<uint8> Empty; Array = Empty; }},
    {"ReserveNothing", [](TArray<uint8>& Array) { Array.Reserve(0); }},
    {"CompareWithAnEmptyArray", [](TArray<uint8>& Array) { EXPECT_EQ(Array, TArray<uint8>()); }},
};

class FZeroCount : public testing::TestWithParam<FZeroCountCase>
{
};

TEST_P(FZeroCount, TakesNoStorageAndTouchesNoPointer)
{
    TArray<uint8> Array;
    GetParam().Run(Array);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_FALSE(Array.HasStorage());
}

INSTANTIATE_TEST_SUITE_P(TArray, FZeroCount, testing::ValuesIn(ZeroCountCases),
    [](const testing::TestParamInfo<FZeroCountCase>& Info) { return std::string(Info.param.Name); });
}
