#pragma once

#include "ContentGraph.h"

#include <filesystem>
#include <vector>

// The cooked content of a run: every "*.graph" file of a folder, in name order, or one file.
class FContentLoader
{
public:
    static constexpr const char* GraphExtension = ".graph";

    // Compiles every graph before any runs, so that one fault stops the start-up before
    // anything is sent. False with one message per fault in OutErrors.
    static bool LoadAll(const std::filesystem::path& Location, const FGraphCommandLineValues& Values, std::vector<FContentGraph>& OutGraphs,
                        std::vector<FString>& OutErrors);
};
