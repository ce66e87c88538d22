#pragma once

#include "Array.h"
#include "CoreTypes.h"
// The converter classes, so that one include gives all of the conversions.
#include "TCHARToUTF8.h"
#include "Utf8ToTCHAR.h"

#include <string_view>

// UTF-16 to UTF-8 by the engine's rules: a surrogate pair is one four-byte sequence;
// an unpaired surrogate, U+FFFE and U+FFFF each become "?" (0x3F); the unit after an
// unpaired high surrogate is converted on its own. Byte patterns per RFC 3629.
namespace StringConv
{
// The largest converted length a buffer with its terminator can hold in a signed 32-bit count.
inline constexpr int64 MaxUtf8Length = MAX_int32 - 1;

struct FUtf8Count
{
    // Code units before the first NUL.
    int32 SourceLen = 0;
    // UTF-8 bytes that those units give.
    int64 Utf8Len = 0;
};

// UTF-8 bytes that the first SourceLen code units give; a NUL among them counts one byte.
int64 Utf8Length(const TCHAR* Source, int32 SourceLen);

// Finds the first NUL among the first MaxSourceLen units and counts the UTF-8 bytes of
// the units before it, in one pass; reads nothing past MaxSourceLen.
FUtf8Count CountUtf8ToNul(const TCHAR* Source, int32 MaxSourceLen);

// Writes exactly Utf8Length(Source, SourceLen) bytes to Dest; returns that count.
int64 EncodeUtf8(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest);

// UTF-8 to UTF-16 for the engine's own input (files, command line); ill-formed
// sequences become U+FFFD.
TArray<TCHAR> DecodeUtf8(std::string_view Utf8);
}
