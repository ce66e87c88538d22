#include "Package.h"
#include "PlenvaroReflection.h"
#include "ReflectionCodeGen.h"

using namespace UECodeGen_Private;

namespace PlenvaroReflection
{
// No build tool computes checksums here; the engine does not read them.
constexpr FPackageParams PlenvaroPackageParams{"/Script/Plenvaro", nullptr, 0, PKG_CompiledIn, 0x00000000u, 0x00000000u};
}

FPackageRegistrationInfo Z_Registration_Info_UPackage__Script_Plenvaro;

UPackage* Z_Construct_UPackage__Script_Plenvaro()
{
    if (!Z_Registration_Info_UPackage__Script_Plenvaro.OuterSingleton)
    {
        ConstructUPackage(Z_Registration_Info_UPackage__Script_Plenvaro.OuterSingleton, PlenvaroReflection::PlenvaroPackageParams);
    }
    return Z_Registration_Info_UPackage__Script_Plenvaro.OuterSingleton;
}
