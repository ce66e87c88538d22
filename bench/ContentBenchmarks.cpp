#include "ContentGraph.h"
#include "GarbageCollection.h"
#include "Logging.h"
#include "UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const FGraphCommandLineValues Values = {{TEXT("UploadURL"), TEXT("http://127.0.0.1:9/u")}};

// Count text variables, each declared from the one before.
std::string Declarations(int64_t Count)
{
    std::string Source = "text V0 = \"x\"\n";
    for (int64_t Index = 1; Index < Count; ++Index)
    {
        Source += "text V" + std::to_string(Index) + " = V" + std::to_string(Index - 1) + "\n";
    }
    return Source;
}

// Count conversions, each into the one variable.
std::string Conversions(int64_t Count)
{
    std::string Source = "import /Script/Plenvaro\ntext T = \"abc\"\nbytes B\n";
    for (int64_t Index = 0; Index < Count; ++Index)
    {
        Source += "B = HttpUploader.ConvertStringToBytes(InString: T)\n";
    }
    return Source;
}

// One text variable printed Count times: each print is a parameter of the function.
std::string Prints(int64_t Count)
{
    std::string Source = "text T = \"x\"\n";
    for (int64_t Index = 0; Index < Count; ++Index)
    {
        Source += "print T\n";
    }
    return Source;
}

// Start-up of one content file: lexing, parsing, compiling, verifying, then the run.
void LoadAndRun(benchmark::State& State, std::string (*MakeSource)(int64_t))
{
    ProcessNewlyLoadedUObjects();
    FLog::SetMinimumVerbosity(ELogVerbosity::Warning);
    const std::string Source = MakeSource(State.range(0));
    for (auto _ : State)
    {
        FContentGraph Graph;
        FString Message;
        if (!Graph.LoadFromText(TEXT("Bench.graph"), Source, Values, Message) || !Graph.Run())
        {
            State.SkipWithError(Message.ToUtf8().c_str());
            break;
        }
        Graph.Release();
        State.PauseTiming();
        CollectGarbage();
        State.ResumeTiming();
    }
    State.SetComplexityN(State.range(0));
    FLog::SetMinimumVerbosity(ELogVerbosity::Log);
}

void BM_Content_Declarations(benchmark::State& State) { LoadAndRun(State, &Declarations); }
void BM_Content_Conversions(benchmark::State& State) { LoadAndRun(State, &Conversions); }
void BM_Content_Prints(benchmark::State& State) { LoadAndRun(State, &Prints); }
}

// Linear start-up shows as an O(N) fit with a steady time per statement across sizes.
BENCHMARK(BM_Content_Declarations)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Content_Conversions)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Content_Prints)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
