/*
 * Collects the graph files of a location, either a folder or one file, and loads them all or hands
 * over none. Files are loaded one after another into a local list, which reaches the caller only
 * if no message was recorded.
 */
#include "ContentLoader.h"

#include "LogQuote.h"

#include <algorithm>
#include <system_error>

namespace
{
// A path that leads a message as its location.
FString PathText(const std::filesystem::path& Path)
{
    return EscapeForLog(FString::FromUtf8(Path.string()));
}
}

bool FContentLoader::LoadAll(const std::filesystem::path& Location, const FGraphCommandLineValues& Values, std::vector<FContentGraph>& OutGraphs,
                             std::vector<FString>& OutErrors)
{
    std::error_code Error;
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::is_directory(Location, Error))
    {
        for (const auto& Entry : std::filesystem::directory_iterator(Location, Error))
        {
            if (Entry.path().extension() == GraphExtension && Entry.is_regular_file(Error))
            {
                Files.push_back(Entry.path());
            }
        }
        // Directory iteration has no specified order; sorting makes load order, and so the order
        // of messages, repeatable.
        std::sort(Files.begin(), Files.end());
        if (Error)
        {
            OutErrors.push_back(FString::Printf(TEXT("%s: the content folder cannot be read: %s"), PathText(Location), FString::FromUtf8(Error.message())));
            return false;
        }
        if (Files.empty())
        {
            OutErrors.push_back(FString::Printf(TEXT("%s: the content folder holds no %s file"), PathText(Location), FString::FromUtf8(GraphExtension)));
            return false;
        }
    }
    else if (std::filesystem::is_regular_file(Location, Error))
    {
        Files.push_back(Location);
    }
    else
    {
        OutErrors.push_back(FString::Printf(TEXT("%s: no content file or folder of that name"), PathText(Location)));
        return false;
    }

    std::vector<FContentGraph> Graphs;
    for (const std::filesystem::path& File : Files)
    {
        FContentGraph Graph;
        FString Message;
        if (Graph.Load(File, Values, Message))
        {
            Graphs.push_back(std::move(Graph));
        }
        else
        {
            OutErrors.push_back(Message);
        }
    }
    // Checked after the loop, so one run reports the faults of all files. On this return the
    // destructors in Graphs unroot whatever did compile. OutErrors must come in empty, as an
    // earlier entry also counts as a failure.
    if (!OutErrors.empty())
    {
        return false;
    }
    OutGraphs = std::move(Graphs);
    return true;
}
