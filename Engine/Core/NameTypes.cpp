#include "NameTypes.h"

#include "StringConv.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
struct FNameTable
{
    std::mutex Mutex;
    std::vector<FString> Entries{FString(TEXT("None"))};
    std::unordered_map<std::u16string, int32> ExactIndex{{u"None", 0}};
    std::unordered_map<std::u16string, int32> FoldedIndex{{u"none", 0}};
};

FNameTable& Table()
{
    static FNameTable Instance;
    return Instance;
}

std::u16string Fold(const std::u16string& Text)
{
    std::u16string Folded(Text);
    for (char16_t& Char : Folded)
    {
        if (Char >= u'A' && Char <= u'Z')
        {
            Char = static_cast<char16_t>(Char + (u'a' - u'A'));
        }
    }
    return Folded;
}

// Interns Text; returns (comparison index, display index).
std::pair<int32, int32> Intern(const TCHAR* Text, int32 Len)
{
    FNameTable& Names = Table();
    const std::u16string Exact(Text, static_cast<std::size_t>(Len));
    std::lock_guard<std::mutex> Lock(Names.Mutex);
    const std::u16string Folded = Fold(Exact);
    auto Found = Names.FoldedIndex.find(Folded);
    int32 Comparison = 0;
    if (Found == Names.FoldedIndex.end())
    {
        Comparison = static_cast<int32>(Names.Entries.size());
        Names.Entries.emplace_back(Len, Text);
        Names.FoldedIndex.emplace(Folded, Comparison);
        Names.ExactIndex.emplace(Exact, Comparison);
        return {Comparison, Comparison};
    }
    Comparison = Found->second;
    auto Display = Names.ExactIndex.find(Exact);
    if (Display == Names.ExactIndex.end())
    {
        const int32 Index = static_cast<int32>(Names.Entries.size());
        Names.Entries.emplace_back(Len, Text);
        Display = Names.ExactIndex.emplace(Exact, Index).first;
    }
    return {Comparison, Display->second};
}

FString EntryAt(int32 Index)
{
    FNameTable& Names = Table();
    std::lock_guard<std::mutex> Lock(Names.Mutex);
    return Names.Entries[static_cast<std::size_t>(Index)];
}
}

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
        BaseLen = Len - static_cast<int32>(FString::FromInt(Parsed - 1).Len()) - 1;
    }
    const auto Indices = Intern(Name, BaseLen);
    ComparisonIndex = Indices.first;
    DisplayIndex = Indices.second;
    Number = Parsed;
}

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
    return FName(*FString(BaseLen, Literal), Number);
}
