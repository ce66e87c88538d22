/*
 * Pins down which objects a collection reclaims and which it keeps, seen through the object table,
 * a destructor count and lookups by name. Most tests make probe objects, root or link some of
 * them, collect, and compare the returned number with the objects that should have gone. Those
 * numbers are exact only because the fixture collects before each test, so leftovers of an earlier
 * one are not counted. For the same reason a test has to unroot what it rooted, or the object
 * would stay on into later tests.
 */
#include "Class.h"
#include "LogCapture.h"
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

// Remembers an object's address and table index while it is alive, since a reclaimed object can no
// longer be asked for its index. Make one before the collection under test, and from a non-null
// pointer, because the constructor reads the index at once.
struct FTracked
{
    UObject* Object;
    int32 Index;

    explicit FTracked(UObject* InObject) : Object(InObject), Index(InObject->GetUniqueID()) {}
    // The leading :: is needed: inside the struct the plain name would find this member, which
    // takes no arguments.
    bool IsAlive() const { return ::IsAlive(Object, Index); }
};

class FGarbageCollectionTest : public testing::Test
{
protected:
    // Runs once, before the first test of the suite and so before any probe is made.
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
    void SetUp() override { CollectGarbage(); }
    void TearDown() override { CollectGarbage(); }
};

TEST_F(FGarbageCollectionTest, ReclaimsWhatNothingRefersToAndRunsItsDestructor)
{
    const FTracked Probe(NewObject<UTestProbe>(GetTransientPackage()));
    // The counter is shared by all probes and not reset here, so only its difference says
    // something about this test.
    const int32 Before = UTestProbe::Destructions;
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(Probe.IsAlive());
    EXPECT_EQ(UTestProbe::Destructions, Before + 1);
    // A second pass finds nothing more, so a reclaimed object is not counted twice.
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

    // The flag roots the object as it is created, with no call to AddToRoot.
    const FTracked Flagged(NewObject<UTestProbe>(GetTransientPackage(), UTestProbe::StaticClass(), NAME_None, RF_MarkAsRootSet));
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(Flagged.IsAlive());
    // Leaves the object to the collection in TearDown.
    static_cast<UTestProbe*>(Flagged.Object)->RemoveFromRoot();
}

TEST_F(FGarbageCollectionTest, ReportedReferencesKeepObjectsAlive)
{
    UTestProbe* Holder = NewObject<UTestProbe>(GetTransientPackage());
    Holder->AddToRoot();
    UTestProbe* Middle = NewObject<UTestProbe>(GetTransientPackage());
    UTestProbe* Last = NewObject<UTestProbe>(GetTransientPackage());
    // Only Holder is rooted, so Last survives only if the collector follows references through
    // Middle as well.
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
    // Nothing goes, although the package itself is not rooted: it is reached through Inner's
    // outer.
    EXPECT_EQ(CollectGarbage(), 0);
    EXPECT_TRUE(PackageProbe.IsAlive()) << "the rooted inner object keeps its outer";

    Inner->RemoveFromRoot();
    // The roles are swapped before the next collection. If the package were not rooted by then,
    // both objects would go and the count would be 2.
    Package->AddToRoot();
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(InnerProbe.IsAlive()) << "the outer does not keep its inner object";
    EXPECT_TRUE(PackageProbe.IsAlive());

    Package->RemoveFromRoot();
    EXPECT_EQ(CollectGarbage(), 1);
    EXPECT_FALSE(PackageProbe.IsAlive());
}

// Lookups by outer and name follow what the collector does: a reclaimed object is not found
// any more and its name is free again, in its outer only.
TEST_F(FGarbageCollectionTest, LookupsForgetReclaimedObjectsAndTheirNamesCanBeTakenAgain)
{
    UPackage* Package = CreatePackage(TEXT("/Temp/GarbageCollectionNames"));
    Package->AddToRoot();
    const FName Name(TEXT("Named"));
    // Shares its name with the object made in Package below, so the later lookups show that
    // forgetting a name in one outer leaves the other alone.
    UTestProbe* Kept = NewObject<UTestProbe>(GetTransientPackage(), UTestProbe::StaticClass(), Name);
    Kept->AddToRoot();
    UTestProbe* Reclaimed = NewObject<UTestProbe>(Package, UTestProbe::StaticClass(), Name);
    ASSERT_NE(Reclaimed, nullptr) << "a name taken in one outer is free in another";
    UTestProbe* Unnamed = NewObject<UTestProbe>(Package);
    // Copied now, because the object cannot be asked for its name once it is reclaimed.
    const FString UnnamedName = Unnamed->GetName();
    EXPECT_EQ(FindObject<UTestProbe>(Package, TEXT("Named")), Reclaimed);
    EXPECT_EQ(FindObject<UTestProbe>(Package, *UnnamedName), Unnamed);
    EXPECT_EQ(FindObject<UTestProbe>(GetTransientPackage(), TEXT("Named")), Kept);

    // Reclaimed and Unnamed go; Package and Kept are rooted.
    EXPECT_EQ(CollectGarbage(), 2);
    EXPECT_EQ(FindObject<UTestProbe>(Package, TEXT("Named")), nullptr);
    EXPECT_EQ(FindObject<UTestProbe>(Package, *UnnamedName), nullptr);
    // The same lookup by full path, "/Temp/GarbageCollectionNames.Named" with no outer, has to
    // forget the object too.
    EXPECT_EQ(StaticFindObject(nullptr, *(Package->GetName() + TEXT(".Named"))), nullptr);
    EXPECT_EQ(FindObject<UTestProbe>(GetTransientPackage(), TEXT("Named")), Kept) << "the same name in another outer stays";

    UTestProbe* Again = NewObject<UTestProbe>(Package, UTestProbe::StaticClass(), Name);
    ASSERT_NE(Again, nullptr) << "the reclaimed object's name is free";
    EXPECT_EQ(FindObject<UTestProbe>(Package, TEXT("Named")), Again);
    UTestProbe* Unnamed2 = NewObject<UTestProbe>(Package, UTestProbe::StaticClass(), FName(*UnnamedName));
    EXPECT_EQ(FindObject<UTestProbe>(Package, *UnnamedName), Unnamed2);
    {
        // The capture lives only for this block, around the one creation that is meant to be
        // refused with a null result and an error line.
        FLogCapture Log;
        EXPECT_EQ(NewObject<UTestProbe>(Package, UTestProbe::StaticClass(), Name), nullptr) << "names stay unique in their outer";
        EXPECT_TRUE(Log.ContainsError("Named: an object of that name already exists"));
    }
    // The name the next unnamed object would get is taken first: it gets the one after.
    const int32 LastNumber = NewObject<UTestProbe>(Package)->GetFName().GetNumber();
    const FName Next(TEXT("TestProbe"), LastNumber + 1);
    ASSERT_NE(NewObject<UTestProbe>(Package, UTestProbe::StaticClass(), Next), nullptr);
    EXPECT_EQ(NewObject<UTestProbe>(Package)->GetFName(), FName(TEXT("TestProbe"), LastNumber + 2)) << "a made-up name skips the names taken";

    Kept->RemoveFromRoot();
    Package->RemoveFromRoot();
    // The five are Again, Unnamed2, the object that gave LastNumber, the one named Next and the
    // one after it. The refused creation adds none.
    EXPECT_EQ(CollectGarbage(), 7) << "the package and its five objects, and the transient one";
    EXPECT_EQ(FindPackage(TEXT("/Temp/GarbageCollectionNames")), nullptr);
    EXPECT_EQ(FindObject<UTestProbe>(GetTransientPackage(), TEXT("Named")), nullptr);
}

// A class object is made before its package and moved into it: it is found there only.
TEST_F(FGarbageCollectionTest, ClassObjectsAreFoundInTheirPackageOnly)
{
    UPackage* Package = FindPackage(TEXT("/Script/CoreUObjectTests"));
    EXPECT_EQ(FindObject<UClass>(Package, TEXT("TestProbe")), UTestProbe::StaticClass());
    // With no outer given, a bare name must not match an object inside a package. The class would
    // turn up here if the lookup still held it where it was before the move.
    EXPECT_EQ(FindObject<UClass>(nullptr, TEXT("TestProbe")), nullptr);
    EXPECT_EQ(FindObject<UClass>(FindPackage(TEXT("/Script/CoreUObject")), TEXT("TestProbe")), nullptr);
    EXPECT_EQ(FindObject<UPackage>(Package, TEXT("TestProbe")), nullptr) << "the class filter applies";
}

TEST_F(FGarbageCollectionTest, ClassesPackagesAndTheTransientPackageAreNeverReclaimed)
{
    // The test roots none of these three itself, so what keeps them alive has to be in place
    // before it starts.
    const FTracked Class(UTestProbe::StaticClass());
    const FTracked Package(FindPackage(TEXT("/Script/CoreUObjectTests")));
    const FTracked Transient(GetTransientPackage());
    // The returned count is ignored: what matters is only that these three are still there.
    CollectGarbage();
    EXPECT_TRUE(Class.IsAlive());
    EXPECT_TRUE(Package.IsAlive());
    EXPECT_TRUE(Transient.IsAlive());
}
}
