#pragma once

#include "Object.h"

// Base of classes that only carry static functions for scripts.
class UBlueprintFunctionLibrary : public UObject
{
public:
    explicit UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer);
    ~UBlueprintFunctionLibrary() override;
};
