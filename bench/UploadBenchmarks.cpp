// UploadCSV end to end on loopback against a bare libcurl POST of the same bytes, for one
// 64 MiB file and for 1,000 files of 1 KiB. Run from a Release build.
#include "HttpManager.h"
#include "HttpModule.h"
#include "HttpMultipartFormData.h"
#include "HttpUploader.h"
#include "LoopbackSink.h"
#include "ModuleManager.h"
#include "Package.h"
#include "UObjectGlobals.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace
{
constexpr int32 LargeSize = 64 * 1024 * 1024;
constexpr int32 SmallSize = 1024;
constexpr int SmallCount = 1000;
constexpr long UploadBufferSize = 2 * 1024 * 1024;
constexpr auto WaitLimit = std::chrono::seconds(60);

FLoopbackSink& Sink()
{
    static FLoopbackSink Instance;
    return Instance;
}

FString SinkUrl()
{
    return FString::FromUtf8("http://127.0.0.1:" + std::to_string(Sink().GetPort()) + "/upload");
}

// CSV rows up to Size bytes.
TArray<uint8> MakeCsv(int32 Size)
{
    std::string Text;
    Text.reserve(static_cast<std::size_t>(Size) + 64);
    for (int Row = 0; static_cast<int32>(Text.size()) < Size; ++Row)
    {
        Text += std::to_string(Row) + ",sensor-" + std::to_string(Row % 97) + ",21.5,ok\n";
    }
    return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), Size);
}

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak since ResetPeakMemory.
int64 ReadStatusKiB(const char* Field)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
    {
        if (Line.rfind(Field, 0) == 0)
        {
            return std::stoll(Line.substr(std::string(Field).size()));
        }
    }
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool WaitForSink(uint64_t Completed)
{
    const auto Deadline = std::chrono::steady_clock::now() + WaitLimit;
    while (Sink().GetCompletedRequests() < Completed)
    {
        if (std::chrono::steady_clock::now() > Deadline)
        {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// The exact bytes and headers UploadCSV sends, rendered once by a form.
struct FRendered
{
    TArray<uint8> Body;
    std::string ContentType;
};

FRendered Render(const TArray<uint8>& Content)
{
    UHttpMultipartFormData* Form = NewObject<UHttpMultipartFormData>(GetTransientPackage());
    Form->AddFilePart(TEXT("file"), TEXT("data.csv"), TEXT("text/csv"), Content);
    FRendered Result;
    Form->BuildPayload(Result.Body);
    Result.ContentType = Form->GetContentType().ToUtf8();
    return Result;
}

std::size_t Discard(char*, std::size_t Size, std::size_t Count, void*)
{
    return Size * Count;
}

// A bare libcurl POST of pre-rendered bytes on one reused easy handle (keep-alive).
class FBareCurlPost
{
public:
    explicit FBareCurlPost(const FRendered& Rendered)
    {
        Handle = curl_easy_init();
        const std::string Url = SinkUrl().ToUtf8();
        Headers = curl_slist_append(Headers, ("Content-Type: " + Rendered.ContentType).c_str());
        Headers = curl_slist_append(Headers, ("Content-Length: " + std::to_string(Rendered.Body.Num())).c_str());
        Headers = curl_slist_append(Headers, "Expect:");
        Headers = curl_slist_append(Headers, "Accept:");
        curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
        curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, Headers);
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Rendered.Body.Num()));
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, Rendered.Body.GetData());
        curl_easy_setopt(Handle, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize);
        curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    }
    ~FBareCurlPost()
    {
        curl_easy_cleanup(Handle);
        curl_slist_free_all(Headers);
    }
    bool Post() { return curl_easy_perform(Handle) == CURLE_OK; }

private:
    CURL* Handle = nullptr;
    curl_slist* Headers = nullptr;
};

void BM_UploadCSV_64MiB(benchmark::State& State)
{
    const TArray<uint8> Content = MakeCsv(LargeSize);
    const FString Url = SinkUrl();
    FHttpManager& Manager = FHttpModule::Get().GetHttpManager();
    int64 PeakExtraKiB = 0;
    // Time inside UploadCSV (form, body, request copy), the rest being the transfer.
    double CallSeconds = 0.0;
    for (auto _ : State)
    {
        State.PauseTiming();
        CollectGarbage();
        const int64 BaselineKiB = ReadStatusKiB("VmRSS:");
        ResetPeakMemory();
        const uint64_t Target = Sink().GetCompletedRequests() + 1;
        State.ResumeTiming();

        const auto CallStart = std::chrono::steady_clock::now();
        UHttpUploader::UploadCSV(Url, TEXT("data.csv"), Content);
        CallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - CallStart).count();
        if (!WaitForSink(Target))
        {
            State.SkipWithError("the sink did not receive the upload");
            break;
        }

        State.PauseTiming();
        PeakExtraKiB = std::max(PeakExtraKiB, ReadStatusKiB("VmHWM:") - BaselineKiB);
        Manager.Flush(60.0);
        State.ResumeTiming();
    }
    CollectGarbage();
    State.SetBytesProcessed(State.iterations() * static_cast<int64>(LargeSize));
    State.counters["PeakExtraMiB"] = static_cast<double>(PeakExtraKiB) / 1024.0;
    State.counters["CallMs"] = benchmark::Counter(CallSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_BareCurlPost_64MiB(benchmark::State& State)
{
    const FRendered Rendered = Render(MakeCsv(LargeSize));
    CollectGarbage();
    FBareCurlPost Poster(Rendered);
    int64 PeakExtraKiB = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        const int64 BaselineKiB = ReadStatusKiB("VmRSS:");
        ResetPeakMemory();
        State.ResumeTiming();
        if (!Poster.Post())
        {
            State.SkipWithError("the bare POST failed");
            break;
        }
        State.PauseTiming();
        PeakExtraKiB = std::max(PeakExtraKiB, ReadStatusKiB("VmHWM:") - BaselineKiB);
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64>(LargeSize));
    State.counters["PeakExtraMiB"] = static_cast<double>(PeakExtraKiB) / 1024.0;
}

void BM_UploadCSV_1000x1KiB(benchmark::State& State)
{
    const TArray<uint8> Content = MakeCsv(SmallSize);
    const FString Url = SinkUrl();
    FHttpManager& Manager = FHttpModule::Get().GetHttpManager();
    for (auto _ : State)
    {
        for (int Index = 0; Index < SmallCount; ++Index)
        {
            UHttpUploader::UploadCSV(Url, TEXT("data.csv"), Content);
        }
        // Until every completion has been delivered on this thread.
        Manager.Flush(60.0);
        State.PauseTiming();
        CollectGarbage();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * SmallCount);
}

void BM_BareCurlKeepAlive_1000x1KiB(benchmark::State& State)
{
    const FRendered Rendered = Render(MakeCsv(SmallSize));
    CollectGarbage();
    FBareCurlPost Poster(Rendered);
    for (auto _ : State)
    {
        for (int Index = 0; Index < SmallCount; ++Index)
        {
            if (!Poster.Post())
            {
                State.SkipWithError("the bare POST failed");
                return;
            }
        }
    }
    State.SetItemsProcessed(State.iterations() * SmallCount);
}

BENCHMARK(BM_UploadCSV_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BareCurlPost_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_UploadCSV_1000x1KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareCurlKeepAlive_1000x1KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
}

int main(int argc, char** argv)
{
    ProcessNewlyLoadedUObjects();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FModuleManager::Get().UnloadModulesAtShutdown();
    curl_global_cleanup();
    return 0;
}
