/*
 * Checks how compiled-in classes and packages become live objects, and how objects are then made,
 * named, found and refused. The suite setup processes the queued registrations first, and the
 * tests look up the results with FindClass, FindPackage and FindObject and compare them with fixed
 * expectations. Failure tests open an FLogCapture before the request, so that the logged error can
 * be checked together with the null result. All tests share one object system: objects made in the
 * transient package stay there until CollectGarbage runs, and notices add up, so tests clean up or
 * compare against an earlier count.
 */
#include "BlueprintFunctionLibrary.h"
#include "Class.h"
#include "CompiledInRegistration.h"
#include "Function.h"
#include "LogCapture.h"
#include "Package.h"
#include "TestProbe.h"
#include "UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// SetUpTestSuite runs once, before the first test of the suite, so the tests can rely on the
// registered classes being built. There is no TearDown here: a test that makes objects calls
// CollectGarbage itself.
class FObjectSystemTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ProcessNewlyLoadedUObjects(); }
};

// One expected class, looked up by package path and by its name without the prefix letter.
struct FEngineClassCase
{
    const TCHAR* Package;
    const TCHAR* Name;
    // Null means that the class must have no superclass, as for Object, the root of the hierarchy.
    const TCHAR* SuperName;
    EClassFlags Flags;
};

TEST_F(FObjectSystemTest, EngineClassesAreRegisteredTheCompiledInWay)
{
    // Flags common to the whole table. The test compares ClassFlags for equality, not for
    // containing a flag, so each row has to spell out everything else its class carries; one flag
    // more or less on a class fails its row.
    constexpr EClassFlags Made = CLASS_Intrinsic | CLASS_Native | CLASS_Constructed;
    const FEngineClassCase Cases[] = {
        {TEXT("/Script/CoreUObject"), TEXT("Object"), nullptr, Made | CLASS_Abstract | CLASS_NoExport | CLASS_MatchedSerializers},
        {TEXT("/Script/CoreUObject"), TEXT("Field"), TEXT("Object"), Made | CLASS_Abstract},
        {TEXT("/Script/CoreUObject"), TEXT("Struct"), TEXT("Field"), Made},
        {TEXT("/Script/CoreUObject"), TEXT("Class"), TEXT("Struct"), Made},
        {TEXT("/Script/CoreUObject"), TEXT("Function"), TEXT("Struct"), Made},
        {TEXT("/Script/CoreUObject"), TEXT("Package"), TEXT("Object"), Made},
        {TEXT("/Script/Engine"), TEXT("BlueprintFunctionLibrary"), TEXT("Object"), Made | CLASS_Abstract | CLASS_MatchedSerializers | CLASS_RequiredAPI},
    };
    for (const FEngineClassCase& Case : Cases)
    {
        // The trace puts the class name into failure messages, since the checks below have the
        // same line for each row.
        SCOPED_TRACE(FString(Case.Name).ToUtf8());
        UClass* Class = FindClass(Case.Package, Case.Name);
        // ASSERT leaves the whole test, not just this round of the loop, because the lines below
        // dereference the pointer.
        ASSERT_NE(Class, nullptr);
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        EXPECT_EQ(Class->GetOuter(), FindPackage(Case.Package));
        EXPECT_EQ(Class->ClassFlags, Case.Flags);
        EXPECT_EQ(Class->ClassWithin, UObject::StaticClass());
        EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
        // A rooted class survives the CollectGarbage calls that other tests make.
        EXPECT_TRUE(Class->IsRooted());
        if (Case.SuperName)
        {
            ASSERT_NE(Class->GetSuperClass(), nullptr);
            EXPECT_EQ(Class->GetSuperClass()->GetName(), FString(Case.SuperName));
        }
        else
        {
            EXPECT_EQ(Class->GetSuperClass(), nullptr);
        }
    }
    // The typed accessor and the lookup by name must lead to one object, not to two classes of
    // equal name.
    EXPECT_EQ(UBlueprintFunctionLibrary::StaticClass(), FindClass(TEXT("/Script/Engine"), TEXT("BlueprintFunctionLibrary")));
}

TEST_F(FObjectSystemTest, EnginePackagesAreCompletedWithTheCompiledInFlag)
{
    for (const TCHAR* Name : {TEXT("/Script/CoreUObject"), TEXT("/Script/Engine"), TEXT("/Script/CoreUObjectTests")})
    {
        UPackage* Package = FindPackage(Name);
        ASSERT_NE(Package, nullptr) << FString(Name).ToUtf8();
        EXPECT_EQ(Package->GetOuter(), nullptr);
        EXPECT_EQ(Package->GetPackageFlags(), PKG_CompiledIn);
        EXPECT_EQ(Package->GetClass(), UPackage::StaticClass());
        EXPECT_EQ(Package->GetNumCompletions(), 1) << "completed once, however many classes depend on it";
    }
}

// Class accessor and construction of records that must never be queued.
bool GSkippedRecordRegistered = false;
// Serves as both function pointers of the record below, so a call through either one leaves its
// mark in the flag. It returns null because no class should ever be asked for.
UClass* NoteSkippedRecordRegistered()
{
    GSkippedRecordRegistered = true;
    return nullptr;
}

TEST_F(FObjectSystemTest, ClassRecordsWithoutANameAfterThePrefixLetterAreSkippedWithAnError)
{
    FClassRegistrationInfo Record;
    // Three ways to have no name after the prefix letter: no string at all, an empty one, and the
    // prefix letter alone.
    const TCHAR* const Names[] = {nullptr, TEXT(""), TEXT("U")};
    for (const TCHAR* Name : Names)
    {
        // The null name is replaced before an FString is made from it.
        SCOPED_TRACE(Name ? FString(Name).ToUtf8() : "no name");
        const FClassRegisterCompiledInInfo Info[] = {{&NoteSkippedRecordRegistered, &NoteSkippedRecordRegistered, Name, &Record, {}}};
        // Notices from earlier registrations are still in the list, so the test compares counts
        // instead of expecting an empty list.
        const int32 NoticesBefore = GetCompiledInObjectNotices().Num();
        FLogCapture Log;
        RegisterCompiledInInfo(TEXT("/Script/CoreUObjectTests"), Info, 1, nullptr, 0, nullptr, 0);
        // Processing would call the functions of a queued record, so the flag still being false
        // afterwards shows that the record never got into the queue.
        ProcessNewlyLoadedUObjects();
        // Comparing the whole list also rules out a second error, either from the registration or
        // from the processing after it.
        EXPECT_EQ(Log.GetErrors(), std::vector<std::string>{"LogUObject: Error: Compiled-in class record 0 of package /Script/CoreUObjectTests skipped: "
                                                            "its declared name has no name after the prefix letter"});
        EXPECT_EQ(GetCompiledInObjectNotices().Num(), NoticesBefore) << "no notice for the package loader";
        EXPECT_FALSE(GSkippedRecordRegistered) << "nothing queued";
    }
}

TEST_F(FObjectSystemTest, ThePackageLoaderIsToldOfEachClassAndItsDefaultObject)
{
    // A local copy, which the lambda below captures by reference and searches for each question.
    const TArray<FCompiledInObjectNotice> Notices = GetCompiledInObjectNotices();
    auto Has = [&Notices](const TCHAR* Package, const TCHAR* Object) {
        for (const FCompiledInObjectNotice& Notice : Notices)
        {
            // Both names must match within the same notice; a package from one notice and an
            // object from another do not count.
            if (Notice.PackageName == Package && Notice.ObjectName == Object)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(Has(TEXT("/Script/CoreUObject"), TEXT("Object")));
    EXPECT_TRUE(Has(TEXT("/Script/CoreUObject"), TEXT("Default__Object")));
    EXPECT_TRUE(Has(TEXT("/Script/Engine"), TEXT("BlueprintFunctionLibrary")));
    EXPECT_TRUE(Has(TEXT("/Script/CoreUObjectTests"), TEXT("Default__TestProbe")));
}

TEST_F(FObjectSystemTest, NewObjectMakesAnObjectOfTheClassInItsOuter)
{
    // With just an outer given, the class comes from the template argument and the name is
    // generated.
    UTestProbe* Probe = NewObject<UTestProbe>(GetTransientPackage());
    ASSERT_NE(Probe, nullptr);
    EXPECT_EQ(Probe->GetClass(), UTestProbe::StaticClass());
    EXPECT_EQ(Probe->GetOuter(), GetTransientPackage());
    EXPECT_TRUE(Probe->IsA<UObject>());
    EXPECT_FALSE(Probe->IsA<UPackage>());
    EXPECT_FALSE(Probe->IsRooted());

    UTestProbe* Second = NewObject<UTestProbe>(GetTransientPackage());
    EXPECT_NE(Probe->GetFName(), Second->GetFName()) << "objects made without a name get unique ones";
    // The plain name leaves out the number that tells generated names apart, so what remains is
    // the class name.
    EXPECT_EQ(Probe->GetFName().GetPlainNameString(), FString(TEXT("TestProbe")));

    // The outer is the first probe, not the package, which makes a path of three parts for the
    // lookups below.
    UTestProbe* Named = NewObject<UTestProbe>(Probe, UTestProbe::StaticClass(), FName(TEXT("Inner")), RF_Transient);
    ASSERT_NE(Named, nullptr);
    EXPECT_EQ(Named->GetFlags(), RF_Transient);
    EXPECT_EQ(FindObject<UTestProbe>(Probe, TEXT("Inner")), Named);
    // Without an outer the search starts from the full path: package, then the generated name of
    // the probe, then Inner, joined by dots.
    EXPECT_EQ(StaticFindObject(nullptr, *(GetTransientPackage()->GetName() + TEXT(".") + Probe->GetName() + TEXT(".Inner"))), Named);
    CollectGarbage();
}

TEST_F(FObjectSystemTest, FindsObjectsByPackageAndName)
{
    EXPECT_EQ(FindObject<UClass>(TEXT("/Script/CoreUObject.Package")), UPackage::StaticClass());
    EXPECT_EQ(FindObject<UPackage>(TEXT("/Script/Engine")), FindPackage(TEXT("/Script/Engine")));
    // The path names a class, so asking for it as a UPackage gives null although the object
    // exists.
    EXPECT_EQ(FindObject<UPackage>(TEXT("/Script/CoreUObject.Package")), nullptr) << "the class filter applies";
    EXPECT_EQ(UTestProbe::StaticClass()->GetPathName(), FString(TEXT("/Script/CoreUObjectTests.TestProbe")));
}

TEST_F(FObjectSystemTest, RefusedRequestsFailWithAnErrorNamingTheCause)
{
    struct FCase
    {
        const char* Label;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. Their casts to UObject bring the different result types together.
        UObject* (*Attempt)();
        const char* Error;
    };
    const FCase Cases[] = {
        {"abstract class", [] { return static_cast<UObject*>(NewObject<UObject>(GetTransientPackage(), UTestAbstractProbe::StaticClass())); },
         "abstract class TestAbstractProbe"},
        {"class not derived from the requested one",
         [] { return static_cast<UObject*>(NewObject<UTestProbe>(GetTransientPackage(), UPackage::StaticClass())); }, "of class Package as a TestProbe"},
        {"no class", [] { return static_cast<UObject*>(NewObject<UObject>(GetTransientPackage(), nullptr)); }, "without a class"},
        {"unknown class", [] { return static_cast<UObject*>(FindClass(TEXT("/Script/CoreUObject"), TEXT("Nope"))); }, "/Script/CoreUObject.Nope not found"},
        {"unknown package", [] { return static_cast<UObject*>(FindClass(TEXT("/Script/Nowhere"), TEXT("Object"))); }, "/Script/Nowhere.Object not found"},
        {"unknown function", [] { return static_cast<UObject*>(FindFunction(UObject::StaticClass(), TEXT("Nope"))); }, "Function Nope not found"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FLogCapture Log;
        EXPECT_EQ(Case.Attempt(), nullptr);
        // The first error is read only if there is one, so a missing error shows up as a test
        // failure instead of an access past the end.
        EXPECT_TRUE(Log.ContainsError(Case.Error)) << (Log.GetErrors().empty() ? "no error" : Log.GetErrors()[0]);
    }

    FLogCapture Log;
    // Nothing is collected between the two requests, so the first Twin still holds its name in the
    // transient package when the second one asks for it.
    UTestProbe* First = NewObject<UTestProbe>(GetTransientPackage(), UTestProbe::StaticClass(), FName(TEXT("Twin")));
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(NewObject<UTestProbe>(GetTransientPackage(), UTestProbe::StaticClass(), FName(TEXT("Twin"))), nullptr);
    EXPECT_TRUE(Log.ContainsError("Twin: an object of that name already exists"));
    CollectGarbage();
}

TEST_F(FObjectSystemTest, AccessorsAndConstructionsReturnTheSameObjectEveryTime)
{
    EXPECT_EQ(UTestProbe::StaticClass(), UTestProbe::StaticClass());
    EXPECT_EQ(Z_Construct_UClass_UTestProbe(), UTestProbe::StaticClass());
    EXPECT_EQ(Z_Construct_UClass_UTestProbe(), Z_Construct_UClass_UTestProbe());
    EXPECT_EQ(Z_Construct_UClass_UObject(), UObject::StaticClass());
    // Another processing run with these classes already built must leave them in place: the lookup
    // afterwards still gives the object that the accessor returns.
    ProcessNewlyLoadedUObjects();
    EXPECT_EQ(FindClass(TEXT("/Script/CoreUObjectTests"), TEXT("TestProbe")), UTestProbe::StaticClass());
}
}
