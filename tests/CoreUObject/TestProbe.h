#pragma once

#include "Object.h"

// An engine object for the tests: counts its destructions and reports one reference.
class UTestProbe : public UObject
{
    DECLARE_CLASS_BODY(UTestProbe, UObject)

public:
    explicit UTestProbe(const FObjectInitializer& ObjectInitializer);
    ~UTestProbe() override;

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    UObject* Referenced = nullptr;
    static int32 Destructions;
};

// An abstract class, which the factory must refuse.
class UTestAbstractProbe : public UObject
{
    DECLARE_CLASS_BODY(UTestAbstractProbe, UObject)

public:
    explicit UTestAbstractProbe(const FObjectInitializer& ObjectInitializer);
};

UClass* Z_Construct_UClass_UTestProbe();
