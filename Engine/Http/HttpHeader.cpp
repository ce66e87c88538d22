/*
 * Looks up, formats and checks headers with linear scans that keep no state and leave their input
 * unchanged. GetValue relies on Find for the match, and IsToken on IsTokenChar for each character.
 * The searches and checks stop at the first element that settles the answer.
 */
#include "HttpHeader.h"

namespace
{
// tchar of RFC 9110, 5.6.2, besides digits and letters.
constexpr const TCHAR* TokenSymbols = TEXT("!#$%&'*+-.^_`|~");

bool IsTokenChar(TCHAR Char)
{
    // Plain ASCII ranges keep the result independent of the locale; letters beyond ASCII are
    // refused.
    if ((Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('a') && Char <= TEXT('z')))
    {
        return true;
    }
    // The loop ends at the terminator without comparing it, so a NUL in the text does not count as
    // a token character.
    for (const TCHAR* Symbol = TokenSymbols; *Symbol; ++Symbol)
    {
        if (*Symbol == Char)
        {
            return true;
        }
    }
    return false;
}
}

namespace HttpHeaders
{
int32 Find(const TArray<FHttpHeader>& Headers, const FString& Name)
{
    for (int32 Index = 0; Index < Headers.Num(); ++Index)
    {
        if (Headers[Index].Name.EqualsIgnoreCase(Name))
        {
            return Index;
        }
    }
    return -1;
}

FString GetValue(const TArray<FHttpHeader>& Headers, const FString& Name)
{
    const int32 Index = Find(Headers, Name);
    // A header with an empty value gives the same result as a missing one; Find tells them apart.
    return Index >= 0 ? Headers[Index].Value : FString();
}

TArray<FString> ToLines(const TArray<FHttpHeader>& Headers)
{
    TArray<FString> Lines;
    Lines.Reserve(Headers.Num());
    for (const FHttpHeader& Header : Headers)
    {
        Lines.Add(Header.Name + TEXT(": ") + Header.Value);
    }
    return Lines;
}

bool IsToken(const FString& Text)
{
    // The loop below would accept empty text, having met no bad character.
    if (Text.IsEmpty())
    {
        return false;
    }
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        if (!IsTokenChar(Text[Index]))
        {
            return false;
        }
    }
    return true;
}

int32 FindForbiddenValueChar(const FString& Value)
{
    for (int32 Index = 0; Index < Value.Len(); ++Index)
    {
        const TCHAR Char = Value[Index];
        // A line break would end the header line early and turn the rest of the value into a line
        // of its own.
        if (Char == TEXT('\r') || Char == TEXT('\n') || Char == TEXT('\0'))
        {
            return Index;
        }
    }
    return -1;
}
}
