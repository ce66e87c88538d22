#pragma once

#include "Array.h"
#include "ContentGraph.h"
#include "ProjectStartup.h"

#include <filesystem>
#include <vector>

// The engine's life in a program: start-up, frames, shut-down.
class FEngineLoop
{
public:
    // Start-up, in order: the command line; the project name and the engine and project
    // directories; the object system with the queued classes; the HTTP module, then the
    // game module (the module named like the project); the content, all compiled before
    // any runs. Returns 0, or 1 after a logged start-up error; Exit follows either way.
    int32 PreInit(const TArray<FString>& Args);

    // One frame: the HTTP module delivers finished requests, then garbage is collected.
    void Tick();

    // Runs frames until no request is in flight, for at most MaxWaitSeconds.
    void RunUntilIdle(double MaxWaitSeconds);

    // Shut-down, in order: the content's objects are released; the modules get their
    // pre-unload notices, then each is shut down and destroyed, newest first (the HTTP
    // module lets requests in flight finish up to its grace time); the object system
    // collects what is left.
    void Exit();

    const FProjectPaths& GetPaths() const { return Paths; }

private:
    FProjectPaths Paths;
    std::vector<FContentGraph> Graphs;
};
