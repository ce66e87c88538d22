#include "Class.h"
#include "Package.h"
#include "TestProbe.h"
#include "UObjectArray.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// Whether the object at that index is still the same live object.
bool IsAlive(const UObject* Object, int32 Index)
{
    const std::vector<UObject*>& Objects = FUObjectArray::Get().GetObjects();
    return Index >= 0 && static_cast<std::size_t>(Index) < Objects.size() && Objects[static_cast<std::size_t>(Index)] == Object;
}

struct FTracked
{
    UObject* Object;
    int32 Index;

    explicit FTracked(UObject* InObject) : Object(InObject), Index(InObject->GetUniqueID()) {}
    bool IsAlive() const { return ::IsAlive(Object, Index); }
};

class FGarbageCollectionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    void SetUp() override { CollectGarbage(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FGarbageCollectionTest, ReclaimsWhatNothingRefersToAndRunsItsDestructor)
{
    const FTracked Probe(NewObject<UTestProbe>(GetTransientPackage()));
    const int32 Before = UTestProbe::Destructions;
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(Probe.IsAlive());
    EXPECT_EQ(UTestProbe::Destructions, Before + 1);
    EXPECT_EQ(CollectGarbage(), 0);
}

TEST_F(FGarbageCollectionTest, RootedObjectsSurviveUntilTheyLeaveTheRootSet)
{
    UTestProbe* Rooted = NewObject<UTestProbe>(GetTransientPackage());
    Rooted->AddToRoot();
    const FTracked Probe(Rooted);
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(Probe.IsAlive());
    Rooted->RemoveFromRoot();
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(Probe.IsAlive());

    const FTracked Flagged(NewObject<UTestProbe>(GetTransientPackage(), UTestProbe::StaticClass(), NAME_None, RF_MarkAsRootSet));
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(Flagged.IsAlive());
    static_cast<UTestProbe*>(Flagged.Object)->RemoveFromRoot();
}

TEST_F(FGarbageCollectionTest, ReportedReferencesKeepObjectsAlive)
{
    UTestProbe* Holder = NewObject<UTestProbe>(GetTransientPackage());
    Holder->AddToRoot();
    UTestProbe* Middle = NewObject<UTestProbe>(GetTransientPackage());
    UTestProbe* Last = NewObject<UTestProbe>(GetTransientPackage());
    Holder->Referenced = Middle;
    Middle->Referenced = Last;
    const FTracked MiddleProbe(Middle);
    const FTracked LastProbe(Last);
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(MiddleProbe.IsAlive());
    EXPECT_TRUE(LastProbe.IsAlive());

    Holder->Referenced = nullptr;
    EXPECT_EQ(CollectGarbage(), 2) << "a chain that nothing rooted reaches goes as a whole";
    EXPECT_FALSE(MiddleProbe.IsAlive());
    EXPECT_FALSE(LastProbe.IsAlive());
    Holder->RemoveFromRoot();
}

TEST_F(FGarbageCollectionTest, AnObjectKeepsItsOuterButAnOuterKeepsNoInner)
{
    UPackage* Package = CreatePackage(TEXT("/Temp/GarbageCollectionOuter"));
    UTestProbe* Inner = NewObject<UTestProbe>(Package);
    const FTracked PackageProbe(Package);
    const FTracked InnerProbe(Inner);

    Inner->AddToRoot();
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(PackageProbe.IsAlive()) << "the rooted inner object keeps its outer";

    Inner->RemoveFromRoot();
    Package->AddToRoot();
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(InnerProbe.IsAlive()) << "the outer does not keep its inner object";
    EXPECT_TRUE(PackageProbe.IsAlive());

    Package->RemoveFromRoot();
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(PackageProbe.IsAlive());
}

TEST_F(FGarbageCollectionTest, ClassesPackagesAndTheTransientPackageAreNeverReclaimed)
{
    const FTracked Class(UTestProbe::StaticClass());
    const FTracked Package(FindPackage(TEXT("/Script/CoreUObjectTests")));
    const FTracked Transient(GetTransientPackage());
    CollectGarbage();
    EXPECT_TRUE(Class.IsAlive());
    EXPECT_TRUE(Package.IsAlive());
    EXPECT_TRUE(Transient.IsAlive());
}
}
