#pragma once

#include "Array.h"
#include "CoreTypes.h"

#include <string>
#include <string_view>
#include <type_traits>

// Engine text: UTF-16 code units followed by a terminating NUL. A text either has no
// storage at all, or holds its characters and the terminator (possibly nothing but the
// terminator). A NUL inside the text is kept; readers that take the text as a
// zero-terminated string stop there.
class FString
{
public:
    FString() = default;
    FString(const TCHAR* Str);
    FString(int32 Count, const TCHAR* Str);
    FString(const FString&) = default;
    FString(FString&&) noexcept = default;
    FString& operator=(const FString&) = default;
    FString& operator=(FString&&) noexcept = default;
    FString& operator=(const TCHAR* Str);

    // Characters before the terminator.
    int32 Len() const { return Data.Num() ? Data.Num() - 1 : 0; }
    bool IsEmpty() const { return Data.Num() <= 1; }
    bool HasStorage() const { return Data.HasStorage(); }

    // Always a zero-terminated string, "" for a text without storage.
    const TCHAR* operator*() const { return Data.Num() ? Data.GetData() : TEXT(""); }

    TArray<TCHAR>& GetCharArray() { return Data; }
    const TArray<TCHAR>& GetCharArray() const { return Data; }

    TCHAR& operator[](int32 Index) { return Data[Index]; }
    const TCHAR& operator[](int32 Index) const { return Data[Index]; }

    void AppendChars(const TCHAR* Str, int32 Count);
    FString& Append(const TCHAR* Str) { AppendChars(Str, Strlen(Str)); return *this; }
    FString& Append(const FString& Str) { AppendChars(Str.Data.GetData(), Str.Len()); return *this; }
    FString& operator+=(const TCHAR* Str) { return Append(Str); }
    FString& operator+=(const FString& Str) { return Append(Str); }
    FString& operator+=(TCHAR Char) { AppendChars(&Char, 1); return *this; }

    // Decimal digits, "-" in front of a negative value, no leading zeros, no separators.
    void AppendInt(int32 Value);
    // Exactly Digits uppercase hexadecimal digits of Value (1 to 8), most significant first.
    void AppendHex(uint32 Value, int32 Digits);
    static FString FromInt(int32 Value);
    static FString FromInt64(int64 Value);

    // Formats from a format whose "%s" placeholders take the arguments in order, each
    // read up to its first NUL; "%%" is a percent sign. The result is never cut short.
    template <typename... ArgTypes>
    static FString Printf(const TCHAR* Format, const ArgTypes&... Args)
    {
        const TCHAR* Strings[] = {ToFormatArg(Args)..., nullptr};
        return FormatStrings(Format, Strings, static_cast<int32>(sizeof...(Args)));
    }

    // UTF-8 conversions for the engine's own edges (command line, files, logs).
    std::string ToUtf8() const;
    static FString FromUtf8(std::string_view Utf8);

    bool Equals(const FString& Other) const;
    bool EqualsIgnoreCase(const FString& Other) const;
    bool operator==(const FString& Other) const { return Equals(Other); }
    bool operator!=(const FString& Other) const { return !Equals(Other); }
    bool operator==(const TCHAR* Other) const { return Equals(FString(Other)); }

    bool StartsWith(const TCHAR* Prefix) const;
    bool EndsWith(const TCHAR* Suffix) const;
    int32 Find(const TCHAR* Sub, int32 StartIndex = 0) const;
    FString Mid(int32 Start, int32 Count = MAX_int32) const;
    FString Left(int32 Count) const { return Mid(0, Count); }
    FString ToLower() const;

    static int32 Strlen(const TCHAR* Str);

    friend FString operator+(const FString& Lhs, const FString& Rhs);
    friend FString operator+(const TCHAR* Lhs, const FString& Rhs);
    friend FString operator+(const FString& Lhs, const TCHAR* Rhs);
    friend FString operator+(FString&& Lhs, const FString& Rhs);
    friend FString operator+(FString&& Lhs, const TCHAR* Rhs);

private:
    static const TCHAR* ToFormatArg(const TCHAR* Arg) { return Arg ? Arg : TEXT(""); }
    static const TCHAR* ToFormatArg(const FString& Arg) { return *Arg; }
    static FString FormatStrings(const TCHAR* Format, const TCHAR* const* Args, int32 NumArgs);

    TArray<TCHAR> Data;
};

inline uint32 GetTypeHash(const FString& Str)
{
    uint32 Hash = 2166136261u;
    for (int32 Index = 0; Index < Str.Len(); ++Index)
    {
        Hash = (Hash ^ Str[Index]) * 16777619u;
    }
    return Hash;
}
