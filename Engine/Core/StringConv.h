#pragma once

#include "Array.h"
#include "CoreTypes.h"

#include <string_view>

class FString;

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

// Converts a text up to its first NUL to UTF-8 with a terminating zero byte. Counts
// first; converted length + 1 up to 128 bytes stays in the object's own buffer,
// anything longer takes exactly one heap block of that size.
class FTCHARToUTF8
{
public:
    static constexpr int32 StackBufferSize = 128;

    // A zero-terminated text.
    explicit FTCHARToUTF8(const TCHAR* Source);
    // The first MaxSourceLen units of Source, cut at a NUL among them.
    FTCHARToUTF8(const TCHAR* Source, int32 MaxSourceLen);
    // An engine text; one without storage is the empty text.
    explicit FTCHARToUTF8(const FString& Source);
    ~FTCHARToUTF8();
    UE_NONCOPYABLE(FTCHARToUTF8)

    // False when the converted length exceeds StringConv::MaxUtf8Length: then nothing
    // was allocated or converted, Get() is null and Length() is the counted length.
    bool IsValid() const { return Buffer != nullptr; }
    const UTF8CHAR* Get() const { return Buffer; }
    int64 Length() const { return ConvertedLength; }

private:
    UTF8CHAR StackBuffer[StackBufferSize];
    UTF8CHAR* Buffer = nullptr;
    int64 ConvertedLength = 0;
};

struct FUtf8ToTCHAR
{
    static TArray<TCHAR> Convert(std::string_view Utf8) { return StringConv::DecodeUtf8(Utf8); }
};
