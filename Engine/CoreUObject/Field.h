#pragma once

#include "Object.h"

// A reflected member of a struct that is itself an object (here: functions).
class UField : public UObject
{
    DECLARE_CLASS_BODY(UField, UObject)

public:
    explicit UField(const FObjectInitializer& ObjectInitializer);

    // The next member in the owner's chain.
    UField* Next = nullptr;
};
UClass* Z_Construct_UClass_UField();
