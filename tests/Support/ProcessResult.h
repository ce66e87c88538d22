#pragma once

#include <string>

// What a finished process left: its exit code (-1 when a signal ended it or it did not
// start), its standard output and error, interleaved, and whether it ran out of time and was
// killed.
struct FProcessResult
{
    int ExitCode = -1;
    std::string Output;
    bool bTimedOut = false;
};
