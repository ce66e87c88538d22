/*
 * Builds, searches and compares text held in one array of units that ends in a NUL. Appending goes
 * through AppendChars, which moves the terminator along, so the constructors, number formatting,
 * FormatStrings and Concat write no terminator themselves. Comparisons work on raw units without
 * regard to locale. Conversion to and from UTF-8 is left to FTCHARToUTF8 and FUtf8ToTCHAR.
 */
#include "UnrealString.h"

#include "TCHARToUTF8.h"
#include "Utf8ToTCHAR.h"

#include <cstring>

namespace
{
TCHAR ToLowerChar(TCHAR Char)
{
    return (Char >= TEXT('A') && Char <= TEXT('Z')) ? static_cast<TCHAR>(Char + (TEXT('a') - TEXT('A'))) : Char;
}

// A count summed in 64 bits, so that it cannot wrap; one past MAX_int32 is fatal, as in the array.
int32 CheckedCount(int64 Count)
{
    if (Count > MAX_int32)
    {
        ArrayPrivate::OnInvalidNum(Count);
    }
    return static_cast<int32>(Count);
}

FString Concat(const TCHAR* Lhs, int32 LhsLen, const TCHAR* Rhs, int32 RhsLen)
{
    FString Result;
    // One reservation covers both parts and the terminator, so neither append has to grow the
    // array: 3 and 4 characters reserve 8 units.
    Result.GetCharArray().Reserve(CheckedCount(static_cast<int64>(LhsLen) + RhsLen + 1));
    Result.AppendChars(Lhs, LhsLen);
    Result.AppendChars(Rhs, RhsLen);
    return Result;
}
}

FString::FString(const TCHAR* Str)
{
    AppendChars(Str, Str ? Strlen(Str) : 0);
}

FString::FString(int32 Count, const TCHAR* Str)
{
    AppendChars(Str, Count);
}

FString& FString::operator=(const TCHAR* Str)
{
    // Str may point into this very text, so it is copied in full before the old storage is
    // replaced.
    FString Copy(Str);
    Data = std::move(Copy.Data);
    return *this;
}

// Str must not be null, because the loop reads it at once; the constructor from a pointer tests
// for null before it calls this.
int32 FString::Strlen(const TCHAR* Str)
{
    int64 Count = 0;
    while (Str[Count])
    {
        ++Count;
    }
    return CheckedCount(Count);
}

void FString::AppendChars(const TCHAR* Str, int32 Count)
{
    // Leaves before Str is looked at, so a null pointer with a count of 0 is accepted, and a text
    // without storage stays without it.
    if (Count <= 0)
    {
        return;
    }
    if (Data.HasStorage() && Str >= Data.GetData() && Str < Data.GetData() + Data.Max())
    {
        // Appending a stretch of this very text: growth could move it, so copy it first.
        const TArray<TCHAR> Copy(Str, Count);
        // The copy has storage of its own, so this second call takes the ordinary path below.
        AppendChars(Copy.GetData(), Count);
        return;
    }
    const int32 OldLen = Len();
    // An existing terminator is overwritten and its unit reused; only the first append needs one
    // unit more. Appending 2 characters to "ab" grows the array from 3 units to 5, writes at index
    // 2 and puts the new terminator at index 4.
    Data.AddUninitialized(Data.Num() ? Count : CheckedCount(static_cast<int64>(Count) + 1));
    std::memcpy(Data.GetData() + OldLen, Str, sizeof(TCHAR) * static_cast<std::size_t>(Count));
    Data[OldLen + Count] = 0;
}

void FString::AppendInt(int32 Value)
{
    // The longest result, "-2147483648", takes 11 units. Digits are filled in from the end because
    // the lowest one comes out first.
    TCHAR Buffer[16];
    int32 Pos = 16;
    // Work in 64 bits so that the most negative value has a positive counterpart.
    int64 Magnitude = Value;
    const bool bNegative = Magnitude < 0;
    if (bNegative)
    {
        Magnitude = -Magnitude;
    }
    // The test comes after the body so that 0 still yields one digit.
    do
    {
        Buffer[--Pos] = static_cast<TCHAR>(TEXT('0') + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (bNegative)
    {
        Buffer[--Pos] = TEXT('-');
    }
    AppendChars(Buffer + Pos, 16 - Pos);
}

void FString::AppendHex(uint32 Value, int32 Digits)
{
    static constexpr TCHAR HexDigits[] = TEXT("0123456789ABCDEF");
    TCHAR Buffer[8];
    const int32 Count = Digits < 1 ? 1 : (Digits > 8 ? 8 : Digits);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Takes four bits at a time from the top of the requested width: 0x2A with 4 digits shifts
        // by 12, 8, 4 and 0 and gives "002A". With 1 digit only the lowest, "A", remains.
        Buffer[Index] = HexDigits[(Value >> (4 * (Count - 1 - Index))) & 0xF];
    }
    AppendChars(Buffer, Count);
}

FString FString::FromInt(int32 Value)
{
    FString Result;
    Result.AppendInt(Value);
    return Result;
}

FString FString::FromInt64(int64 Value)
{
    const std::string Digits = std::to_string(Value);
    return FromUtf8(Digits);
}

FString FString::FormatStrings(const TCHAR* Format, const TCHAR* const* Args, int32 NumArgs)
{
    FString Result;
    int32 NextArg = 0;
    const TCHAR* Run = Format;
    const TCHAR* Cursor = Format;
    while (*Cursor)
    {
        // Looking one unit ahead stays within the format, since after its last character comes the
        // terminator. A percent sign followed by something else is copied as ordinary text.
        if (Cursor[0] == TEXT('%') && (Cursor[1] == TEXT('s') || Cursor[1] == TEXT('%')))
        {
            Result.AppendChars(Run, CheckedCount(Cursor - Run));
            if (Cursor[1] == TEXT('%'))
            {
                Result += TEXT('%');
            }
            else if (NextArg < NumArgs)
            {
                // A placeholder with no argument left adds nothing, and surplus arguments are
                // ignored.
                Result.Append(Args[NextArg++]);
            }
            Cursor += 2;
            Run = Cursor;
        }
        else
        {
            ++Cursor;
        }
    }
    Result.AppendChars(Run, CheckedCount(Cursor - Run));
    return Result;
}

std::string FString::ToUtf8() const
{
    const FTCHARToUTF8 Converted(*this);
    if (!Converted.IsValid())
    {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(Converted.Get()), static_cast<std::size_t>(Converted.Length()));
}

FString FString::FromUtf8(std::string_view Utf8)
{
    FString Result;
    TArray<TCHAR> Units = FUtf8ToTCHAR::Convert(Utf8);
    Result.AppendChars(Units.GetData(), Units.Num());
    return Result;
}

bool FString::Equals(const FString& Other) const
{
    // Equal lengths are required first, which keeps the comparison inside both texts; units after
    // an embedded NUL count too.
    return Len() == Other.Len() && std::memcmp(**this, *Other, sizeof(TCHAR) * static_cast<std::size_t>(Len())) == 0;
}

bool FString::EqualsIgnoreCase(const FString& Other) const
{
    if (Len() != Other.Len())
    {
        return false;
    }
    for (int32 Index = 0; Index < Len(); ++Index)
    {
        // Only A to Z are folded, so other letters must match exactly.
        if (ToLowerChar(Data[Index]) != ToLowerChar(Other.Data[Index]))
        {
            return false;
        }
    }
    return true;
}

bool FString::StartsWith(const TCHAR* Prefix) const
{
    const int32 PrefixLen = Strlen(Prefix);
    return PrefixLen <= Len() && std::memcmp(**this, Prefix, sizeof(TCHAR) * static_cast<std::size_t>(PrefixLen)) == 0;
}

bool FString::EndsWith(const TCHAR* Suffix) const
{
    const int32 SuffixLen = Strlen(Suffix);
    return SuffixLen <= Len() && std::memcmp(**this + Len() - SuffixLen, Suffix, sizeof(TCHAR) * static_cast<std::size_t>(SuffixLen)) == 0;
}

int32 FString::Find(const TCHAR* Sub, int32 StartIndex) const
{
    const int32 SubLen = Strlen(Sub);
    // The sum is taken in 64 bits so that a large StartIndex cannot wrap. An empty Sub matches at
    // the starting index as long as that is not past the end.
    for (int32 Index = StartIndex < 0 ? 0 : StartIndex; static_cast<int64>(Index) + SubLen <= Len(); ++Index)
    {
        if (std::memcmp(**this + Index, Sub, sizeof(TCHAR) * static_cast<std::size_t>(SubLen)) == 0)
        {
            return Index;
        }
    }
    return -1;
}

FString FString::Mid(int32 Start, int32 Count) const
{
    if (Start < 0)
    {
        Start = 0;
    }
    if (Start > Len())
    {
        Start = Len();
    }
    // The default Count would overflow 32 bits once Start is added. For 5 characters, Mid(2) gives
    // End 5 and a length of 3. A negative Start is raised to 0 without shortening Count, and a
    // negative Count yields an empty text.
    const int64 End = std::min<int64>(static_cast<int64>(Start) + Count, Len());
    return FString(static_cast<int32>(End - Start), **this + Start);
}

FString FString::ToLower() const
{
    FString Result(*this);
    for (int32 Index = 0; Index < Result.Len(); ++Index)
    {
        Result.Data[Index] = ToLowerChar(Result.Data[Index]);
    }
    return Result;
}

FString operator+(const FString& Lhs, const FString& Rhs)
{
    return Concat(*Lhs, Lhs.Len(), *Rhs, Rhs.Len());
}

FString operator+(const TCHAR* Lhs, const FString& Rhs)
{
    return Concat(Lhs, FString::Strlen(Lhs), *Rhs, Rhs.Len());
}

FString operator+(const FString& Lhs, const TCHAR* Rhs)
{
    return Concat(*Lhs, Lhs.Len(), Rhs, FString::Strlen(Rhs));
}

FString operator+(FString&& Lhs, const FString& Rhs)
{
    // The expiring left operand is extended and handed on, so a chain of additions can keep using
    // one array.
    Lhs.Append(Rhs);
    return std::move(Lhs);
}

FString operator+(FString&& Lhs, const TCHAR* Rhs)
{
    Lhs.Append(Rhs);
    return std::move(Lhs);
}
