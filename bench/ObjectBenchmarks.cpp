#include "GarbageCollection.h"
#include "HttpMultipartFormData.h"
#include "Package.h"
#include "UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Objects made per timed stretch; the collector then takes them back with the timer paused,
// so the number of live objects stays within this of the one asked for.
constexpr int32 BatchSize = 4096;

// Count rooted forms in the transient package, the outer of every upload's form, for as
// long as the object lives.
class FLiveForms
{
public:
    explicit FLiveForms(int64 Count)
    {
        ProcessNewlyLoadedUObjects();
        Forms.reserve(static_cast<std::size_t>(Count));
        for (int64 Index = 0; Index < Count; ++Index)
        {
            UHttpMultipartFormData* Form = NewObject<UHttpMultipartFormData>(GetTransientPackage());
            Form->AddToRoot();
            Forms.push_back(Form);
        }
    }
    ~FLiveForms()
    {
        for (UHttpMultipartFormData* Form : Forms)
        {
            Form->RemoveFromRoot();
        }
        CollectGarbage();
    }
    FLiveForms(const FLiveForms&) = delete;
    FLiveForms& operator=(const FLiveForms&) = delete;

    const std::vector<UHttpMultipartFormData*>& Get() const { return Forms; }

private:
    std::vector<UHttpMultipartFormData*> Forms;
};

// An unnamed form in the transient package, as UploadCSV makes one: the object system
// picks a name no object in that outer has.
void BM_NewObject(benchmark::State& State)
{
    const FLiveForms Live(State.range(0));
    int32 Made = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(NewObject<UHttpMultipartFormData>(GetTransientPackage()));
        if (++Made == BatchSize)
        {
            State.PauseTiming();
            CollectGarbage();
            Made = 0;
            State.ResumeTiming();
        }
    }
    CollectGarbage();
}

// A live object found by its outer and name, as content finds classes and packages.
void BM_FindObject(benchmark::State& State)
{
    const FLiveForms Live(State.range(0));
    std::vector<FString> Names;
    for (std::size_t Index = 0; Index < Live.Get().size(); Index += Live.Get().size() / 64)
    {
        Names.push_back(Live.Get()[Index]->GetName());
    }
    std::size_t Next = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(FindObject<UHttpMultipartFormData>(GetTransientPackage(), *Names[Next]));
        Next = Next + 1 == Names.size() ? 0 : Next + 1;
    }
}
}

BENCHMARK(BM_NewObject)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindObject)->Arg(1000)->Arg(10000)->Arg(100000);
