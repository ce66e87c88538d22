/*
 * Builds the module's package object on the first request and keeps it in its registration record,
 * from which later calls return the same pointer.
 */
#include "PlenvaroReflection.h"

#include "Package.h"
#include "ReflectionCodeGen.h"

using namespace UECodeGen_Private;

namespace PlenvaroReflection
{
// The checksums come from the build, computed over the module's reflected declarations.
constexpr FPackageParams PlenvaroPackageParams{"/Script/Plenvaro", nullptr, 0, PKG_CompiledIn, PLENVARO_BODY_CHECKSUM, PLENVARO_DECLARATIONS_CHECKSUM};
}

FPackageRegistrationInfo Z_Registration_Info_UPackage__Script_Plenvaro;

UPackage* Z_Construct_UPackage__Script_Plenvaro()
{
    // The slot goes in by reference, so the engine's call fills the record itself.
    return PlenvaroReflection::ConstructOnce(Z_Registration_Info_UPackage__Script_Plenvaro.OuterSingleton, PlenvaroReflection::PlenvaroPackageParams,
                                             &ConstructUPackage);
}
