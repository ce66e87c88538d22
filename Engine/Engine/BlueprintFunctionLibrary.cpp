/*
 * Registers the function library base class in "/Script/Engine" with UObject as its super;
 * CLASS_Abstract makes StaticConstructObject_Internal refuse to make an object of this class
 * itself.
 */
#include "BlueprintFunctionLibrary.h"

#include "EnginePackage.h"
#include "IntrinsicClass.h"

UBlueprintFunctionLibrary::UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UBlueprintFunctionLibrary::~UBlueprintFunctionLibrary() = default;

IMPLEMENT_INTRINSIC_CLASS_IN_PACKAGE(UBlueprintFunctionLibrary, INTRINSIC_SUPER(Z_Construct_UClass_UObject),
                                     CLASS_Abstract | CLASS_MatchedSerializers | CLASS_RequiredAPI, TEXT("/Script/Engine"),
                                     Z_Construct_UPackage__Script_Engine)
