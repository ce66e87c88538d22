#include "Logging.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

DEFINE_LOG_CATEGORY(LogCore)

namespace
{
// One added sink. Holders and bRemoved are guarded by the state's mutex.
struct FSinkEntry
{
    int32 Handle = 0;
    FLogSink Sink;
    // The thread of each write that took this entry and has not yet finished with it.
    std::vector<std::thread::id> Holders;
    bool bRemoved = false;

    // Whether only the calling thread still holds the entry: writes further up its own stack
    // cannot end while it waits, so a sink may log or remove itself.
    bool IsHeldOnlyByThisThread() const
    {
        const std::thread::id This = std::this_thread::get_id();
        return std::all_of(Holders.begin(), Holders.end(), [This](std::thread::id Holder) { return Holder == This; });
    }
};

struct FLogState
{
    std::mutex Mutex;
    std::condition_variable SinkReleased;
    std::vector<std::shared_ptr<FSinkEntry>> Sinks;
    int32 NextHandle = 1;
    ELogVerbosity Minimum = ELogVerbosity::Log;
    FLog::FFatalHandler FatalHandler = nullptr;
};

// Built on first use: modules log from their static initializers too.
FLogState& State()
{
    static FLogState Instance;
    return Instance;
}

[[noreturn]] void DefaultFatal(const FString&)
{
    std::fflush(stderr);
    std::_Exit(1);
}

// Calls the sink unless it was removed since the write took it, then lets go of it.
void CallAndRelease(const std::shared_ptr<FSinkEntry>& Entry, const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
    FLogState& Log = State();
    bool bRemoved = false;
    {
        std::lock_guard<std::mutex> Lock(Log.Mutex);
        bRemoved = Entry->bRemoved;
    }
    if (!bRemoved)
    {
        Entry->Sink(Category, Verbosity, Message);
    }
    {
        std::lock_guard<std::mutex> Lock(Log.Mutex);
        Entry->Holders.erase(std::find(Entry->Holders.begin(), Entry->Holders.end(), std::this_thread::get_id()));
    }
    Log.SinkReleased.notify_all();
}
}

namespace FLog
{
const TCHAR* VerbosityName(ELogVerbosity Verbosity)
{
    switch (Verbosity)
    {
    case ELogVerbosity::Fatal: return TEXT("Fatal error");
    case ELogVerbosity::Error: return TEXT("Error");
    case ELogVerbosity::Warning: return TEXT("Warning");
    case ELogVerbosity::Display: return TEXT("Display");
    case ELogVerbosity::Log: return TEXT("Log");
    case ELogVerbosity::Verbose: return TEXT("Verbose");
    }
    return TEXT("Log");
}

void Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
    FLogState& Log = State();
    std::vector<std::shared_ptr<FSinkEntry>> Sinks;
    {
        std::lock_guard<std::mutex> Lock(Log.Mutex);
        if (Verbosity > Log.Minimum)
        {
            return;
        }
        Sinks = Log.Sinks;
        for (const auto& Entry : Sinks)
        {
            Entry->Holders.push_back(std::this_thread::get_id());
        }
        FString Line(Category.Name);
        Line += TEXT(": ");
        if (Verbosity != ELogVerbosity::Log)
        {
            Line += VerbosityName(Verbosity);
            Line += TEXT(": ");
        }
        Line += Message;
        const std::string Utf8 = Line.ToUtf8();
        std::fprintf(stderr, "%s\n", Utf8.c_str());
    }
    // Outside the lock: a sink may log, add or remove sinks.
    for (const auto& Entry : Sinks)
    {
        CallAndRelease(Entry, Category, Verbosity, Message);
    }
}

void WriteFatal(const FLogCategory& Category, const FString& Message)
{
    Write(Category, ELogVerbosity::Fatal, Message);
    FFatalHandler Handler = nullptr;
    {
        std::lock_guard<std::mutex> Lock(State().Mutex);
        Handler = State().FatalHandler;
    }
    if (Handler)
    {
        Handler(Message);
    }
    DefaultFatal(Message);
}

int32 AddSink(FLogSink Sink)
{
    auto Entry = std::make_shared<FSinkEntry>();
    Entry->Sink = std::move(Sink);
    std::lock_guard<std::mutex> Lock(State().Mutex);
    Entry->Handle = State().NextHandle++;
    State().Sinks.push_back(Entry);
    return Entry->Handle;
}

void RemoveSink(int32 Handle)
{
    FLogState& Log = State();
    std::unique_lock<std::mutex> Lock(Log.Mutex);
    const auto Found = std::find_if(Log.Sinks.begin(), Log.Sinks.end(), [Handle](const auto& Entry) { return Entry->Handle == Handle; });
    if (Found == Log.Sinks.end())
    {
        return;
    }
    const std::shared_ptr<FSinkEntry> Entry = *Found;
    Log.Sinks.erase(Found);
    Entry->bRemoved = true;
    Log.SinkReleased.wait(Lock, [&Entry] { return Entry->IsHeldOnlyByThisThread(); });
}

FFatalHandler SetFatalHandler(FFatalHandler Handler)
{
    std::lock_guard<std::mutex> Lock(State().Mutex);
    return std::exchange(State().FatalHandler, Handler);
}

void SetMinimumVerbosity(ELogVerbosity Verbosity)
{
    std::lock_guard<std::mutex> Lock(State().Mutex);
    State().Minimum = Verbosity;
}
}
