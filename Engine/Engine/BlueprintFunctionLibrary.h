#pragma once

#include "Object.h"

// Base of classes that only carry static functions for scripts.
class UBlueprintFunctionLibrary : public UObject
{
    DECLARE_CLASS_BODY(UBlueprintFunctionLibrary, UObject)

public:
    explicit UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer);
    ~UBlueprintFunctionLibrary() override;
};

// The class construction, the first dependency of every function library class.
UClass* Z_Construct_UClass_UBlueprintFunctionLibrary();
