/*
 * Turns outside text into printable ASCII for log lines, one character at a time; the quoted form
 * wraps the escaped one.
 */
#include "LogQuote.h"

namespace
{
bool IsShownAsIs(TCHAR Char)
{
    return Char >= 0x20 && Char < 0x7F && Char != TEXT('"') && Char != TEXT('<');
}
}

FString EscapeForLog(const FString& Text)
{
    FString Escaped;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR Char = Text[Index];
        if (IsShownAsIs(Char))
        {
            Escaped += Char;
            continue;
        }
        Escaped += TEXT("<U+");
        // Works per UTF-16 unit: a line feed becomes <U+000A>, a surrogate pair two groups.
        Escaped.AppendHex(Char, 4);
        Escaped += TEXT('>');
    }
    return Escaped;
}

FString QuoteForLog(const FString& Text)
{
    return TEXT("\"") + EscapeForLog(Text) + TEXT("\"");
}
