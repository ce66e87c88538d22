#pragma once

#include <string>
#include <vector>

// Collects the engine's error lines ("Category: Message") while it lives.
class FErrorLog
{
public:
    FErrorLog();
    ~FErrorLog();
    FErrorLog(const FErrorLog&) = delete;
    FErrorLog& operator=(const FErrorLog&) = delete;

    const std::vector<std::string>& GetErrors() const { return Errors; }
    // Whether some error line contains Fragment.
    bool Contains(const std::string& Fragment) const;

private:
    std::vector<std::string> Errors;
    int Handle;
};
