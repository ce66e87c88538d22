#pragma once

#include "Array.h"
#include "UnrealString.h"

// One header line of a request or response.
struct FHttpHeader
{
    FString Name;
    FString Value;
};

// Header lists as requests and responses keep them; names compare without case (RFC 9110, 5.1).
namespace HttpHeaders
{
// The index of the first header of that name, or -1.
int32 Find(const TArray<FHttpHeader>& Headers, const FString& Name);
// The first value of that name, empty when there is none.
FString GetValue(const TArray<FHttpHeader>& Headers, const FString& Name);
// Each header as "Name: Value", in order.
TArray<FString> ToLines(const TArray<FHttpHeader>& Headers);
// Whether Text is a token (RFC 9110, 5.6.2): one or more tchar. Field names (5.1) and
// methods (9.1) must be tokens.
bool IsToken(const FString& Text);
// The index of the first CR, LF or NUL in a field value, which must hold none (RFC 9110, 5.5),
// or -1.
int32 FindForbiddenValueChar(const FString& Value);
}
