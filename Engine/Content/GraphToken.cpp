/*
 * Names a token for error messages: an identifier by its own text in quotes, any other kind by a
 * fixed phrase from a table.
 */
#include "GraphToken.h"

namespace
{
// Indexed by EGraphTokenKind.
constexpr const TCHAR* PunctuationNames[] = {
    TEXT(""), TEXT("a text"), TEXT("\"$\""), TEXT("\".\""), TEXT("\",\""), TEXT("\":\""), TEXT("\"=\""),
    TEXT("\"/\""), TEXT("\"(\""), TEXT("\")\""), TEXT("the end of the line"), TEXT("the end of the file"),
};
}

FString FGraphToken::Describe() const
{
    if (Kind == EGraphTokenKind::Identifier)
    {
        return FString::Printf(TEXT("\"%s\""), Text);
    }
    return PunctuationNames[static_cast<int32>(Kind)];
}
