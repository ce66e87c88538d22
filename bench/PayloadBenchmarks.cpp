/*
 * Measures how long a form takes to build its upload body, with a plain memcpy of the content size
 * to compare against. Both come in a fresh variant, which allocates its destination in every
 * iteration, and a reused variant, which keeps one destination across the loop. The form and the
 * source bytes are made before the loop, so their cost stays out of the timing.
 */
#include "HttpMultipartFormData.h"
#include "Memory.h"
#include "TestFormFactory.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// The one-part form that an upload makes, with Size bytes of content.
FFormPtr MakeUploadForm(int32 Size)
{
    TArray<uint8> Content;
    Content.AddUninitialized(Size);
    for (int32 Index = 0; Index < Size; ++Index)
    {
        // The literal has twelve characters before its terminator, so the index wraps without
        // picking the null: 11 gives the newline, 12 gives '0' again.
        Content[Index] = static_cast<uint8>("0123456789,\n"[Index % 12]);
    }
    FFormPtr Form = MakeForm();
    Form->AddFilePart(TEXT("file"), TEXT("scores.csv"), TEXT("text/csv"), Content);
    return Form;
}

// Bytes processed are the content bytes, the part that dominates the body.
void BM_BuildPayload_Fresh(benchmark::State& State)
{
    const int32 Size = static_cast<int32>(State.range(0));
    const FFormPtr Form = MakeUploadForm(Size);
    for (auto _ : State)
    {
        TArray<uint8> Body;
        Form->BuildPayload(Body);
        benchmark::DoNotOptimize(Body.GetData());
    }
    State.SetBytesProcessed(State.iterations() * Size);
}

void BM_BuildPayload_Reused(benchmark::State& State)
{
    const int32 Size = static_cast<int32>(State.range(0));
    const FFormPtr Form = MakeUploadForm(Size);
    TArray<uint8> Body;
    Form->BuildPayload(Body);
    for (auto _ : State)
    {
        // Reset keeps the storage that the untimed first build took, so the timed builds write
        // into memory already allocated.
        Body.Reset();
        Form->BuildPayload(Body);
        benchmark::DoNotOptimize(Body.GetData());
    }
    State.SetBytesProcessed(State.iterations() * Size);
}

void BM_Memcpy_Fresh(benchmark::State& State)
{
    const std::size_t Size = static_cast<std::size_t>(State.range(0));
    void* Source = FMemory::Malloc(Size);
    std::memset(Source, '7', Size);
    for (auto _ : State)
    {
        void* Dest = FMemory::Malloc(Size);
        std::memcpy(Dest, Source, Size);
        benchmark::DoNotOptimize(Dest);
        // Nothing reads Dest; without this barrier the compiler could drop the copy.
        benchmark::ClobberMemory();
        FMemory::Free(Dest);
    }
    FMemory::Free(Source);
    State.SetBytesProcessed(State.iterations() * static_cast<int64>(Size));
}

void BM_Memcpy_Reused(benchmark::State& State)
{
    const std::size_t Size = static_cast<std::size_t>(State.range(0));
    void* Source = FMemory::Malloc(Size);
    void* Dest = FMemory::Malloc(Size);
    std::memset(Source, '7', Size);
    // Touches Dest before the loop, so the timed copies don't pay for first-touch page faults.
    std::memset(Dest, 0, Size);
    for (auto _ : State)
    {
        std::memcpy(Dest, Source, Size);
        benchmark::DoNotOptimize(Dest);
        benchmark::ClobberMemory();
    }
    FMemory::Free(Dest);
    FMemory::Free(Source);
    State.SetBytesProcessed(State.iterations() * static_cast<int64>(Size));
}
}

BENCHMARK(BM_BuildPayload_Fresh)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(BM_Memcpy_Fresh)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(BM_BuildPayload_Reused)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(BM_Memcpy_Reused)->Arg(1 << 20)->Arg(64 << 20);
