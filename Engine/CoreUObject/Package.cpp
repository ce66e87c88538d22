/*
 * Defines the UPackage constructor, which only forwards to UObject, and expands the intrinsic
 * class and package macros.
 */
#include "Package.h"

#include "IntrinsicClass.h"

UPackage::UPackage(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

IMPLEMENT_INTRINSIC_CLASS(UPackage, Z_Construct_UClass_UObject, CLASS_None)

IMPLEMENT_INTRINSIC_PACKAGE(Z_Construct_UPackage__Script_CoreUObject, "/Script/CoreUObject")
