#pragma once

#include "CoreTypes.h"
#include "UnrealString.h"

inline constexpr int32 NAME_NO_NUMBER_INTERNAL = 0;

// An engine name: a case-insensitive, interned text plus a number. "Foo_3" is the name
// "Foo" with number 3, held internally as 4 so that 0 means "no number".
class FName
{
public:
    FName() = default;
    FName(const TCHAR* Name);
    FName(const FString& Name) : FName(*Name) {}
    FName(const TCHAR* BaseName, int32 InternalNumber);
    // For UTF-8 names handed over by generated registration data.
    static FName FromUtf8(const char* Name);

    bool IsNone() const { return ComparisonIndex == 0 && Number == NAME_NO_NUMBER_INTERNAL; }
    int32 GetNumber() const { return Number; }
    FString GetPlainNameString() const;
    FString ToString() const;

    bool operator==(const FName& Other) const { return ComparisonIndex == Other.ComparisonIndex && Number == Other.Number; }
    bool operator!=(const FName& Other) const { return !(*this == Other); }
    uint32 GetHash() const { return static_cast<uint32>(ComparisonIndex) * 31u + static_cast<uint32>(Number); }

    // The number that a name's text carries: a trailing "_" and decimal digits without a
    // leading zero give digits + 1; anything else gives NAME_NO_NUMBER_INTERNAL. Len is
    // the number of characters in the text.
    static int32 ParseNumber(const TCHAR* Name, int32 Len);

private:
    int32 ComparisonIndex = 0;
    int32 DisplayIndex = 0;
    int32 Number = NAME_NO_NUMBER_INTERNAL;
};

inline const FName NAME_None;

inline uint32 GetTypeHash(const FName& Name) { return Name.GetHash(); }

// A name made from a literal when first needed, so that it can live in static
// initializers without touching the name table.
class FLazyName
{
public:
    constexpr FLazyName(const TCHAR* InLiteral, int32 InNumber, bool bInLiteralIsWide)
        : Literal(InLiteral), Number(InNumber), bLiteralIsWide(bInLiteralIsWide) {}

    static FLazyName FromLiteral(const TCHAR* InLiteral);

    FName Resolve() const;
    const TCHAR* GetLiteral() const { return Literal; }
    int32 GetNumber() const { return Number; }
    bool IsLiteralWide() const { return bLiteralIsWide; }

private:
    const TCHAR* Literal;
    int32 Number;
    bool bLiteralIsWide;
};

struct FNameHash
{
    std::size_t operator()(const FName& Name) const { return Name.GetHash(); }
};
