#pragma once

#include "UnrealString.h"

// What the start-up reads to settle the project: the command line's project file, the
// game module's project-name buffer, game-agnostic flag and engine-directory hint, and
// the executable's folder.
struct FProjectStartupInputs
{
    FString ProjectFile;
    TCHAR* ProjectNameBuffer = nullptr;
    bool bIsGameAgnosticExe = false;
    const TCHAR* ForeignEngineDir = nullptr;
    FString BaseDir;
};

// Directories relative to the base directory, each ending in "/".
struct FProjectPaths
{
    FString ProjectName;
    FString BaseDir;
    FString EngineDir;
    FString ProjectDir;
};

class FProjectStartup
{
public:
    // Settles the project name (it may rewrite the buffer), makes BaseDir the current
    // directory and chooses the engine and project directories. A project file of
    // another name for a non-agnostic game, an empty or "None" project name and a base
    // directory that cannot be entered are fatal.
    static FProjectPaths Settle(const FProjectStartupInputs& Inputs);

    // With the base directory current: "../../../Engine/" when it has "Binaries", else
    // the hint when the hint has "Binaries", else "../../../Engine/".
    static FString ChooseEngineDir(const TCHAR* ForeignEngineDir);

    // The folder of the running executable, ending in "/".
    static FString GetExecutableDir();

    // The project file's name without folders and extension.
    static FString ProjectNameFromFile(const FString& ProjectFile);
};
