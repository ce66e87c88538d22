#include "BenchmarkTexts.h"
#include "HttpUploader.h"
#include "Memory.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
bool IsHigh(uint32 Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLow(uint32 Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

// One step of the rules, branch by branch; returns the bytes and writes them when Out is set.
int32 ScalarStep(const TCHAR* Source, int32 Len, int32& Index, UTF8CHAR* Out)
{
    const uint32 Unit = Source[Index++];
    uint32 CodePoint = Unit;
    if (IsHigh(Unit) && Index < Len && IsLow(Source[Index]))
    {
        CodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (Source[Index++] - 0xDC00u);
    }
    else if (IsHigh(Unit) || IsLow(Unit) || Unit >= 0xFFFE)
    {
        CodePoint = '?';
    }
    const int32 Length = CodePoint < 0x80 ? 1 : CodePoint < 0x800 ? 2 : CodePoint < 0x10000 ? 3 : 4;
    if (Out)
    {
        static constexpr uint8 Leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int32 Byte = Length - 1; Byte > 0; --Byte)
        {
            Out[Byte] = static_cast<UTF8CHAR>(0x80 | (CodePoint & 0x3F));
            CodePoint >>= 6;
        }
        Out[0] = static_cast<UTF8CHAR>(Leads[Length] | CodePoint);
    }
    return Length;
}

// The plain two-pass converter: length to the first NUL, count, stack or exact heap work
// buffer, encode, copy into the result.
TArray<uint8> ScalarConvert(const FString& Text)
{
    const TCHAR* Source = *Text;
    int32 Len = 0;
    while (Source[Len])
    {
        ++Len;
    }
    int64 Count = 0;
    for (int32 Index = 0; Index < Len;)
    {
        Count += ScalarStep(Source, Len, Index, nullptr);
    }
    UTF8CHAR Stack[128];
    UTF8CHAR* Buffer = Count + 1 <= 128 ? Stack : static_cast<UTF8CHAR*>(FMemory::Malloc(static_cast<std::size_t>(Count) + 1));
    UTF8CHAR* Out = Buffer;
    for (int32 Index = 0; Index < Len;)
    {
        Out += ScalarStep(Source, Len, Index, Out);
    }
    *Out = 0;
    TArray<uint8> Result(Buffer, static_cast<int32>(Count));
    if (Buffer != Stack)
    {
        FMemory::Free(Buffer);
    }
    return Result;
}

enum class EText
{
    Ascii,
    Mixed,
};

const FString& TextFor(EText Kind, int32 Units)
{
    return Kind == EText::Ascii ? BenchmarkTexts::AsciiCsv(Units) : BenchmarkTexts::Mixed(Units);
}

// Bytes processed are the UTF-8 bytes produced.
void RunConversion(benchmark::State& State, TArray<uint8> (*Convert)(const FString&), EText Kind, int32 Units)
{
    const FString& Text = TextFor(Kind, Units);
    int64 Produced = 0;
    for (auto _ : State)
    {
        TArray<uint8> Bytes = Convert(Text);
        Produced = Bytes.Num();
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * Produced);
}

void BM_ConvertStringToBytes(benchmark::State& State, EText Kind, int32 Units)
{
    RunConversion(State, &UHttpUploader::ConvertStringToBytes, Kind, Units);
}

void BM_ScalarReference(benchmark::State& State, EText Kind, int32 Units)
{
    RunConversion(State, &ScalarConvert, Kind, Units);
}

constexpr int32 MiB = 1 << 20;
}

BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_1MiB, EText::Ascii, MiB);
BENCHMARK_CAPTURE(BM_ScalarReference, Ascii_1MiB, EText::Ascii, MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_64MiB, EText::Ascii, 64 * MiB);
BENCHMARK_CAPTURE(BM_ScalarReference, Ascii_64MiB, EText::Ascii, 64 * MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Mixed_1MiB, EText::Mixed, MiB);
BENCHMARK_CAPTURE(BM_ScalarReference, Mixed_1MiB, EText::Mixed, MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_100Chars, EText::Ascii, 100);
BENCHMARK_CAPTURE(BM_ScalarReference, Ascii_100Chars, EText::Ascii, 100);
