/*
 * Works in two passes: a count that fixes the size, then an encode into a buffer of that size. The
 * other two constructors only supply a length and delegate.
 */
#include "TCHARToUTF8.h"

#include "Memory.h"
#include "StringConv.h"
#include "UnrealString.h"

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Source)
    : FTCHARToUTF8(Source, Source ? FString::Strlen(Source) : 0)
{
}

FTCHARToUTF8::FTCHARToUTF8(const FString& Source)
    : FTCHARToUTF8(*Source, Source.Len())
{
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Source, int32 MaxSourceLen)
{
    const StringConv::FUtf8Count Count = StringConv::CountUtf8ToNul(Source, MaxSourceLen);
    ConvertedLength = Count.Utf8Len;
    if (ConvertedLength > StringConv::MaxUtf8Length)
    {
        return;
    }
    // 127 converted bytes and the zero still fit the 128-byte member; 128 converted bytes take a
    // heap block of 129.
    Buffer = ConvertedLength + 1 <= StackBufferSize
        ? StackBuffer
        : static_cast<UTF8CHAR*>(FMemory::Malloc(static_cast<std::size_t>(ConvertedLength) + 1));
    StringConv::EncodeUtf8(Source, Count.SourceLen, Buffer);
    Buffer[ConvertedLength] = 0;
}

FTCHARToUTF8::~FTCHARToUTF8()
{
    if (Buffer != StackBuffer)
    {
        FMemory::Free(Buffer);
    }
}
