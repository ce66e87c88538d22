#pragma once

#include "GraphCompiler.h"

#include <filesystem>

class UPackage;

// One content file: read, compiled into a script function in a package of its own
// ("/Game/" and the file's name), run once, then released to the garbage collector.
class FContentGraph
{
public:
    FContentGraph() = default;
    ~FContentGraph();
    FContentGraph(FContentGraph&& Other) noexcept;
    FContentGraph& operator=(FContentGraph&&) = delete;
    UE_NONCOPYABLE(FContentGraph)

    // False with OutMessage "File:Line:Column: what is wrong" (or what kept the file from
    // being read); nothing is kept then.
    bool Load(const std::filesystem::path& File, const FGraphCommandLineValues& Values, FString& OutMessage);

    // Compiles source text under a file name used for messages and the package.
    bool LoadFromText(const FString& FileName, std::string_view Source, const FGraphCommandLineValues& Values, FString& OutMessage);

    // Runs the graph once and logs each print; false when the engine could not run it.
    bool Run();

    // Unroots the graph's objects; the next garbage collection reclaims them.
    void Release();

    const FString& GetFileName() const { return FileName; }
    UFunction* GetFunction() const { return Graph.Function; }

private:
    FString FileName;
    UPackage* Package = nullptr;
    FCompiledGraph Graph;
};
