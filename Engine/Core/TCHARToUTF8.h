#pragma once

#include "CoreTypes.h"

class FString;

// Converts a text up to its first NUL to UTF-8 with a terminating zero byte, by the rules
// of StringConv. Counts first; converted length + 1 up to 128 bytes stays in the object's
// own buffer, anything longer takes exactly one heap block of that size.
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
