#pragma once

#include <string>

// What a finished process left: its exit code (-1 when a signal ended it or it did not
// start) and its standard output and error, interleaved.
struct FProcessResult
{
    int ExitCode = -1;
    std::string Output;
};
