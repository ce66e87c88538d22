#include "Logging.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

DEFINE_LOG_CATEGORY(LogCore)

namespace
{
struct FLogState
{
    std::mutex Mutex;
    std::vector<std::pair<int32, FLogSink>> Sinks;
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
    std::vector<std::pair<int32, FLogSink>> Sinks;
    {
        std::lock_guard<std::mutex> Lock(Log.Mutex);
        if (Verbosity > Log.Minimum)
        {
            return;
        }
        Sinks = Log.Sinks;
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
    for (const auto& Entry : Sinks)
    {
        Entry.second(Category, Verbosity, Message);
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
    std::lock_guard<std::mutex> Lock(State().Mutex);
    const int32 Handle = State().NextHandle++;
    State().Sinks.emplace_back(Handle, std::move(Sink));
    return Handle;
}

void RemoveSink(int32 Handle)
{
    std::lock_guard<std::mutex> Lock(State().Mutex);
    auto& Sinks = State().Sinks;
    for (auto It = Sinks.begin(); It != Sinks.end(); ++It)
    {
        if (It->first == Handle)
        {
            Sinks.erase(It);
            return;
        }
    }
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
