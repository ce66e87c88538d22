/*
 * Turns UTF-8 bytes into tokens in two passes: the whole source is first decoded to code points,
 * with a 0 added after the last, and one loop then cuts these into tokens. Text literals go to a
 * helper that moves the shared position past the closing quote. The end is told by position and
 * not by the value 0, because a file may hold a NUL of its own. On success the list ends with
 * EndOfFile, which the parser relies on; on a fault any tokens found so far stay in the list.
 */
#include "GraphLexer.h"

#include <algorithm>

namespace
{
// Where the current line starts among the decoded characters: locations come from it, so
// that each character takes no more than its value.
struct FLineStart
{
    int32 Number = 1;
    std::size_t Start = 0;

    // The column is the distance from the line's first character plus one: with Start 10, position
    // 12 is column 3.
    FGraphLocation At(std::size_t Pos) const { return {Number, static_cast<int32>(Pos - Start) + 1}; }
};

struct FSimpleToken
{
    char32_t Char;
    EGraphTokenKind Kind;
};

constexpr FSimpleToken SimpleTokens[] = {
    {U'$', EGraphTokenKind::Dollar}, {U'.', EGraphTokenKind::Dot}, {U',', EGraphTokenKind::Comma},
    {U':', EGraphTokenKind::Colon}, {U'=', EGraphTokenKind::Equals}, {U'/', EGraphTokenKind::Slash},
    {U'(', EGraphTokenKind::OpenParen}, {U')', EGraphTokenKind::CloseParen},
};

struct FEscape
{
    char32_t Letter;
    TCHAR Unit;
};

constexpr FEscape Escapes[] = {{U'r', TEXT('\r')}, {U'n', TEXT('\n')}, {U't', TEXT('\t')}, {U'"', TEXT('"')}, {U'\\', TEXT('\\')}};

FString HexByte(uint32 Value, int32 Digits)
{
    FString Result;
    Result.AppendHex(Value, Digits);
    return Result;
}

// Caps only the first reservation, at 8388608 tokens; a longer list still grows as tokens are
// added.
constexpr std::size_t MaxReservedTokens = std::size_t{1} << 23;

// The UTF-8 form of U+FEFF, which editors may put at the start of a file (RFC 3629, 6).
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Decodes by RFC 3629: no overlong forms, no encoded surrogates, nothing past U+10FFFF. A
// byte order mark at the very start is no character of the file.
bool DecodeUtf8(std::string_view Source, std::vector<char32_t>& Out, FGraphError& OutError)
{
    FGraphLocation Location;
    std::size_t Pos = Source.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
    Out.reserve(Source.size() - Pos + 1);
    while (Pos < Source.size())
    {
        const uint8 Lead = static_cast<uint8>(Source[Pos]);
        // The number of bytes that follow the lead. 0x80 to 0xC1 and 0xF5 upwards cannot start a
        // sequence and give -1; 0xC0 and 0xC1 could only start overlong forms.
        int32 Extra = Lead < 0x80 ? 0 : (Lead >= 0xC2 && Lead <= 0xDF) ? 1 : (Lead >= 0xE0 && Lead <= 0xEF) ? 2 : (Lead >= 0xF0 && Lead <= 0xF4) ? 3 : -1;
        char32_t Value = Extra == 0 ? Lead : Extra == 1 ? (Lead & 0x1F) : Extra == 2 ? (Lead & 0x0F) : (Lead & 0x07);
        // A sequence cut off by the end of the source must fail before the loop reads past it.
        // With 10 bytes, a two-byte lead at position 9 gives 10 < 10, which is false.
        bool bValid = Extra >= 0 && Pos + static_cast<std::size_t>(Extra) < Source.size() + (Extra == 0 ? 1 : 0);
        for (int32 Index = 1; bValid && Index <= Extra; ++Index)
        {
            const uint8 Next = static_cast<uint8>(Source[Pos + static_cast<std::size_t>(Index)]);
            bValid = (Next & 0xC0) == 0x80;
            Value = (Value << 6) | (Next & 0x3F);
        }
        static constexpr char32_t MinimumForLength[] = {0, 0x80, 0x800, 0x10000};
        // The lead byte alone does not rule out bad values: E0 80 80 decodes to 0, below the 0x800
        // that three bytes need, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
        bValid = bValid && Value >= MinimumForLength[Extra < 0 ? 0 : Extra] && Value <= 0x10FFFF && !(Value >= 0xD800 && Value <= 0xDFFF);
        if (!bValid)
        {
            OutError = {Location, FString::Printf(TEXT("the file is not valid UTF-8 (byte 0x%s)"), HexByte(Lead, 2))};
            return false;
        }
        Out.push_back(Value);
        Pos += static_cast<std::size_t>(Extra) + 1;
        if (Value == U'\n')
        {
            ++Location.Line;
            Location.Column = 1;
        }
        else
        {
            ++Location.Column;
        }
    }
    // The closing 0 lets the scanner look one character ahead of any real one without leaving the
    // vector.
    Out.push_back(0);
    return true;
}

bool IsIdentifierStart(char32_t Char)
{
    return (Char >= U'A' && Char <= U'Z') || (Char >= U'a' && Char <= U'z') || Char == U'_';
}

bool IsIdentifierPart(char32_t Char)
{
    return IsIdentifierStart(Char) || (Char >= U'0' && Char <= U'9');
}

int32 HexValue(char32_t Char)
{
    if (Char >= U'0' && Char <= U'9') return static_cast<int32>(Char - U'0');
    if (Char >= U'A' && Char <= U'F') return static_cast<int32>(Char - U'A' + 10);
    if (Char >= U'a' && Char <= U'f') return static_cast<int32>(Char - U'a' + 10);
    return -1;
}

void AppendCodePoint(FString& Text, char32_t Value)
{
    if (Value >= 0x10000)
    {
        // Values past 0xFFFF become a surrogate pair: for U+1F600 the remainder is 0xF600, whose
        // upper ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        Text += static_cast<TCHAR>(0xD800 + ((Value - 0x10000) >> 10));
        Text += static_cast<TCHAR>(0xDC00 + ((Value - 0x10000) & 0x3FF));
    }
    else
    {
        Text += static_cast<TCHAR>(Value);
    }
}

struct FCodePointRange
{
    char32_t First;
    char32_t Last;
};

// Characters that show nothing, or nothing telling, in a message: controls, format characters,
// separators and blanks other than the space, fillers, variation selectors and tags.
constexpr FCodePointRange NonPrintingRanges[] = {
    {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F},
    {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool IsNonPrinting(char32_t Value)
{
    for (const FCodePointRange& Range : NonPrintingRanges)
    {
        if (Value >= Range.First && Value <= Range.Last)
        {
            return true;
        }
    }
    return false;
}

// "U+XXXX" with four to six digits, as Unicode writes code points.
FString CodePointName(char32_t Value)
{
    return FString::Printf(TEXT("U+%s"), HexByte(Value, Value > 0xFFFFF ? 6 : Value > 0xFFFF ? 5 : 4));
}

// A printing character in quotes, any other by its code point, so that no message holds an
// invisible character.
FString DescribeChar(char32_t Value)
{
    if (IsNonPrinting(Value))
    {
        return CodePointName(Value);
    }
    FString Quoted(TEXT("\""));
    AppendCodePoint(Quoted, Value);
    Quoted += TEXT('"');
    return Quoted;
}

// Reads the text literal whose opening quote is at Pos; leaves Pos after the closing quote.
bool ReadText(const std::vector<char32_t>& Chars, const FLineStart& Line, std::size_t& Pos, FGraphToken& OutToken, FGraphError& OutError)
{
    OutToken.Kind = EGraphTokenKind::TextLiteral;
    OutToken.Location = Line.At(Pos);
    ++Pos;
    for (;;)
    {
        const char32_t Current = Chars[Pos];
        // Only the 0 in last place is the end; a NUL inside the file goes on to the control
        // character check below.
        if (Current == 0 && Pos + 1 == Chars.size())
        {
            OutError = {OutToken.Location, TEXT("the text is not closed by \" on its line")};
            return false;
        }
        if (Current == U'"')
        {
            ++Pos;
            return true;
        }
        if (Current == U'\n' || Current == U'\r')
        {
            OutError = {OutToken.Location, TEXT("the text is not closed by \" on its line")};
            return false;
        }
        if ((Current < 0x20 && Current != U'\t') || Current == 0x7F)
        {
            OutError = {Line.At(Pos), FString::Printf(TEXT("control character %s in a text; write it as an escape such as \\u0001"), DescribeChar(Current))};
            return false;
        }
        if (Current != U'\\')
        {
            AppendCodePoint(OutToken.Text, Current);
            ++Pos;
            continue;
        }
        // The backslash is not the closing 0, so there is a next character. For a backslash at the
        // very end of the file it is that 0, which matches no escape.
        const char32_t Letter = Chars[Pos + 1];
        if (Letter == U'u')
        {
            int32 Unit = 0;
            for (std::size_t Digit = 0; Digit < 4; ++Digit)
            {
                const int32 Value = Pos + 2 + Digit < Chars.size() ? HexValue(Chars[Pos + 2 + Digit]) : -1;
                if (Value < 0)
                {
                    OutError = {Line.At(Pos), TEXT("\"\\u\" needs four hexadecimal digits, as in \\u00E9")};
                    return false;
                }
                Unit = Unit * 16 + Value;
            }
            OutToken.Text += static_cast<TCHAR>(Unit);
            Pos += 6;
            continue;
        }
        bool bKnown = false;
        for (const FEscape& Escape : Escapes)
        {
            if (Escape.Letter == Letter)
            {
                OutToken.Text += Escape.Unit;
                bKnown = true;
            }
        }
        if (!bKnown)
        {
            FString Shown(TEXT("\"\\"));
            // A backslash before a line end comes here too, so a text cannot be continued on the
            // next line that way.
            if (IsNonPrinting(Letter))
            {
                Shown += TEXT("\" followed by ");
                Shown += CodePointName(Letter);
            }
            else
            {
                AppendCodePoint(Shown, Letter);
                Shown += TEXT('"');
            }
            OutError = {Line.At(Pos), FString::Printf(TEXT("unknown escape %s; the escapes are \\uXXXX, \\r, \\n, \\t, \\\" and \\\\"), Shown)};
            return false;
        }
        Pos += 2;
    }
}
}

// Adds to OutTokens without clearing it, so the list should come in empty: the parser stops at the
// first EndOfFile, even one left by an earlier call.
bool FGraphLexer::Tokenize(std::string_view Source, std::vector<FGraphToken>& OutTokens, FGraphError& OutError)
{
    std::vector<char32_t> Chars;
    if (!DecodeUtf8(Source, Chars, OutError))
    {
        return false;
    }
    // A token takes some five bytes of a file of statements: reserving for four spares
    // growing a vector of millions of tokens for all but the densest files. Pages untouched
    // cost nothing, and the cap keeps a huge text literal from asking for gigabytes.
    OutTokens.reserve(std::min<std::size_t>(Source.size() / 4 + 1, MaxReservedTokens));
    std::size_t Pos = 0;
    FLineStart Line;
    for (;;)
    {
        const char32_t Current = Chars[Pos];
        FGraphToken Token;
        Token.Location = Line.At(Pos);
        // This must come before the character tests, since the closing 0 would otherwise be
        // reported as an unexpected character.
        if (Pos + 1 == Chars.size())
        {
            Token.Kind = EGraphTokenKind::EndOfFile;
            OutTokens.push_back(Token);
            return true;
        }
        // A carriage return counts as a blank here, so a line ending in \r\n gives a single
        // EndOfLine.
        if (Current == U' ' || Current == U'\t' || Current == U'\r')
        {
            ++Pos;
            continue;
        }
        if (Current == U'#')
        {
            // Stops at the line feed without taking it, so that a statement with a comment behind
            // it still gets its EndOfLine.
            while (Pos + 1 < Chars.size() && Chars[Pos] != U'\n')
            {
                ++Pos;
            }
            continue;
        }
        if (Current == U'\n')
        {
            Token.Kind = EGraphTokenKind::EndOfLine;
            OutTokens.push_back(Token);
            ++Pos;
            Line = {Line.Number + 1, Pos};
            continue;
        }
        if (Current == U'"')
        {
            if (!ReadText(Chars, Line, Pos, Token, OutError))
            {
                return false;
            }
            OutTokens.push_back(std::move(Token));
            continue;
        }
        if (IsIdentifierStart(Current))
        {
            Token.Kind = EGraphTokenKind::Identifier;
            std::size_t End = Pos;
            while (IsIdentifierPart(Chars[End]) && End + 1 < Chars.size())
            {
                ++End;
            }
            // Room is made at once, with one unit more for the string's terminator, as the
            // characters are then added one by one.
            Token.Text.GetCharArray().Reserve(static_cast<int32>(End - Pos) + 1);
            for (; Pos < End; ++Pos)
            {
                // Nothing is lost in the cast: identifiers hold only ASCII letters, digits and
                // underscores.
                Token.Text += static_cast<TCHAR>(Chars[Pos]);
            }
            OutTokens.push_back(std::move(Token));
            continue;
        }
        bool bSimple = false;
        for (const FSimpleToken& Simple : SimpleTokens)
        {
            if (Simple.Char == Current)
            {
                Token.Kind = Simple.Kind;
                bSimple = true;
            }
        }
        // Digits and letters outside ASCII end here when they stand where a token should start.
        if (!bSimple)
        {
            OutError = {Line.At(Pos), FString::Printf(TEXT("unexpected character %s"), DescribeChar(Current))};
            return false;
        }
        OutTokens.push_back(Token);
        ++Pos;
    }
}
