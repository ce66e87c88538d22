/*
 * Runs appends whose argument lies inside the container being appended to, for byte arrays, string
 * arrays and strings. The sequence functions give the expected content as standard containers, and
 * the Make functions load the same content into the container under test with either no room or
 * ample room. Each case appends once, converts the result back and compares it with a sequence
 * joined by the standard library, so the expected value does not depend on the code being tested.
 * The parameterised suite runs each case in both storage states.
 */
#include "Array.h"
#include "UnrealString.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// A container that appends itself, or one of its own elements, must read what it appends
// before it grows: growth moves the storage that the argument points into. Each case runs
// on a container whose storage is exactly full, so that the append grows it, and on one
// with room to spare.

// Whole allocator blocks of elements, so that reserving them leaves no room over.
constexpr int32 ByteCount = 32;
constexpr int32 StringCount = 5;
// With its terminator, 16 units: two whole blocks.
constexpr int32 TextLen = 15;

// The values run from 1 to 32, all different and none zero, so a byte that is misplaced, repeated
// or zeroed shows in the comparison.
std::vector<uint8> ByteSequence()
{
    std::vector<uint8> Bytes;
    for (int32 Index = 0; Index < ByteCount; ++Index)
    {
        Bytes.push_back(static_cast<uint8>(Index + 1));
    }
    return Bytes;
}

// Each string has its own length, from 9 units for "element #" to 13 for the fifth, so a swapped
// element cannot pass for another.
std::vector<std::u16string> StringSequence()
{
    std::vector<std::u16string> Strings;
    for (int32 Index = 0; Index < StringCount; ++Index)
    {
        Strings.push_back(u"element " + std::u16string(static_cast<std::size_t>(Index + 1), u'#'));
    }
    return Strings;
}

std::u16string TextSequence()
{
    std::u16string Text;
    for (int32 Index = 0; Index < TextLen; ++Index)
    {
        Text += static_cast<char16_t>(u'a' + Index);
    }
    return Text;
}

FString ToFString(const std::u16string& Text)
{
    return FString(static_cast<int32>(Text.size()), Text.c_str());
}

// Takes Len() units instead of stopping at a terminator, so a wrong length shows as a difference.
std::u16string ToU16(const FString& Text)
{
    return std::u16string(*Text, static_cast<std::size_t>(Text.Len()));
}

template <typename T>
void ReserveForCase(TArray<T>& Array, int32 Count, bool bFull)
{
    // Three times the count leaves room for a doubling: 32 bytes reserve 96, and appending the
    // array to itself needs 64.
    Array.Reserve(bFull ? Count : 3 * Count);
}

TArray<uint8> MakeBytes(bool bFull)
{
    TArray<uint8> Array;
    ReserveForCase(Array, ByteCount, bFull);
    for (const uint8 Byte : ByteSequence())
    {
        Array.Add(Byte);
    }
    // Guards the premise of the case: if Reserve rounded up, the "full" array would have room over
    // and its append would not grow it.
    EXPECT_EQ(Array.Num() == Array.Max(), bFull);
    return Array;
}

TArray<FString> MakeStrings(bool bFull)
{
    TArray<FString> Array;
    ReserveForCase(Array, StringCount, bFull);
    for (const std::u16string& String : StringSequence())
    {
        Array.Add(ToFString(String));
    }
    EXPECT_EQ(Array.Num() == Array.Max(), bFull);
    return Array;
}

FString MakeText(bool bFull)
{
    FString Text;
    // The character array also stores the terminator, so 15 letters fill 16 units exactly. The
    // roomy case reserves 48, and the doubled text needs 31.
    ReserveForCase(Text.GetCharArray(), TextLen + 1, bFull);
    Text.Append(ToFString(TextSequence()));
    EXPECT_EQ(Text.GetCharArray().Num() == Text.GetCharArray().Max(), bFull);
    return Text;
}

std::vector<uint8> BytesOf(const TArray<uint8>& Array)
{
    return std::vector<uint8>(Array.begin(), Array.end());
}

std::vector<std::u16string> StringsOf(const TArray<FString>& Array)
{
    std::vector<std::u16string> Strings;
    for (const FString& String : Array)
    {
        Strings.push_back(ToU16(String));
    }
    return Strings;
}

// First is taken by value, so the insertion changes a copy and Second cannot be part of the vector
// that grows.
template <typename T>
std::vector<T> Joined(std::vector<T> First, const std::vector<T>& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// Check is a plain function pointer, which the lambdas below convert to because they capture
// nothing.
struct FSelfAppendCase
{
    const char* Name;
    void (*Check)(bool bFull);
};

const FSelfAppendCase SelfAppendCases[] = {
    {"BytesAppendThemselves", [](bool bFull) {
        TArray<uint8> Array = MakeBytes(bFull);
        Array.Append(Array);
        EXPECT_EQ(BytesOf(Array), Joined(ByteSequence(), ByteSequence()));
    }},
    {"BytesAppendTheirOwnSecondHalf", [](bool bFull) {
        TArray<uint8> Array = MakeBytes(bFull);
        // The argument is a raw pointer to the element at index 16, so the array is not told by
        // type that the source is its own storage. The expected tail is 17 to 32.
        Array.Append(Array.GetData() + ByteCount / 2, ByteCount / 2);
        const std::vector<uint8> Sequence = ByteSequence();
        EXPECT_EQ(BytesOf(Array), Joined(Sequence, std::vector<uint8>(Sequence.begin() + ByteCount / 2, Sequence.end())));
    }},
    {"BytesAddTheirFirstElement", [](bool bFull) {
        TArray<uint8> Array = MakeBytes(bFull);
        // Array[0] is an element of the storage that growth replaces, so its value has to be taken
        // before the old storage goes.
        Array.Add(Array[0]);
        EXPECT_EQ(BytesOf(Array), Joined(ByteSequence(), {ByteSequence()[0]}));
    }},
    {"StringsAppendThemselves", [](bool bFull) {
        TArray<FString> Array = MakeStrings(bFull);
        // Unlike bytes, these elements own text, so each copy must be made from a string that is
        // still alive and has not been moved from.
        Array.Append(Array);
        EXPECT_EQ(StringsOf(Array), Joined(StringSequence(), StringSequence()));
    }},
    {"StringsAddTheirFirstElement", [](bool bFull) {
        TArray<FString> Array = MakeStrings(bFull);
        Array.Add(Array[0]);
        EXPECT_EQ(StringsOf(Array), Joined(StringSequence(), {StringSequence()[0]}));
    }},
    {"TextAppendsItself", [](bool bFull) {
        FString Text = MakeText(bFull);
        Text.Append(Text);
        EXPECT_EQ(ToU16(Text), TextSequence() + TextSequence());
    }},
    {"TextAddsItselfWithPlusEquals", [](bool bFull) {
        FString Text = MakeText(bFull);
        Text += Text;
        EXPECT_EQ(ToU16(Text), TextSequence() + TextSequence());
    }},
    {"TextAppendsItsOwnUnits", [](bool bFull) {
        FString Text = MakeText(bFull);
        // Only a pointer is passed, so the length comes from the terminator. The first unit
        // appended lands on that terminator, at index 15, so the length must be known before
        // copying starts.
        Text += *Text;
        EXPECT_EQ(ToU16(Text), TextSequence() + TextSequence());
    }},
    {"TextAddsItsFirstCharacter", [](bool bFull) {
        FString Text = MakeText(bFull);
        Text += Text[0];
        EXPECT_EQ(ToU16(Text), TextSequence() + TextSequence()[0]);
    }},
};

class FSelfAppend : public testing::TestWithParam<std::tuple<FSelfAppendCase, bool>>
{
};

TEST_P(FSelfAppend, AppendsWhatWasThereBeforeTheCall)
{
    const auto& [Case, bFull] = GetParam();
    Case.Check(bFull);
}

// Combine pairs each of the nine cases with both storage states, which makes 18 tests. The name
// function joins the case name and the state, so each test name is unique.
INSTANTIATE_TEST_SUITE_P(Containers, FSelfAppend, testing::Combine(testing::ValuesIn(SelfAppendCases), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<FSelfAppendCase, bool>>& Info) {
        return std::string(std::get<0>(Info.param).Name) + (std::get<1>(Info.param) ? "WhileGrowing" : "WithRoomToSpare");
    });
}
