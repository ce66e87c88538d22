/*
 * Passes construction on to UObject and generates the class data of an abstract class.
 */
#include "Field.h"

#include "IntrinsicClass.h"

UField::UField(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

IMPLEMENT_INTRINSIC_CLASS(UField, Z_Construct_UClass_UObject, CLASS_Abstract)
