#pragma once

#include "ModuleManager.h"

#include <new>

// Constructing one registers ModuleClass as a statically linked module; safe in static
// initializers. The registrant must live as long as the module manager may load the module.
template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
    explicit FStaticallyLinkedModuleRegistrant(FLazyName InModuleName)
    {
        FModuleManager::RegisterStaticallyLinkedModule(InModuleName, FInitializeStaticallyLinkedModule::CreateRaw(this, &FStaticallyLinkedModuleRegistrant::InitializeModule));
    }

    // The module factory: the object comes from the engine allocator, none when it gives no memory.
    IModuleInterface* InitializeModule()
    {
        void* Memory = FMemory::Malloc(sizeof(ModuleClass));
        if (!Memory)
        {
            return nullptr;
        }
        return ::new (Memory) ModuleClass();
    }
};
