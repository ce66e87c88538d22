/*
 * Times UHttpUploader::ConvertStringToBytes against a plain scalar converter on the same cached
 * texts. RunConversion is the shared loop, so the two sides differ only in the function it is
 * given. FRatioReporter collects CPU times by case name while runs are reported and prints the
 * ratios once the runs are over. Both registrations of a case must therefore carry the same case
 * name, text and length.
 */
#include "BenchmarkTexts.h"
#include "HttpUploader.h"
#include "Memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The top six bits mark a low surrogate, 0xDC00 to 0xDFFF.
constexpr bool IsLow(uint32 Unit) { return (Unit & 0xFC00) == 0xDC00; }

// The plain converter one would ship with the same rules and buffer steps: a counting
// pass to the first NUL, a 128-byte stack buffer or one heap block of length + 1, an
// encoding pass, the copy into the result. ASCII takes one branch per unit in each pass.
struct FScalarCount
{
    int32 SourceLen;
    int64 Bytes;
};

// Sizes the output exactly; its branches must give the same lengths as those of ScalarEncode,
// which writes without a bound check.
FScalarCount ScalarCount(const TCHAR* Source)
{
    int64 Bytes = 0;
    int32 Index = 0;
    for (;;)
    {
        const uint32 Unit = Source[Index];
        // 1 to 0x7F; the NUL falls through to the end test below.
        if (Unit - 1 < 0x7F)
        {
            ++Bytes;
            ++Index;
            continue;
        }
        if (Unit == 0)
        {
            return {Index, Bytes};
        }
        ++Index;
        if (Unit < 0x800)
        {
            Bytes += 2;
        }
        else if ((Unit & 0xFC00) == 0xD800 && IsLow(Source[Index]))
        {
            // The look-ahead stays within the string: after a high surrogate in last place it
            // meets the NUL, which is not low.
            Bytes += 4;
            ++Index;
        }
        else if ((Unit & 0xF800) == 0xD800 || Unit >= 0xFFFE)
        {
            // An unpaired surrogate, 0xFFFE or 0xFFFF becomes a single question mark.
            Bytes += 1;
        }
        else
        {
            Bytes += 3;
        }
    }
}

// Len is the unit count from ScalarCount, and Out must have room for its byte count plus the
// closing NUL.
void ScalarEncode(const TCHAR* Source, int32 Len, UTF8CHAR* Out)
{
    for (int32 Index = 0; Index < Len;)
    {
        const uint32 Unit = Source[Index++];
        if (Unit < 0x80)
        {
            *Out++ = static_cast<UTF8CHAR>(Unit);
        }
        else if (Unit < 0x800)
        {
            // 0x410 gives D0 90.
            Out[0] = static_cast<UTF8CHAR>(0xC0 | (Unit >> 6));
            Out[1] = static_cast<UTF8CHAR>(0x80 | (Unit & 0x3F));
            Out += 2;
        }
        else if ((Unit & 0xFC00) == 0xD800 && Index < Len && IsLow(Source[Index]))
        {
            // 0xD83C 0xDF00 gives 0x10000 + 0xF000 + 0x300 = 0x1F300, written as F0 9F 8C 80.
            const uint32 CodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (Source[Index++] - 0xDC00u);
            Out[0] = static_cast<UTF8CHAR>(0xF0 | (CodePoint >> 18));
            Out[1] = static_cast<UTF8CHAR>(0x80 | ((CodePoint >> 12) & 0x3F));
            Out[2] = static_cast<UTF8CHAR>(0x80 | ((CodePoint >> 6) & 0x3F));
            Out[3] = static_cast<UTF8CHAR>(0x80 | (CodePoint & 0x3F));
            Out += 4;
        }
        else if ((Unit & 0xF800) == 0xD800 || Unit >= 0xFFFE)
        {
            *Out++ = '?';
        }
        else
        {
            // 0x4E00 gives E4 B8 80.
            Out[0] = static_cast<UTF8CHAR>(0xE0 | (Unit >> 12));
            Out[1] = static_cast<UTF8CHAR>(0x80 | ((Unit >> 6) & 0x3F));
            Out[2] = static_cast<UTF8CHAR>(0x80 | (Unit & 0x3F));
            Out += 3;
        }
    }
    *Out = 0;
}

TArray<uint8> ScalarConvert(const FString& Text)
{
    const FScalarCount Count = ScalarCount(*Text);
    UTF8CHAR Stack[128];
    // Up to 127 bytes fit on the stack beside the NUL; 128 bytes already take the heap.
    UTF8CHAR* Buffer = Count.Bytes + 1 <= 128 ? Stack : static_cast<UTF8CHAR*>(FMemory::Malloc(static_cast<std::size_t>(Count.Bytes) + 1));
    ScalarEncode(*Text, Count.SourceLen, Buffer);
    // The byte count leaves out the NUL, and the copy must be made before Buffer is freed.
    TArray<uint8> Result(Buffer, static_cast<int32>(Count.Bytes));
    if (Buffer != Stack)
    {
        FMemory::Free(Buffer);
    }
    return Result;
}

using FTextMaker = const FString& (*)(int32 Units);

// Bytes processed are the UTF-8 bytes produced.
void RunConversion(benchmark::State& State, TArray<uint8> (*Convert)(const FString&), FTextMaker Text, int32 Units)
{
    // Fetched ahead of the loop, so making the text is not timed.
    const FString& Source = Text(Units);
    int64 Produced = 0;
    for (auto _ : State)
    {
        // Bytes dies within the iteration, so releasing the result is timed along with making it.
        TArray<uint8> Bytes = Convert(Source);
        Produced = Bytes.Num();
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * Produced);
}

void BM_ConvertStringToBytes(benchmark::State& State, FTextMaker Text, int32 Units)
{
    RunConversion(State, &UHttpUploader::ConvertStringToBytes, Text, Units);
}

void BM_FairScalar(benchmark::State& State, FTextMaker Text, int32 Units)
{
    RunConversion(State, &ScalarConvert, Text, Units);
}

constexpr int32 MiB = 1 << 20;

// Prints the usual table, then for each case measured both ways the fair scalar's CPU time
// over ours (medians when repeated), so that a claim is a ratio taken in one run.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& Each : Runs)
        {
            const bool bRepeated = Each.repetitions > 1;
            // With repetitions only the median counts; the single iterations would overwrite one
            // another under the same key.
            const bool bWanted = bRepeated ? Each.run_type == Run::RT_Aggregate && Each.aggregate_name == "median" : Each.run_type == Run::RT_Iteration;
            const std::string& Name = Each.run_name.function_name;
            const std::size_t Slash = Name.find('/');
            if (!bWanted || Each.error_occurred || Slash == std::string::npos)
            {
                continue;
            }
            // BM_FairScalar/Ascii_1MiB is stored under Ascii_1MiB, then BM_FairScalar.
            Times[Name.substr(Slash + 1)][Name.substr(0, Slash)] = Each.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %14s %14s %10s\n", "Case", "Ours (ns)", "Scalar (ns)", "Scalar/ours");
        for (const auto& [Case, ByWay] : Times)
        {
            const auto Ours = ByWay.find("BM_ConvertStringToBytes");
            const auto Scalar = ByWay.find("BM_FairScalar");
            // A case that was filtered out or failed on one side has no partner and gets no row.
            if (Ours != ByWay.end() && Scalar != ByWay.end() && Ours->second > 0)
            {
                // Above 1 ours is faster: a scalar time of 200 ns over our 50 ns prints 4.00x.
                std::printf("%-16s %14.0f %14.0f %9.2fx\n", Case.c_str(), Ours->second, Scalar->second, Scalar->second / Ours->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> Times;
};
}

BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_1MiB, &BenchmarkTexts::AsciiCsv, MiB);
BENCHMARK_CAPTURE(BM_FairScalar, Ascii_1MiB, &BenchmarkTexts::AsciiCsv, MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_64MiB, &BenchmarkTexts::AsciiCsv, 64 * MiB);
BENCHMARK_CAPTURE(BM_FairScalar, Ascii_64MiB, &BenchmarkTexts::AsciiCsv, 64 * MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Mixed_1MiB, &BenchmarkTexts::Mixed, MiB);
BENCHMARK_CAPTURE(BM_FairScalar, Mixed_1MiB, &BenchmarkTexts::Mixed, MiB);
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, ScriptRuns_1MiB, &BenchmarkTexts::ScriptRuns, MiB);
BENCHMARK_CAPTURE(BM_FairScalar, ScriptRuns_1MiB, &BenchmarkTexts::ScriptRuns, MiB);
// 100 ASCII units need 101 bytes with the NUL, so the scalar converter stays on its stack buffer.
BENCHMARK_CAPTURE(BM_ConvertStringToBytes, Ascii_100Chars, &BenchmarkTexts::AsciiCsv, 100);
BENCHMARK_CAPTURE(BM_FairScalar, Ascii_100Chars, &BenchmarkTexts::AsciiCsv, 100);

int main(int Argc, char** Argv)
{
    benchmark::Initialize(&Argc, Argv);
    // Initialize has removed the flags it knows; whatever is left stops the program with exit code
    // 1.
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
    {
        return 1;
    }
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return 0;
}
