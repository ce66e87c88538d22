/*
 * Checks the conversion of engine strings to UTF-8 byte arrays: which bytes come out, when the
 * result owns storage, and how many memory blocks the call takes. Allocation and free counters are
 * read just before a call and compared after it, so the input text must be complete before the
 * first reading.
 */
#include "HttpUploader.h"

#include "Memory.h"
#include "StringConv.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Writes straight into the string's character array. AddUninitialized leaves the new slots unset,
// so the loop and the final zero have to fill all Count + 1 of them.
FString TextOf(TCHAR Unit, int32 Count)
{
    FString Text;
    TArray<TCHAR>& Units = Text.GetCharArray();
    Units.AddUninitialized(Count + 1);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Units[Index] = Unit;
    }
    Units[Count] = 0;
    return Text;
}

TEST(UHttpUploader, EmptyTextsGiveArraysWithoutStorage)
{
    FString TerminatorOnly;
    TerminatorOnly.GetCharArray().Add(0);
    const TCHAR NulFirst[] = {0, TEXT('a'), 0};
    // Three forms of empty: no storage at all, a lone terminator, and two counted units of which
    // the first is zero. The last shows that text ends at the first zero, whatever the length
    // says.
    for (const FString& Text : {FString(), TerminatorOnly, FString(2, NulFirst)})
    {
        const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(Text);
        EXPECT_EQ(Bytes.Num(), 0);
        EXPECT_FALSE(Bytes.HasStorage());
    }
}

TEST(UHttpUploader, ConvertsWithTheEngineRules)
{
    // D83D DE00 is a pair and gives four bytes. The first D800 is followed by another D800, so it
    // becomes '?', while the second pairs with DC00 and gives F0 90 80 80. FFFF also becomes '?',
    // and the zero ends the text before 'z'.
    const TCHAR Units[] = {TEXT('a'), 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0xD800, 0xDC00, 0xFFFF, 0, TEXT('z'), 0};
    const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(FString(11, Units));
    const TArray<uint8> Expected = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, '?', 0xF0, 0x90, 0x80, 0x80, '?'};
    EXPECT_EQ(Bytes, Expected);
}

TEST(UHttpUploader, TakesAWorkBlockOnlyPast127Bytes)
{
    struct FCase
    {
        int32 Bytes;
        uint64 Allocations;
    };
    // The result array is one block; a work block on the heap is the second.
    for (const FCase Case : {FCase{1, 1}, FCase{127, 1}, FCase{128, 2}, FCase{100000, 2}})
    {
        const FString Text = TextOf(TEXT('c'), Case.Bytes);
        const uint64 AllocationsBefore = FMemory::GetAllocationCount();
        const uint64 FreesBefore = FMemory::GetFreeCount();
        const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(Text);
        EXPECT_EQ(FMemory::GetAllocationCount() - AllocationsBefore, Case.Allocations) << Case.Bytes;
        // All blocks but the result are given back before the call returns: none for 127 bytes,
        // one for 128.
        EXPECT_EQ(FMemory::GetFreeCount() - FreesBefore, Case.Allocations - 1) << Case.Bytes;
        ASSERT_EQ(Bytes.Num(), Case.Bytes);
        EXPECT_GE(Bytes.Max(), Case.Bytes);
        // The array must hold the text alone, with no terminator counted in Num().
        EXPECT_EQ(std::memchr(Bytes.GetData(), 0, static_cast<std::size_t>(Bytes.Num())), nullptr);
    }
}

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

// 715,827,883 three-byte units: 2,147,483,649 bytes of UTF-8, two past the limit. The text
// itself takes 1.4 GB; the converter refuses it after counting, before any buffer.
TEST(UHttpUploader, RefusesATextWhoseUtf8IsTooLong)
{
    const int32 Units = static_cast<int32>(StringConv::MaxUtf8Length / 3 + 1);
    FString Text;
    TArray<TCHAR>& Storage = Text.GetCharArray();
    Storage.AddUninitialized(Units + 1);
    // 0x0800 is the smallest unit that takes three bytes in UTF-8.
    Storage[0] = 0x0800;
    for (int64 Filled = 1; Filled < Units;)
    {
        // Each pass doubles the filled part, 1, 2, 4 and so on, and the last copies only what
        // remains. Copy never exceeds Filled, so source and target do not overlap, as memcpy
        // requires.
        const int64 Copy = std::min<int64>(Filled, Units - Filled);
        std::memcpy(Storage.GetData() + Filled, Storage.GetData(), static_cast<std::size_t>(Copy) * sizeof(TCHAR));
        Filled += Copy;
    }
    Storage[Units] = 0;

    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    const TArray<uint8> Bytes = UHttpUploader::ConvertStringToBytes(Text);
    EXPECT_EQ(Bytes.Num(), 0);
    EXPECT_FALSE(Bytes.HasStorage());
    EXPECT_EQ(FMemory::GetAllocationCount(), AllocationsBefore);
}
}
