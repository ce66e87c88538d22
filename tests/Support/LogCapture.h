#pragma once

#include "Logging.h"

#include <mutex>
#include <string>
#include <vector>

// Collects the engine's log lines, as "Category: Verbosity: Message", while it lives.
class FLogCapture
{
public:
    FLogCapture();
    ~FLogCapture();
    FLogCapture(const FLogCapture&) = delete;
    FLogCapture& operator=(const FLogCapture&) = delete;

    std::vector<std::string> GetLines() const;
    // Lines at Error or worse.
    std::vector<std::string> GetErrors() const;
    // Lines of the category at Warning or worse.
    std::vector<std::string> GetWarnings(const std::string& Category) const;
    // Whether some line at Error or worse contains Fragment.
    bool ContainsError(const std::string& Fragment) const;

private:
    struct FEntry
    {
        std::string Category;
        ELogVerbosity Verbosity;
        std::string Line;
    };

    // Lines at Worst or worse, of Category unless it is empty.
    std::vector<std::string> Select(ELogVerbosity Worst, const std::string& Category) const;

    mutable std::mutex Mutex;
    std::vector<FEntry> Entries;
    int32 Handle = 0;
};
