/*
 * Checks the Plenvaro module through FModuleManager: its creation and release, its answers to
 * queries, and that its notifications have no visible effect. The tests share the process-wide
 * manager and FMemory's counters, so counts are compared as differences around a step.
 */
#include "DefaultGameModuleImpl.h"
#include "LaunchTestSupport.h"
#include "LogCapture.h"
#include "Memory.h"
#include "ModuleManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const FName ModuleName(TEXT("Plenvaro"));

// The name is carried along so that a failed check in the loop tells which notification caused it.
struct FNotification
{
    const char* Name;
    void (*Call)(IModuleInterface&);
};

const FNotification Notifications[] = {
    {"StartupModule", [](IModuleInterface& Module) { Module.StartupModule(); }},
    {"PreUnloadCallback", [](IModuleInterface& Module) { Module.PreUnloadCallback(); }},
    {"PostLoadCallback", [](IModuleInterface& Module) { Module.PostLoadCallback(); }},
    {"ShutdownModule", [](IModuleInterface& Module) { Module.ShutdownModule(); }},
};
}

TEST(PlenvaroModule, FactoryMakesTheDefaultGameModuleFromTheEngineAllocator)
{
    const uint64 AllocationsBefore = FMemory::GetAllocationCount();
    IModuleInterface* Module = FModuleManager::Get().LoadModule(ModuleName);
    ASSERT_NE(Module, nullptr);
    EXPECT_NE(dynamic_cast<FDefaultGameModuleImpl*>(Module), nullptr);
    // Only a lower bound, since loading may allocate for more than the module object. Unloading
    // below must free exactly one block.
    EXPECT_GE(FMemory::GetAllocationCount(), AllocationsBefore + 1);
    EXPECT_EQ(FModuleManager::Get().GetModule(ModuleName), Module);
    EXPECT_TRUE(FModuleManager::Get().GetPendingStaticallyLinkedModuleNames().empty());

    const uint64 FreesBefore = FMemory::GetFreeCount();
    EXPECT_TRUE(FModuleManager::Get().UnloadModule(ModuleName));
    EXPECT_EQ(FMemory::GetFreeCount(), FreesBefore + 1);
    EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(ModuleName));
}

TEST(PlenvaroModule, AnswersItsQueries)
{
    IModuleInterface* Module = FModuleManager::Get().LoadModule(ModuleName);
    ASSERT_NE(Module, nullptr);
    EXPECT_TRUE(Module->SupportsDynamicReloading());
    EXPECT_TRUE(Module->SupportsAutomaticShutdown());
    EXPECT_TRUE(Module->IsGameModule());
}

TEST(PlenvaroModule, NotificationsChangeNothing)
{
    IModuleInterface* Module = FModuleManager::Get().LoadModule(ModuleName);
    ASSERT_NE(Module, nullptr);
    FLogCapture Log;
    for (const FNotification& Notification : Notifications)
    {
        // The snapshot buffer is allocated before the counters are read, so it cannot disturb
        // them. The bytes copied are those of a FDefaultGameModuleImpl, the type the first test
        // confirms by dynamic_cast.
        std::vector<unsigned char> Before(sizeof(FDefaultGameModuleImpl));
        std::memcpy(Before.data(), static_cast<const void*>(Module), Before.size());
        const uint64 Allocations = FMemory::GetAllocationCount();
        const uint64 Frees = FMemory::GetFreeCount();

        Notification.Call(*Module);

        // Comparing raw bytes also catches a change to a member that has no accessor.
        EXPECT_EQ(std::memcmp(Before.data(), static_cast<const void*>(Module), Before.size()), 0) << Notification.Name;
        EXPECT_EQ(FMemory::GetAllocationCount(), Allocations) << Notification.Name;
        EXPECT_EQ(FMemory::GetFreeCount(), Frees) << Notification.Name;
        EXPECT_EQ(FModuleManager::Get().GetModule(ModuleName), Module) << Notification.Name;
    }
    EXPECT_EQ(Log.GetLines().size(), 0u);
}
