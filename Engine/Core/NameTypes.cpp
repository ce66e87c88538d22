/*
 * Turns text into names made of two table indices and a number, and back again. Building a name
 * from plain text splits off a trailing "_<digits>" and interns the rest in one process-wide table
 * behind a mutex; ToString joins the parts again. Each distinct spelling has its own entry, while
 * spellings that differ only in ASCII case share a comparison index. Entries are only added, so an
 * index stays valid once handed out.
 */
#include "NameTypes.h"

#include "FlatIndex.h"
#include "StringConv.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
TCHAR KeepChar(TCHAR Char)
{
    return Char;
}

// Folds A to Z only; other letters keep their case, so names that differ there get separate
// comparison entries.
TCHAR FoldChar(TCHAR Char)
{
    return Char >= TEXT('A') && Char <= TEXT('Z') ? static_cast<TCHAR>(Char + (TEXT('a') - TEXT('A'))) : Char;
}

struct FNameEntry
{
    const TCHAR* Chars;
    int32 Len;
    // The first entry of the same text without regard to ASCII case.
    int32 Comparison;
};

// Names are interned for the life of the process: their characters live in large chunks
// that never move, and two flat indices (exact text for the display entry, ASCII-folded text
// for the comparison entry) find the entries, so interning allocates nothing per name and
// tearing the table down frees a few blocks.
class FNameTable
{
public:
    // Takes index 0 in both roles before any other name can.
    FNameTable() { Intern(TEXT("None"), 4); }

    // Interns Text; returns (comparison index, display index).
    std::pair<int32, int32> Intern(const TCHAR* Text, int32 Len)
    {
        // Hashed before the lock is taken, as this needs only the caller's text.
        const uint32 ExactHash = HashOf(Text, Len, &KeepChar);
        std::lock_guard<std::mutex> Lock(Mutex);
        const int32 Display = ExactIndex.Find(ExactHash, [&](int32 Entry) { return Equals(Entry, Text, Len, &KeepChar); });
        if (Display >= 0)
        {
            return {Entries[static_cast<std::size_t>(Display)].Comparison, Display};
        }
        const uint32 FoldedHash = HashOf(Text, Len, &FoldChar);
        const int32 Index = static_cast<int32>(Entries.size());
        // If "Foo" was stored first as entry 1, "foo" misses the exact index but finds 1 here,
        // becomes entry 2 and returns {1, 2}.
        int32 Comparison = FoldedIndex.Find(FoldedHash, [&](int32 Entry) { return Equals(Entry, Text, Len, &FoldChar); });
        if (Comparison < 0)
        {
            Comparison = Index;
            FoldedIndex.Add(FoldedHash, Index);
        }
        Entries.push_back({Store(Text, Len), Len, Comparison});
        ExactIndex.Add(ExactHash, Index);
        return {Comparison, Index};
    }

    FString EntryAt(int32 Index)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // The reference holds only under the lock: another thread's Intern may make the vector
        // reallocate.
        const FNameEntry& Entry = Entries[static_cast<std::size_t>(Index)];
        return FString(Entry.Len, Entry.Chars);
    }

private:
    static constexpr std::size_t ChunkUnits = 1 << 16;

    // FNV-1a over whole UTF-16 units. Equals must be given the same Spell as the hash, or equal
    // texts would land in different slots.
    static uint32 HashOf(const TCHAR* Text, int32 Len, TCHAR (*Spell)(TCHAR))
    {
        uint32 Hash = 2166136261u;
        for (int32 Index = 0; Index < Len; ++Index)
        {
            Hash = (Hash ^ static_cast<uint32>(Spell(Text[Index]))) * 16777619u;
        }
        return Hash;
    }

    bool Equals(int32 EntryIndex, const TCHAR* Text, int32 Len, TCHAR (*Spell)(TCHAR)) const
    {
        const FNameEntry& Entry = Entries[static_cast<std::size_t>(EntryIndex)];
        if (Entry.Len != Len)
        {
            return false;
        }
        for (int32 Index = 0; Index < Len; ++Index)
        {
            if (Spell(Entry.Chars[Index]) != Spell(Text[Index]))
            {
                return false;
            }
        }
        return true;
    }

    const TCHAR* Store(const TCHAR* Text, int32 Len)
    {
        const std::size_t Units = static_cast<std::size_t>(Len);
        if (Units > ChunkLeft)
        {
            // A long name gets a block of its own, so the current chunk stays open for short ones.
            if (Units > ChunkUnits / 4)
            {
                Chunks.push_back(std::make_unique<TCHAR[]>(Units));
                std::char_traits<TCHAR>::copy(Chunks.back().get(), Text, Units);
                return Chunks.back().get();
            }
            // Abandons what is left of the old chunk, which is less than a quarter of it: with 100
            // units left, a name of 200 starts a new chunk, while one of 20000 went to its own
            // block above.
            Chunks.push_back(std::make_unique<TCHAR[]>(ChunkUnits));
            ChunkNext = Chunks.back().get();
            ChunkLeft = ChunkUnits;
        }
        TCHAR* Stored = ChunkNext;
        std::char_traits<TCHAR>::copy(Stored, Text, Units);
        ChunkNext += Units;
        ChunkLeft -= Units;
        return Stored;
    }

    std::mutex Mutex;
    std::vector<FNameEntry> Entries;
    std::vector<std::unique_ptr<TCHAR[]>> Chunks;
    TCHAR* ChunkNext = nullptr;
    std::size_t ChunkLeft = 0;
    FFlatIndex ExactIndex;
    FFlatIndex FoldedIndex;
};

// Built on first use, so names can be interned from static initializers.
FNameTable& Table()
{
    static FNameTable Instance;
    return Instance;
}

std::pair<int32, int32> Intern(const TCHAR* Text, int32 Len)
{
    return Table().Intern(Text, Len);
}

FString EntryAt(int32 Index)
{
    return Table().EntryAt(Index);
}
}

// Returns the trailing number plus one: "Mesh_12" gives 13. The underscore needs at least one
// character before it, so "_5" and "12" have no number.
int32 FName::ParseNumber(const TCHAR* Name, int32 Len)
{
    int32 Digits = 0;
    while (Digits < Len && Name[Len - 1 - Digits] >= TEXT('0') && Name[Len - 1 - Digits] <= TEXT('9'))
    {
        ++Digits;
    }
    const int32 FirstDigit = Len - Digits;
    // Up to nine digits fit a signed 32-bit number plus one.
    if (Digits == 0 || Digits > 9 || FirstDigit < 2 || Name[FirstDigit - 1] != TEXT('_'))
    {
        return NAME_NO_NUMBER_INTERNAL;
    }
    // A leading zero would be lost when the number is printed again: "Mesh_07" stays whole as
    // text, while "Mesh_0" does have a number.
    if (Digits > 1 && Name[FirstDigit] == TEXT('0'))
    {
        return NAME_NO_NUMBER_INTERNAL;
    }
    int32 Value = 0;
    for (int32 Index = FirstDigit; Index < Len; ++Index)
    {
        Value = Value * 10 + (Name[Index] - TEXT('0'));
    }
    return Value + 1;
}

FName::FName(const TCHAR* Name)
{
    const int32 Len = Name ? FString::Strlen(Name) : 0;
    if (Len == 0)
    {
        return;
    }
    const int32 Parsed = ParseNumber(Name, Len);
    int32 BaseLen = Len;
    if (Parsed != NAME_NO_NUMBER_INTERNAL)
    {
        // Printing the number again gives its digit count, since leading zeros were refused:
        // "Mesh_12" has length 7, less 2 digits and the underscore, leaving 4.
        BaseLen = Len - static_cast<int32>(FString::FromInt(Parsed - 1).Len()) - 1;
    }
    const auto Indices = Intern(Name, BaseLen);
    ComparisonIndex = Indices.first;
    DisplayIndex = Indices.second;
    Number = Parsed;
}

// Takes the base name as it stands, without looking for a number in it.
FName::FName(const TCHAR* BaseName, int32 InternalNumber)
    : Number(InternalNumber)
{
    const int32 Len = BaseName ? FString::Strlen(BaseName) : 0;
    if (Len > 0)
    {
        const auto Indices = Intern(BaseName, Len);
        ComparisonIndex = Indices.first;
        DisplayIndex = Indices.second;
    }
}

FName FName::FromUtf8(const char* Name)
{
    const FString Wide = FString::FromUtf8(Name ? Name : "");
    return FName(*Wide);
}

FString FName::GetPlainNameString() const
{
    // The display entry keeps the spelling this name was made with; the comparison entry may
    // differ in case.
    return EntryAt(DisplayIndex);
}

FString FName::ToString() const
{
    FString Result = GetPlainNameString();
    if (Number != NAME_NO_NUMBER_INTERNAL)
    {
        Result += TEXT('_');
        Result.AppendInt(Number - 1);
    }
    return Result;
}

// Only parses the number; nothing is interned until Resolve, which reads the literal's text again.
FLazyName FLazyName::FromLiteral(const TCHAR* InLiteral)
{
    return FLazyName(InLiteral, FName::ParseNumber(InLiteral, FString::Strlen(InLiteral)), true);
}

FName FLazyName::Resolve() const
{
    if (Number == NAME_NO_NUMBER_INTERNAL)
    {
        return FName(Literal, NAME_NO_NUMBER_INTERNAL);
    }
    const int32 Len = FString::Strlen(Literal);
    const int32 BaseLen = Len - static_cast<int32>(FString::FromInt(Number - 1).Len()) - 1;
    // The base is cut into a string of its own because the constructor measures up to the
    // terminator. "A_1_2" resolves to base "A_1" with internal number 3.
    return FName(*FString(BaseLen, Literal), Number);
}
