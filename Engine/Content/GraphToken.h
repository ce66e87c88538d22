#pragma once

#include "UnrealString.h"

// A place in a content file: line and column from 1, columns counted in characters.
struct FGraphLocation
{
    int32 Line = 1;
    int32 Column = 1;
};

enum class EGraphTokenKind : uint8
{
    Identifier,
    TextLiteral,
    Dollar,
    Dot,
    Comma,
    Colon,
    Equals,
    Slash,
    OpenParen,
    CloseParen,
    EndOfLine,
    EndOfFile,
};

struct FGraphToken
{
    EGraphTokenKind Kind = EGraphTokenKind::EndOfFile;
    // An identifier's name or a text literal's decoded code units.
    FString Text;
    FGraphLocation Location;

    // How messages name the token: the identifier, "text", "end of line", "(".
    FString Describe() const;
};
