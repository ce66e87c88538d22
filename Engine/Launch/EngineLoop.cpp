/*
 * Takes the program from its arguments through start-up and frames to shut-down. The paths that
 * PreInit settles give it both the game module's name and the default content folder. The graphs
 * it loads stay in the loop object, and the requests they start are completed by the HTTP
 * manager's tick, which RunUntilIdle repeats. Exit lets go of the graphs before it unloads the
 * modules.
 */
#include "EngineLoop.h"

#include "Class.h"
#include "ContentLoader.h"
#include "CoreGlobals.h"
#include "HttpManager.h"
#include "HttpModule.h"
#include "LaunchCommandLine.h"
#include "LaunchLog.h"
#include "LogQuote.h"
#include "ModuleManager.h"
#include "UObjectArray.h"
#include "UObjectGlobals.h"

#include <chrono>
#include <set>
#include <system_error>
#include <thread>

namespace
{
// Serves both as the pause between frames and as the delta passed to the HTTP manager, so that
// delta is nominal, not measured.
constexpr auto FrameInterval = std::chrono::milliseconds(10);

std::set<UObject*> LiveClasses()
{
    std::set<UObject*> Classes;
    for (UObject* Object : FUObjectArray::Get().GetObjects())
    {
        if (Object && Object->IsA<UClass>())
        {
            Classes.insert(Object);
        }
    }
    return Classes;
}

// Makes the queued compiled-in classes and logs each new one.
void StartObjectSystem()
{
    // New classes are found by comparing the live set before and after. The sets are ordered by
    // address, so the log order says nothing about the order of registration.
    const std::set<UObject*> Before = LiveClasses();
    ProcessNewlyLoadedUObjects();
    for (UObject* Class : LiveClasses())
    {
        if (!Before.count(Class))
        {
            UE_LOG(LogInit, Display, TEXT("Class registered: %s"), Class->GetPathName());
        }
    }
}

FGraphCommandLineValues CommandLineValues(const FLaunchCommandLine& CommandLine)
{
    FGraphCommandLineValues Values;
    for (const FString& Name : FLaunchCommandLine::GetOptionNames())
    {
        FString Value;
        // The result needs no check, since the names come from the option table itself. Options
        // that were not given are passed on with their defaults.
        CommandLine.GetValue(Name, Value);
        Values.emplace_back(Name, Value);
    }
    return Values;
}
}

int32 FEngineLoop::PreInit(const TArray<FString>& Args)
{
    std::error_code Error;
    // Must be read before Settle, which changes the working directory; a relative -Content path is
    // meant from here.
    const std::filesystem::path LaunchDir = std::filesystem::current_path(Error);
    FLaunchCommandLine CommandLine;
    FString CommandLineError;
    if (!CommandLine.Parse(Args, CommandLineError))
    {
        UE_LOG(LogInit, Error, TEXT("%s"), CommandLineError);
        return 1;
    }

    FProjectStartupInputs Inputs;
    Inputs.ProjectFile = CommandLine.GetProjectFile();
    Inputs.ProjectNameBuffer = GInternalProjectName;
    Inputs.bIsGameAgnosticExe = GIsGameAgnosticExe;
    Inputs.ForeignEngineDir = GForeignEngineDir;
    Inputs.BaseDir = FProjectStartup::GetExecutableDir();
    Paths = FProjectStartup::Settle(Inputs);

    StartObjectSystem();

    // Get loads the module as a side effect. Loading it before the game module means that
    // unloading, newest first, ends the game module while HTTP is still there.
    FHttpModule::Get();
    if (!FModuleManager::Get().LoadModule(FName(*Paths.ProjectName)))
    {
        UE_LOG(LogInit, Error, TEXT("Could not load the game module %s"), Paths.ProjectName);
        return 1;
    }
    UE_LOG(LogInit, Display, TEXT("Game module loaded: %s"), Paths.ProjectName);

    FString ContentOption;
    CommandLine.GetValue(TEXT("Content"), ContentOption);
    // An empty text can only be the default here, as Parse refuses -Content= without a value.
    // Started in /work, -Content=Maps gives /work/Maps, while an absolute /srv/Maps replaces
    // LaunchDir entirely, as the path operator / does.
    const std::filesystem::path ContentPath = ContentOption.IsEmpty()
        ? std::filesystem::path((Paths.ProjectDir + TEXT("Content/")).ToUtf8())
        : LaunchDir / ContentOption.ToUtf8();
    std::vector<FString> ContentErrors;
    if (!FContentLoader::LoadAll(ContentPath, CommandLineValues(CommandLine), Graphs, ContentErrors))
    {
        for (const FString& Message : ContentErrors)
        {
            UE_LOG(LogInit, Error, TEXT("%s"), Message);
        }
        UE_LOG(LogInit, Error, TEXT("Start-up stopped: the content has errors; nothing was run"));
        return 1;
    }
    int32 Result = 0;
    for (FContentGraph& Graph : Graphs)
    {
        // A graph that fails does not stop the later ones. The result 1 does make GuardedMain skip
        // RunUntilIdle, so requests already started get only the shut-down grace time.
        if (!Graph.Run())
        {
            UE_LOG(LogInit, Error, TEXT("%s could not be run"), QuoteForLog(Graph.GetFileName()));
            Result = 1;
        }
    }
    return Result;
}

void FEngineLoop::Tick()
{
    FHttpModule::Get().GetHttpManager().Tick(std::chrono::duration<float>(FrameInterval).count());
    CollectGarbage();
}

void FEngineLoop::RunUntilIdle(double MaxWaitSeconds)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxWaitSeconds);
    // One tick runs before any test, so completions that are already due are delivered even with a
    // wait of zero.
    Tick();
    while (FHttpModule::Get().GetHttpManager().GetNumOutstandingRequests() > 0 && std::chrono::steady_clock::now() < Deadline)
    {
        std::this_thread::sleep_for(FrameInterval);
        Tick();
    }
}

// Also called after a PreInit that stopped early, when Graphs may be empty and the game module not
// loaded.
void FEngineLoop::Exit()
{
    Graphs.clear();
    FModuleManager::Get().UnloadModulesAtShutdown();
    CollectGarbage();
    UE_LOG(LogInit, Display, TEXT("Shut down"));
}
