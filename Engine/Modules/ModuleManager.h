#pragma once

#include "CoreTypes.h"
#include "Delegate.h"
#include "NameTypes.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

class IModuleInterface;

// Makes the module object of a statically linked module; may give none.
using FInitializeStaticallyLinkedModule = TDelegate<IModuleInterface*()>;

// Keeps the engine's modules by name: which can be made, which are loaded, in what order.
class FModuleManager
{
public:
    UE_NONCOPYABLE(FModuleManager)
    FModuleManager() = default;
    // Destroys the module objects still loaded, without notices.
    ~FModuleManager();

    // The engine's module manager; usable from static initializers and never destroyed,
    // so that modules outlive every static object that might still reach them.
    static FModuleManager& Get();

    // Appends to the engine manager's pending list; the pairs become factories at its next load.
    static void RegisterStaticallyLinkedModule(const FLazyName& InModuleName, const FInitializeStaticallyLinkedModule& InInitializer);
    void AddPendingStaticallyLinkedModule(const FLazyName& InModuleName, const FInitializeStaticallyLinkedModule& InInitializer);
    // The names registered since the last load, in registration order, unresolved.
    std::vector<FLazyName> GetPendingStaticallyLinkedModuleNames() const;

    // Returns the loaded module, or makes it: factory, start-up, ready. None when no factory
    // is known by that name or the factory gives no object.
    IModuleInterface* LoadModule(FName InModuleName);

    // Like LoadModule; a module that cannot be loaded is a fatal error.
    template <typename ModuleType>
    static ModuleType& LoadModuleChecked(FName InModuleName)
    {
        return static_cast<ModuleType&>(Get().LoadModuleCheckedImpl(InModuleName));
    }

    // The module once it is ready, else none.
    IModuleInterface* GetModule(FName InModuleName) const;
    bool IsModuleLoaded(FName InModuleName) const { return GetModule(InModuleName) != nullptr; }

    // Shut-down, then destruction of the module object; false when it was not loaded.
    bool UnloadModule(FName InModuleName);

    // For every module that supports automatic shut-down, newest first: all pre-unload
    // notices, then shut-down and destruction one by one. The other modules stay loaded.
    void UnloadModulesAtShutdown();

private:
    struct FModuleInfo
    {
        IModuleInterface* Module = nullptr;
        int32 LoadOrder = 0;
        bool bIsReady = false;
    };

    IModuleInterface& LoadModuleCheckedImpl(FName InModuleName);
    void ProcessPendingStaticallyLinkedModules();

    // Recursive: a module's start-up or shut-down may load or look up other modules.
    mutable std::recursive_mutex Mutex;
    std::vector<std::pair<FLazyName, FInitializeStaticallyLinkedModule>> PendingStaticallyLinkedModules;
    std::unordered_map<FName, FInitializeStaticallyLinkedModule, FNameHash> StaticallyLinkedModuleInitializers;
    std::unordered_map<FName, FModuleInfo, FNameHash> Modules;
    int32 NextLoadOrder = 0;
};
