#pragma once

#include "CoreTypes.h"
#include "Memory.h"

#include <cstddef>

// What the module manager sees of a module. Module objects live in the engine allocator:
// the factory allocates them there and deleting one returns its memory there.
class IModuleInterface
{
public:
    virtual ~IModuleInterface() = default;

    // Called once the factory has made the module object.
    virtual void StartupModule() {}
    // Called at shut-down on every module that supports automatic shut-down, before any of them is shut down.
    virtual void PreUnloadCallback() {}
    virtual void PostLoadCallback() {}
    // Called when the module is unloaded, before the object is destroyed.
    virtual void ShutdownModule() {}
    virtual bool SupportsDynamicReloading() { return true; }
    virtual bool SupportsAutomaticShutdown() { return true; }
    virtual bool IsGameModule() const { return false; }

    static void* operator new(std::size_t Size) { return FMemory::Malloc(Size); }
    static void operator delete(void* Memory) { FMemory::Free(Memory); }
};
