// UploadCSV end to end on loopback against bare libcurl sending the same bytes to the same
// sink: one 64 MiB file against an easy POST, 1,000 files of 1 KiB against a multi with as
// many keep-alive connections as the transport uses. Run from a Release build, best with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
#include "HttpManager.h"
#include "HttpModule.h"
#include "HttpSettings.h"
#include "HttpMultipartFormData.h"
#include "HttpUploader.h"
#include "LoopbackSink.h"
#include "ModuleManager.h"
#include "Package.h"
#include "UObjectGlobals.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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

// The head lines UploadCSV's request carries, with libcurl's own Expect and Accept removed as
// the engine removes them.
curl_slist* MakeHeaders(const FRendered& Rendered)
{
    curl_slist* Headers = nullptr;
    Headers = curl_slist_append(Headers, ("Content-Type: " + Rendered.ContentType).c_str());
    Headers = curl_slist_append(Headers, ("Content-Length: " + std::to_string(Rendered.Body.Num())).c_str());
    Headers = curl_slist_append(Headers, "Expect:");
    return curl_slist_append(Headers, "Accept:");
}

// An easy handle that POSTs the pre-rendered bytes to the sink; reused, it keeps its connection.
CURL* MakeBarePost(const FRendered& Rendered, curl_slist* Headers)
{
    CURL* Handle = curl_easy_init();
    const std::string Url = SinkUrl().ToUtf8();
    curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, Headers);
    curl_easy_setopt(Handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Rendered.Body.Num()));
    curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, Rendered.Body.GetData());
    curl_easy_setopt(Handle, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize);
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    return Handle;
}

// A bare libcurl easy POST of pre-rendered bytes on one reused handle (keep-alive).
class FBareCurlPost
{
public:
    explicit FBareCurlPost(const FRendered& Rendered) : Headers(MakeHeaders(Rendered)), Handle(MakeBarePost(Rendered, Headers)) {}
    ~FBareCurlPost()
    {
        curl_easy_cleanup(Handle);
        curl_slist_free_all(Headers);
    }
    FBareCurlPost(const FBareCurlPost&) = delete;
    FBareCurlPost& operator=(const FBareCurlPost&) = delete;

    bool Post() { return curl_easy_perform(Handle) == CURLE_OK; }

private:
    curl_slist* Headers;
    CURL* Handle;
};

// A bare libcurl multi with as many reused easy handles as the transport has connections to
// one host: each handle goes back in as soon as its POST is done.
class FBareCurlMulti
{
public:
    FBareCurlMulti(const FRendered& Rendered, int Connections) : Headers(MakeHeaders(Rendered)), Multi(curl_multi_init())
    {
        curl_multi_setopt(Multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(Connections));
        for (int Index = 0; Index < Connections; ++Index)
        {
            Handles.push_back(MakeBarePost(Rendered, Headers));
        }
    }
    ~FBareCurlMulti()
    {
        for (CURL* Handle : Handles)
        {
            curl_multi_remove_handle(Multi, Handle);
            curl_easy_cleanup(Handle);
        }
        curl_multi_cleanup(Multi);
        curl_slist_free_all(Headers);
    }
    FBareCurlMulti(const FBareCurlMulti&) = delete;
    FBareCurlMulti& operator=(const FBareCurlMulti&) = delete;

    bool PostAll(int Count)
    {
        int Started = 0;
        int Done = 0;
        for (CURL* Handle : Handles)
        {
            if (Started < Count && curl_multi_add_handle(Multi, Handle) == CURLM_OK)
            {
                ++Started;
            }
        }
        while (Done < Count)
        {
            int StillRunning = 0;
            if (curl_multi_perform(Multi, &StillRunning) != CURLM_OK)
            {
                return false;
            }
            bool bAdded = false;
            int MessagesLeft = 0;
            while (CURLMsg* Message = curl_multi_info_read(Multi, &MessagesLeft))
            {
                if (Message->msg != CURLMSG_DONE)
                {
                    continue;
                }
                CURL* Handle = Message->easy_handle;
                if (Message->data.result != CURLE_OK)
                {
                    return false;
                }
                ++Done;
                curl_multi_remove_handle(Multi, Handle);
                if (Started < Count && curl_multi_add_handle(Multi, Handle) == CURLM_OK)
                {
                    ++Started;
                    bAdded = true;
                }
            }
            if (Done < Count && !bAdded)
            {
                curl_multi_poll(Multi, nullptr, 0, 1000, nullptr);
            }
        }
        return true;
    }

private:
    curl_slist* Headers;
    CURLM* Multi;
    std::vector<CURL*> Handles;
};

void BM_UploadCSV_64MiB(benchmark::State& State)
{
    const TArray<uint8> Content = MakeCsv(LargeSize);
    const FString Url = SinkUrl();
    FHttpManager& Manager = FHttpModule::Get().GetHttpManager();
    int64 PeakExtraKiB = 0;
    // Time inside UploadCSV (form, body, request copy), the rest being the transfer.
    double CallSeconds = 0.0;
    const auto Upload = [&] {
        const uint64_t Target = Sink().GetCompletedRequests() + 1;
        const auto CallStart = std::chrono::steady_clock::now();
        UHttpUploader::UploadCSV(Url, TEXT("data.csv"), Content);
        CallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - CallStart).count();
        return WaitForSink(Target);
    };
    // One upload first, untimed: a game that uploads again and again has its connection open
    // and the allocator's kept blocks in place.
    if (!Upload())
    {
        State.SkipWithError("the sink did not receive the upload");
        return;
    }
    Manager.Flush(60.0);
    CallSeconds = 0.0;
    for (auto _ : State)
    {
        State.PauseTiming();
        CollectGarbage();
        const int64 BaselineKiB = ReadStatusKiB("VmRSS:");
        ResetPeakMemory();
        State.ResumeTiming();

        if (!Upload())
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
    // Untimed, as for UploadCSV: the connection is open before the first timed POST.
    if (!Poster.Post())
    {
        State.SkipWithError("the bare POST failed");
        return;
    }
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

// The longest time between two completions at the sink in any batch: a transport that
// idles while work waits shows up here.
void ReportLongestGap(benchmark::State& State, double LongestGapSeconds)
{
    State.counters["LongestGapMs"] = LongestGapSeconds * 1000.0;
}

void BM_UploadCSV_1000x1KiB(benchmark::State& State)
{
    const TArray<uint8> Content = MakeCsv(SmallSize);
    const FString Url = SinkUrl();
    FHttpManager& Manager = FHttpModule::Get().GetHttpManager();
    double LongestGapSeconds = 0.0;
    double CallSeconds = 0.0;
    const auto UploadBatch = [&] {
        const auto CallStart = std::chrono::steady_clock::now();
        for (int Index = 0; Index < SmallCount; ++Index)
        {
            UHttpUploader::UploadCSV(Url, TEXT("data.csv"), Content);
        }
        CallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - CallStart).count();
        // Until every completion has been delivered on this thread.
        Manager.Flush(60.0);
    };
    // One batch first, untimed: the transport's connections are open.
    UploadBatch();
    CollectGarbage();
    CallSeconds = 0.0;
    for (auto _ : State)
    {
        Sink().ResetLongestGap();
        UploadBatch();
        State.PauseTiming();
        LongestGapSeconds = std::max(LongestGapSeconds, Sink().GetLongestGapSeconds());
        CollectGarbage();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * SmallCount);
    ReportLongestGap(State, LongestGapSeconds);
    State.counters["CallMs"] = benchmark::Counter(CallSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_BareCurlMulti_1000x1KiB(benchmark::State& State)
{
    const FRendered Rendered = Render(MakeCsv(SmallSize));
    CollectGarbage();
    FBareCurlMulti Poster(Rendered, FHttpSettings().MaxConnectionsPerHost);
    double LongestGapSeconds = 0.0;
    // Untimed, as for UploadCSV: the connections are open.
    if (!Poster.PostAll(SmallCount))
    {
        State.SkipWithError("a bare POST failed");
        return;
    }
    for (auto _ : State)
    {
        Sink().ResetLongestGap();
        if (!Poster.PostAll(SmallCount))
        {
            State.SkipWithError("a bare POST failed");
            return;
        }
        LongestGapSeconds = std::max(LongestGapSeconds, Sink().GetLongestGapSeconds());
    }
    State.SetItemsProcessed(State.iterations() * SmallCount);
    ReportLongestGap(State, LongestGapSeconds);
}

struct FRatioRow
{
    const char* Label;
    const char* Measured;
    const char* Anchor;
    double Goal;
};

// Each row of the closing summary: the median real time of a case over that of its anchor.
constexpr FRatioRow RatioRows[] = {
    {"1000 UploadCSV of 1 KiB / bare libcurl multi, 16 keep-alive connections", "BM_UploadCSV_1000x1KiB", "BM_BareCurlMulti_1000x1KiB", 1.1},
    {"64 MiB UploadCSV until the sink has the last byte / bare libcurl easy POST, 2 MiB upload buffer", "BM_UploadCSV_64MiB", "BM_BareCurlPost_64MiB", 1.5},
};

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t Half = Values.size() / 2;
    return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2.0;
}

// The console output; PrintRatios then gives the rows of RatioRows from the repetitions of this run.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    FRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& Result : Runs)
        {
            if (Result.run_type == Run::RT_Iteration && !Result.error_occurred && Result.iterations > 0)
            {
                Seconds[Result.run_name.function_name].push_back(Result.real_accumulated_time / static_cast<double>(Result.iterations));
            }
        }
    }

    void PrintRatios()
    {
        std::ostream& Out = GetOutputStream();
        Out << "\nMedian real time over its anchor's, same run:\n";
        for (const FRatioRow& Row : RatioRows)
        {
            const auto Measured = Seconds.find(Row.Measured);
            const auto Anchor = Seconds.find(Row.Anchor);
            if (Measured == Seconds.end() || Anchor == Seconds.end())
            {
                continue;
            }
            const double Ratio = Median(Measured->second) / Median(Anchor->second);
            Out << "  " << Row.Label << ": " << std::fixed << std::setprecision(2) << Ratio << "x (goal <= " << Row.Goal << "x, "
                << (Ratio <= Row.Goal ? "met" : "missed") << ")\n";
        }
    }

private:
    std::map<std::string, std::vector<double>> Seconds;
};

BENCHMARK(BM_UploadCSV_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BareCurlPost_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_UploadCSV_1000x1KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareCurlMulti_1000x1KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
}

int main(int argc, char** argv)
{
    ProcessNewlyLoadedUObjects();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintRatios();
    benchmark::Shutdown();
    FModuleManager::Get().UnloadModulesAtShutdown();
    curl_global_cleanup();
    return 0;
}
