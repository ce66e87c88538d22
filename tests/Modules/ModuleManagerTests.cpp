/*
 * Follows modules through the manager: registration as pending, creation by a factory on load,
 * start-up, notice, shutdown and destruction. The fixture has a manager of its own, and its
 * factories and modules write into one journal, so a test compares whole call sequences. The last
 * test uses the engine's shared manager instead, because the registrants add their modules there
 * before main.
 */
#include "ModuleManager.h"

#include "DefaultGameModuleImpl.h"
#include "DefaultModuleImpl.h"
#include "Memory.h"
#include "ModuleInterface.h"
#include "StaticallyLinkedModuleRegistrant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using FJournal = std::vector<std::string>;

// A module that writes each call it gets into a journal.
class FRecordingModule : public IModuleInterface
{
public:
    // Keeps references to the manager and the journal, so both must outlive the module.
    FRecordingModule(FModuleManager& InManager, std::string InName, bool bInAutomaticShutdown, FJournal& InJournal)
        : Manager(InManager), Name(std::move(InName)), bAutomaticShutdown(bInAutomaticShutdown), Journal(InJournal) {}
    ~FRecordingModule() override { Journal.push_back("destroy " + Name); }

    void StartupModule() override
    {
        // Asks the manager about this module from inside its own start-up. The tests expect "not
        // ready": a module counts as loaded only after StartupModule has returned.
        const bool bReady = Manager.IsModuleLoaded(FName(*FString::FromUtf8(Name)));
        Journal.push_back("startup " + Name + (bReady ? " ready" : " not ready"));
    }
    void PreUnloadCallback() override { Journal.push_back("preunload " + Name); }
    void ShutdownModule() override { Journal.push_back("shutdown " + Name); }
    // A false answer makes UnloadModulesAtShutdown pass the module by, without even the pre-unload
    // notice.
    bool SupportsAutomaticShutdown() override { return bAutomaticShutdown; }

private:
    FModuleManager& Manager;
    std::string Name;
    bool bAutomaticShutdown;
    FJournal& Journal;
};

class FModuleManagerTest : public testing::Test
{
protected:
    // Registers a recording module by name; its factory notes each call.
    void AddModule(const TCHAR* Name, bool bAutomaticShutdown = true)
    {
        const std::string Utf8 = FString(Name).ToUtf8();
        // The lambda captures the fixture's pointer and a copy of the name, since it runs at load
        // time, after AddModule has returned.
        Manager.AddPendingStaticallyLinkedModule(FLazyName::FromLiteral(Name), FInitializeStaticallyLinkedModule::CreateLambda([this, Utf8, bAutomaticShutdown]() -> IModuleInterface* {
            Journal.push_back("factory " + Utf8);
            return new FRecordingModule(Manager, Utf8, bAutomaticShutdown, Journal);
        }));
    }

    // Declared before Manager and therefore destroyed after it, so a module that goes away with
    // the manager could still write here.
    FJournal Journal;
    FModuleManager Manager;
};

TEST_F(FModuleManagerTest, PendingModulesWaitForTheNextLoad)
{
    AddModule(TEXT("Alpha"));
    EXPECT_TRUE(Journal.empty());
    EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("Alpha")));

    // Even a failed load takes in the pending factories, but it creates nothing for names that
    // were not asked for.
    EXPECT_EQ(Manager.LoadModule(TEXT("Unknown")), nullptr);
    EXPECT_TRUE(Journal.empty()) << "moving a factory into the table does not call it";

    IModuleInterface* Alpha = Manager.LoadModule(TEXT("Alpha"));
    ASSERT_NE(Alpha, nullptr);
    EXPECT_EQ(Manager.LoadModule(TEXT("alpha")), Alpha) << "names compare as engine names, without case";
    // Two loads leave one factory line and one start-up line, because the second load returns the
    // existing module.
    EXPECT_EQ(Journal, (FJournal{"factory Alpha", "startup Alpha not ready"}));
    EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("Alpha")));
    EXPECT_EQ(Manager.GetModule(TEXT("Alpha")), Alpha);
}

TEST_F(FModuleManagerTest, AFactoryWithoutObjectLoadsNothing)
{
    Manager.AddPendingStaticallyLinkedModule(FLazyName::FromLiteral(TEXT("Empty")), FInitializeStaticallyLinkedModule::CreateLambda([]() -> IModuleInterface* { return nullptr; }));
    EXPECT_EQ(Manager.LoadModule(TEXT("Empty")), nullptr);
    EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("Empty")));
}

TEST_F(FModuleManagerTest, ShutdownNotifiesAutomaticModulesThenUnloadsThemNewestFirst)
{
    AddModule(TEXT("First"));
    AddModule(TEXT("Manual"), false);
    AddModule(TEXT("Last"));
    for (const TCHAR* Name : {TEXT("First"), TEXT("Manual"), TEXT("Last")})
    {
        ASSERT_NE(Manager.LoadModule(Name), nullptr);
    }
    // Drops the factory and start-up lines, so the comparison below sees the shutdown alone.
    Journal.clear();

    Manager.UnloadModulesAtShutdown();
    // Load order was First, Manual, Last. The notices go to Last and First before either is shut
    // down, then each is shut down and destroyed in turn, and Manual stays loaded.
    EXPECT_EQ(Journal, (FJournal{"preunload Last", "preunload First", "shutdown Last", "destroy Last", "shutdown First", "destroy First"}));
    EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("Manual")));
    EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("First")));

    Journal.clear();
    EXPECT_TRUE(Manager.UnloadModule(TEXT("Manual")));
    EXPECT_FALSE(Manager.UnloadModule(TEXT("Manual")));
    // A direct unload sends no pre-unload notice, and the second attempt returns false without
    // adding a line.
    EXPECT_EQ(Journal, (FJournal{"shutdown Manual", "destroy Manual"}));
}

TEST_F(FModuleManagerTest, AnUnloadedModuleLoadsAgainFromItsFactory)
{
    AddModule(TEXT("Again"));
    ASSERT_NE(Manager.LoadModule(TEXT("Again")), nullptr);
    ASSERT_TRUE(Manager.UnloadModule(TEXT("Again")));
    ASSERT_NE(Manager.LoadModule(TEXT("Again")), nullptr);
    // Unloading destroys the module but keeps its factory, so the second load runs the factory
    // again and starts a new object.
    EXPECT_EQ(Journal, (FJournal{"factory Again", "startup Again not ready", "shutdown Again", "destroy Again", "factory Again", "startup Again not ready"}));
}

// Registered by static initializers, before main, into the engine's module manager.
FStaticallyLinkedModuleRegistrant<FDefaultGameModuleImpl> GameModuleRegistrant(FLazyName::FromLiteral(TEXT("ModuleTestsGame")));
FStaticallyLinkedModuleRegistrant<FDefaultModuleImpl> PlainModuleRegistrant(FLazyName::FromLiteral(TEXT("ModuleTestsPlain")));

struct FDefaultModuleCase
{
    const TCHAR* Name;
    bool bIsGameModule;
};

TEST(FStaticallyLinkedModuleRegistrant, RegistersBeforeMainAndMakesTheDefaultModulesInEngineMemory)
{
    const FDefaultModuleCase Cases[] = {{TEXT("ModuleTestsGame"), true}, {TEXT("ModuleTestsPlain"), false}};
    for (const FDefaultModuleCase& Case : Cases)
    {
        SCOPED_TRACE(FString(Case.Name).ToUtf8());
        const uint64 AllocationsBefore = FMemory::GetAllocationCount();
        IModuleInterface* Module = FModuleManager::Get().LoadModule(Case.Name);
        ASSERT_NE(Module, nullptr);
        // Growth in the counter shows that loading took engine memory. The exact number is left
        // open, since the manager may allocate for itself too.
        EXPECT_GT(FMemory::GetAllocationCount(), AllocationsBefore);
        EXPECT_EQ(Module->IsGameModule(), Case.bIsGameModule);
        EXPECT_TRUE(Module->SupportsAutomaticShutdown());
        EXPECT_TRUE(Module->SupportsDynamicReloading());

        // Read again just before unloading, so that only frees made by the unload count.
        const uint64 FreesBefore = FMemory::GetFreeCount();
        EXPECT_TRUE(FModuleManager::Get().UnloadModule(Case.Name));
        EXPECT_GT(FMemory::GetFreeCount(), FreesBefore);
    }
}
}
