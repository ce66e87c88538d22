#include "BlueprintFunctionLibrary.h"

UBlueprintFunctionLibrary::UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UBlueprintFunctionLibrary::~UBlueprintFunctionLibrary() = default;
