#include "NameTypes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int64_t Batch = 4096;

// A batch of texts no earlier batch had, spelt like content variables.
std::vector<FString> FreshTexts(int64_t& InOutNext)
{
    std::vector<FString> Texts;
    Texts.reserve(Batch);
    for (int64_t Index = 0; Index < Batch; ++Index, ++InOutNext)
    {
        Texts.push_back(FString::Printf(TEXT("Variable%s"), FString::FromInt(static_cast<int32>(InOutNext))));
    }
    return Texts;
}

// The plain interning one would write otherwise: a hash map from the text to its index.
struct FMapInterner
{
    std::unordered_map<std::u16string, int32> Index;

    int32 Intern(const FString& Text)
    {
        return Index.emplace(std::u16string(*Text, static_cast<std::size_t>(Text.Len())), static_cast<int32>(Index.size())).first->second;
    }
};

// Names never seen before, the work of a content file's variables, each batch made outside
// the timing.
template <typename TIntern>
void InternNew(benchmark::State& State, int64_t& InOutNext, TIntern&& Intern)
{
    for (auto _ : State)
    {
        State.PauseTiming();
        const std::vector<FString> Texts = FreshTexts(InOutNext);
        State.ResumeTiming();
        for (const FString& Text : Texts)
        {
            benchmark::DoNotOptimize(Intern(Text));
        }
    }
    State.SetItemsProcessed(State.iterations() * Batch);
}

void BM_Name_InternNew(benchmark::State& State)
{
    static int64_t Next = 0;
    InternNew(State, Next, [](const FString& Text) { return FName(Text); });
}

void BM_Map_InternNew(benchmark::State& State)
{
    static FMapInterner Interner;
    static int64_t Next = 0;
    InternNew(State, Next, [](const FString& Text) { return Interner.Intern(Text); });
}

// Names made again: function and parameter lookups by name.
void BM_Name_InternKnown(benchmark::State& State)
{
    int64_t First = 1 << 30;
    const std::vector<FString> Texts = FreshTexts(First);
    for (const FString& Text : Texts)
    {
        FName Made(Text);
    }
    for (auto _ : State)
    {
        for (const FString& Text : Texts)
        {
            benchmark::DoNotOptimize(FName(Text));
        }
    }
    State.SetItemsProcessed(State.iterations() * Batch);
}

void BM_Map_InternKnown(benchmark::State& State)
{
    FMapInterner Interner;
    int64_t First = 1 << 30;
    const std::vector<FString> Texts = FreshTexts(First);
    for (const FString& Text : Texts)
    {
        Interner.Intern(Text);
    }
    for (auto _ : State)
    {
        for (const FString& Text : Texts)
        {
            benchmark::DoNotOptimize(Interner.Intern(Text));
        }
    }
    State.SetItemsProcessed(State.iterations() * Batch);
}
}

// The engine's name table keeps two spellings apart (the exact and the case-folded text);
// the map keeps one, so it does less than the name table.
BENCHMARK(BM_Name_InternNew);
BENCHMARK(BM_Map_InternNew);
BENCHMARK(BM_Name_InternKnown);
BENCHMARK(BM_Map_InternKnown);
