/*
 * Registration only queues a lazy name with its factory; the queue becomes the factory map, and
 * the names are resolved, when a load does not find its module already present. Loading runs the
 * factory, records the object under its name and starts it up; unloading shuts it down, drops the
 * record and deletes the object. One recursive mutex guards this state and stays held during
 * module callbacks, so these may call back in while other threads wait.
 */
#include "ModuleManager.h"

#include "Logging.h"
#include "ModuleInterface.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogModuleManager)

FModuleManager::~FModuleManager()
{
    for (auto& Entry : Modules)
    {
        delete Entry.second.Module;
    }
}

FModuleManager& FModuleManager::Get()
{
    // Built on the first call, so a static initializer in any source file can register, whatever
    // order they run in.
    static FModuleManager* const Instance = new FModuleManager();
    return *Instance;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FLazyName& InModuleName, const FInitializeStaticallyLinkedModule& InInitializer)
{
    Get().AddPendingStaticallyLinkedModule(InModuleName, InInitializer);
}

void FModuleManager::AddPendingStaticallyLinkedModule(const FLazyName& InModuleName, const FInitializeStaticallyLinkedModule& InInitializer)
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    PendingStaticallyLinkedModules.emplace_back(InModuleName, InInitializer);
}

std::vector<FLazyName> FModuleManager::GetPendingStaticallyLinkedModuleNames() const
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    std::vector<FLazyName> Names;
    for (const auto& Pending : PendingStaticallyLinkedModules)
    {
        Names.push_back(Pending.first);
    }
    return Names;
}

// Takes no lock itself: LoadModule calls it with Mutex held. Of two registrations under one name
// the later wins.
void FModuleManager::ProcessPendingStaticallyLinkedModules()
{
    for (auto& Pending : PendingStaticallyLinkedModules)
    {
        StaticallyLinkedModuleInitializers.insert_or_assign(Pending.first.Resolve(), std::move(Pending.second));
    }
    PendingStaticallyLinkedModules.clear();
}

IModuleInterface* FModuleManager::LoadModule(FName InModuleName)
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    // Also finds a module whose StartupModule is still running, so modules that load each other in
    // start-up do not recurse.
    if (const auto Found = Modules.find(InModuleName); Found != Modules.end())
    {
        return Found->second.Module;
    }
    ProcessPendingStaticallyLinkedModules();
    const auto Initializer = StaticallyLinkedModuleInitializers.find(InModuleName);
    if (Initializer == StaticallyLinkedModuleInitializers.end() || !Initializer->second.IsBound())
    {
        UE_LOG(LogModuleManager, Warning, TEXT("No module named %s is known"), InModuleName.ToString());
        return nullptr;
    }
    IModuleInterface* Module = Initializer->second.Execute();
    if (!Module)
    {
        UE_LOG(LogModuleManager, Warning, TEXT("The factory of module %s gave no module object"), InModuleName.ToString());
        return nullptr;
    }
    // References into an unordered map survive the insertions that a nested load makes.
    FModuleInfo& Info = Modules[InModuleName];
    Info.Module = Module;
    // Numbered before start-up: if module 0 loads another in StartupModule, that one gets 1 and is
    // shut down before 0.
    Info.LoadOrder = NextLoadOrder++;
    Module->StartupModule();
    Info.bIsReady = true;
    return Module;
}

IModuleInterface& FModuleManager::LoadModuleCheckedImpl(FName InModuleName)
{
    IModuleInterface* Module = LoadModule(InModuleName);
    if (!Module)
    {
        UE_LOG(LogModuleManager, Fatal, TEXT("Could not load module %s"), InModuleName.ToString());
    }
    return *Module;
}

IModuleInterface* FModuleManager::GetModule(FName InModuleName) const
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    const auto Found = Modules.find(InModuleName);
    return Found != Modules.end() && Found->second.bIsReady ? Found->second.Module : nullptr;
}

bool FModuleManager::UnloadModule(FName InModuleName)
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    const auto Found = Modules.find(InModuleName);
    if (Found == Modules.end())
    {
        return false;
    }
    IModuleInterface* Module = Found->second.Module;
    // GetModule gives none from here on, although the entry stays while ShutdownModule runs.
    Found->second.bIsReady = false;
    Module->ShutdownModule();
    // Erased by name, not through Found: a load made by ShutdownModule may rehash the map and
    // invalidate iterators.
    Modules.erase(InModuleName);
    delete Module;
    return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    // Names are copied out because callbacks may load or unload modules; each is looked up again
    // later, and one already gone is skipped.
    std::vector<std::pair<int32, FName>> ToUnload;
    for (const auto& Entry : Modules)
    {
        if (Entry.second.Module->SupportsAutomaticShutdown())
        {
            ToUnload.emplace_back(Entry.second.LoadOrder, Entry.first);
        }
    }
    std::sort(ToUnload.begin(), ToUnload.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    for (const auto& Entry : ToUnload)
    {
        if (const auto Found = Modules.find(Entry.second); Found != Modules.end())
        {
            Found->second.Module->PreUnloadCallback();
        }
    }
    for (const auto& Entry : ToUnload)
    {
        UnloadModule(Entry.second);
    }
}
