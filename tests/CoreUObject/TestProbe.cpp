#include "TestProbe.h"

#include "GarbageCollection.h"
#include "IntrinsicClass.h"

int32 UTestProbe::Destructions = 0;

UTestProbe::UTestProbe(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UTestProbe::~UTestProbe()
{
    ++Destructions;
}

void UTestProbe::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    Collector.AddReferencedObject(static_cast<UTestProbe*>(InThis)->Referenced);
}

UTestAbstractProbe::UTestAbstractProbe(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

IMPLEMENT_INTRINSIC_PACKAGE(Z_Construct_UPackage__Script_CoreUObjectTests, "/Script/CoreUObjectTests")
IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(UTestProbe, INTRINSIC_SUPER(Z_Construct_UClass_UObject), CLASS_None, TEXT("/Script/CoreUObjectTests"),
                                     Z_Construct_UPackage__Script_CoreUObjectTests)
IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(UTestAbstractProbe, INTRINSIC_SUPER(Z_Construct_UClass_UObject), CLASS_Abstract, TEXT("/Script/CoreUObjectTests"),
                                     Z_Construct_UPackage__Script_CoreUObjectTests)
