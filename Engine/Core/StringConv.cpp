#include "StringConv.h"

#include "Memory.h"
#include "UnrealString.h"

namespace
{
bool IsHighSurrogate(uint32 Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLowSurrogate(uint32 Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }
}

namespace StringConv
{
int64 Utf8Length(const TCHAR* Source, int32 SourceLen)
{
    int64 Total = 0;
    for (int32 Index = 0; Index < SourceLen; ++Index)
    {
        const uint32 Unit = Source[Index];
        if (Unit < 0x80)
        {
            Total += 1;
        }
        else if (Unit < 0x800)
        {
            Total += 2;
        }
        else if (IsHighSurrogate(Unit) && Index + 1 < SourceLen && IsLowSurrogate(Source[Index + 1]))
        {
            Total += 4;
            ++Index;
        }
        else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit) || Unit >= 0xFFFE)
        {
            Total += 1;
        }
        else
        {
            Total += 3;
        }
    }
    return Total;
}

int64 EncodeUtf8(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    UTF8CHAR* Out = Dest;
    for (int32 Index = 0; Index < SourceLen; ++Index)
    {
        uint32 Unit = Source[Index];
        if (Unit < 0x80)
        {
            *Out++ = static_cast<UTF8CHAR>(Unit);
        }
        else if (Unit < 0x800)
        {
            *Out++ = static_cast<UTF8CHAR>(0xC0 | (Unit >> 6));
            *Out++ = static_cast<UTF8CHAR>(0x80 | (Unit & 0x3F));
        }
        else if (IsHighSurrogate(Unit) && Index + 1 < SourceLen && IsLowSurrogate(Source[Index + 1]))
        {
            const uint32 CodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (static_cast<uint32>(Source[++Index]) - 0xDC00);
            *Out++ = static_cast<UTF8CHAR>(0xF0 | (CodePoint >> 18));
            *Out++ = static_cast<UTF8CHAR>(0x80 | ((CodePoint >> 12) & 0x3F));
            *Out++ = static_cast<UTF8CHAR>(0x80 | ((CodePoint >> 6) & 0x3F));
            *Out++ = static_cast<UTF8CHAR>(0x80 | (CodePoint & 0x3F));
        }
        else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit) || Unit >= 0xFFFE)
        {
            *Out++ = 0x3F;
        }
        else
        {
            *Out++ = static_cast<UTF8CHAR>(0xE0 | (Unit >> 12));
            *Out++ = static_cast<UTF8CHAR>(0x80 | ((Unit >> 6) & 0x3F));
            *Out++ = static_cast<UTF8CHAR>(0x80 | (Unit & 0x3F));
        }
    }
    return Out - Dest;
}

TArray<TCHAR> DecodeUtf8(std::string_view Utf8)
{
    TArray<TCHAR> Result;
    Result.Reserve(static_cast<int32>(Utf8.size()));
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Utf8.data());
    const std::size_t Size = Utf8.size();
    std::size_t Pos = 0;
    while (Pos < Size)
    {
        const uint32 Lead = Bytes[Pos];
        int32 Extra = 0;
        uint32 CodePoint = 0;
        uint32 Minimum = 0;
        if (Lead < 0x80) { CodePoint = Lead; }
        else if ((Lead & 0xE0) == 0xC0) { Extra = 1; CodePoint = Lead & 0x1F; Minimum = 0x80; }
        else if ((Lead & 0xF0) == 0xE0) { Extra = 2; CodePoint = Lead & 0x0F; Minimum = 0x800; }
        else if ((Lead & 0xF8) == 0xF0) { Extra = 3; CodePoint = Lead & 0x07; Minimum = 0x10000; }
        else { Extra = -1; }
        bool bValid = Extra >= 0 && Pos + static_cast<std::size_t>(Extra) < Size;
        for (int32 Index = 1; bValid && Index <= Extra; ++Index)
        {
            const uint32 Next = Bytes[Pos + static_cast<std::size_t>(Index)];
            bValid = (Next & 0xC0) == 0x80;
            CodePoint = (CodePoint << 6) | (Next & 0x3F);
        }
        if (bValid && (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)))
        {
            bValid = false;
        }
        if (!bValid)
        {
            Result.Add(static_cast<TCHAR>(0xFFFD));
            ++Pos;
            continue;
        }
        Pos += static_cast<std::size_t>(Extra) + 1;
        if (CodePoint >= 0x10000)
        {
            CodePoint -= 0x10000;
            Result.Add(static_cast<TCHAR>(0xD800 + (CodePoint >> 10)));
            Result.Add(static_cast<TCHAR>(0xDC00 + (CodePoint & 0x3FF)));
        }
        else
        {
            Result.Add(static_cast<TCHAR>(CodePoint));
        }
    }
    return Result;
}
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Source)
{
    const int32 SourceLen = Source ? FString::Strlen(Source) : 0;
    ConvertedLength = StringConv::Utf8Length(Source, SourceLen);
    if (ConvertedLength > StringConv::MaxUtf8Length)
    {
        return;
    }
    Buffer = ConvertedLength + 1 <= StackBufferSize
        ? StackBuffer
        : static_cast<UTF8CHAR*>(FMemory::Malloc(static_cast<std::size_t>(ConvertedLength) + 1));
    StringConv::EncodeUtf8(Source, SourceLen, Buffer);
    Buffer[ConvertedLength] = 0;
}

FTCHARToUTF8::~FTCHARToUTF8()
{
    if (Buffer != StackBuffer)
    {
        FMemory::Free(Buffer);
    }
}
