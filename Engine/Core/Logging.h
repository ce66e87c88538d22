#pragma once

#include "UnrealString.h"

#include <functional>

enum class ELogVerbosity : uint8
{
    Fatal,
    Error,
    Warning,
    Display,
    Log,
    Verbose,
};

// A log category: its name leads every line it writes ("LogHttp: Warning: ...").
struct FLogCategory
{
    const TCHAR* Name;
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName) extern const FLogCategory CategoryName;
#define DEFINE_LOG_CATEGORY(CategoryName) const FLogCategory CategoryName{TEXT(#CategoryName)};

// Receives every line after it is formatted; lets tests and tools watch the log.
using FLogSink = std::function<void(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)>;

namespace FLog
{
// Writes "Category: Verbosity: Message" to standard error (no verbosity word for Log).
void Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message);
[[noreturn]] void WriteFatal(const FLogCategory& Category, const FString& Message);

// Returns a handle for RemoveSink. Sinks run on the thread that logs, outside the log's lock,
// and must not throw.
int32 AddSink(FLogSink Sink);
// Once it returns, the sink is not called again and no call of it runs on another thread;
// a sink may remove itself (its own call goes on to its end).
void RemoveSink(int32 Handle);

// What a fatal error does after it is logged; the default ends the process with exit code 1.
// A replacement must not return (tests throw).
using FFatalHandler = void (*)(const FString& Message);
FFatalHandler SetFatalHandler(FFatalHandler Handler);

// Lines below this verbosity are not written (default Log).
void SetMinimumVerbosity(ELogVerbosity Verbosity);
const TCHAR* VerbosityName(ELogVerbosity Verbosity);
}

DECLARE_LOG_CATEGORY_EXTERN(LogCore)

#define UE_LOG(CategoryName, VerbosityName, Format, ...)                                                     \
    do                                                                                                      \
    {                                                                                                       \
        if constexpr (ELogVerbosity::VerbosityName == ELogVerbosity::Fatal)                                 \
        {                                                                                                   \
            FLog::WriteFatal(CategoryName, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));             \
        }                                                                                                   \
        else                                                                                                \
        {                                                                                                   \
            FLog::Write(CategoryName, ELogVerbosity::VerbosityName, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__)); \
        }                                                                                                   \
    } while (false)
