/*
 * Runs a real engine exit and checks the order in which modules, HTTP and the object system go
 * down. Recording modules are registered as statically linked ones, loaded, and then write a line
 * into a shared list at each step of their removal. Each shutdown line also samples whether HTTP
 * and a probe object still exist, which ties the module order to the later stages.
 */
#include "EngineLoop.h"
#include "HttpModule.h"
#include "ModuleInterface.h"
#include "ModuleManager.h"
#include "Object.h"
#include "Package.h"
#include "UObjectArray.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Events;
UObject* Unreferenced = nullptr;
// Kept apart from the pointer because the object cannot be asked for its index once it has been
// collected.
int32 UnreferencedIndex = -1;

// Compares the pointer with the array slot and never dereferences it, so the call is valid after
// the object is gone.
bool IsAlive(UObject* Object, int32 Index)
{
    const std::vector<UObject*>& Objects = FUObjectArray::Get().GetObjects();
    return Index >= 0 && Index < static_cast<int32>(Objects.size()) && Objects[static_cast<std::size_t>(Index)] == Object;
}

// Notes each step, and whether the HTTP module and an unreferenced object are still there.
class FRecordingModule : public IModuleInterface
{
public:
    explicit FRecordingModule(std::string InName) : Name(std::move(InName)) {}
    ~FRecordingModule() override { Events.push_back(Name + " destroyed"); }
    void PreUnloadCallback() override { Events.push_back(Name + " pre-unload"); }
    void ShutdownModule() override
    {
        Events.push_back(Name + " shut down" + (FHttpModule::IsAvailable() ? ", HTTP up" : ", HTTP gone") +
                         (IsAlive(Unreferenced, UnreferencedIndex) ? ", objects up" : ", objects gone"));
    }

private:
    std::string Name;
};

void Register(const TCHAR* Name)
{
    const std::string Utf8Name = FString(Name).ToUtf8();
    // The factory runs later, when the module is loaded, so the lambda holds its own copy of the
    // name.
    FModuleManager::Get().AddPendingStaticallyLinkedModule(FLazyName::FromLiteral(Name),
        FInitializeStaticallyLinkedModule::CreateLambda([Utf8Name]() -> IModuleInterface* { return new FRecordingModule(Utf8Name); }));
}
}

TEST(EngineShutdown, ModulesGetAllNoticesThenUnloadNewestFirstBeforeHttpAndObjects)
{
    ProcessNewlyLoadedUObjects();
    // HTTP comes up before First and Second, so unloading newest first reaches it after them.
    FHttpModule::Get();
    ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("Plenvaro"))), nullptr);
    Register(TEXT("First"));
    Register(TEXT("Second"));
    ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("First"))), nullptr);
    ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("Second"))), nullptr);
    // Nothing here registers a reference to the package, so a collection is free to remove it.
    Unreferenced = CreatePackage(TEXT("/Temp/ShutdownProbe"));
    UnreferencedIndex = Unreferenced->GetUniqueID();

    FEngineLoop EngineLoop;
    EngineLoop.Exit();

    // Both notices come before the first shutdown, and each module is destroyed before the next
    // one is shut down.
    const std::vector<std::string> Expected = {
        "Second pre-unload", "First pre-unload",
        "Second shut down, HTTP up, objects up", "Second destroyed",
        "First shut down, HTTP up, objects up", "First destroyed",
    };
    EXPECT_EQ(Events, Expected);
    EXPECT_FALSE(IsAlive(Unreferenced, UnreferencedIndex)) << "the object system collects last";
    for (const TCHAR* Name : {TEXT("Plenvaro"), TEXT("HTTP"), TEXT("First"), TEXT("Second")})
    {
        EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(Name))) << FString(Name).ToUtf8();
    }
}
