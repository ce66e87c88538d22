/*
 * Defines the construction function of the "/Script/Engine" package through the intrinsic package
 * macro.
 */
#include "EnginePackage.h"

#include "IntrinsicClass.h"
#include "Package.h"

IMPLEMENT_INTRINSIC_PACKAGE(Z_Construct_UPackage__Script_Engine, "/Script/Engine")
