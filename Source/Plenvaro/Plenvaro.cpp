#include "Plenvaro.h"

#include "CompiledInRegistration.h"
#include "CoreGlobals.h"
#include "DefaultGameModuleImpl.h"
#include "HttpMultipartFormData.h"
#include "HttpUploader.h"
#include "PlatformMisc.h"
#include "PlenvaroReflection.h"
#include "StaticallyLinkedModuleRegistrant.h"

#ifndef PLENVARO_FOREIGN_ENGINE_DIR
#error "The build supplies PLENVARO_FOREIGN_ENGINE_DIR: the engine folder relative to the executable's folder, ending in /"
#endif
// Expands the definition before TEXT pastes its prefix on.
#define PLENVARO_WIDE(Literal) TEXT(Literal)

// Data the engine reads at its start-up; constant-initialized, so it holds its values
// before any static start-up routine runs.
TCHAR GInternalProjectName[ProjectNameCapacity] = TEXT("Plenvaro");
const TCHAR* GForeignEngineDir = PLENVARO_WIDE(PLENVARO_FOREIGN_ENGINE_DIR);
bool GIsGameAgnosticExe = false;

// The static start-up routines 1 to 5 run in the order of their definitions in this file.
namespace
{
constexpr FClassRegisterCompiledInInfo HttpMultipartFormDataClassInfo[] = {
    {&Z_Construct_UClass_UHttpMultipartFormData, &UHttpMultipartFormData::StaticClass, TEXT("UHttpMultipartFormData"),
     &Z_Registration_Info_UClass_UHttpMultipartFormData, {}},
};
constexpr FClassRegisterCompiledInInfo HttpUploaderClassInfo[] = {
    {&Z_Construct_UClass_UHttpUploader, &UHttpUploader::StaticClass, TEXT("UHttpUploader"), &Z_Registration_Info_UClass_UHttpUploader, {}},
};

// Routines 1 and 2: each class is queued by a call of its own under "/Script/Plenvaro".
const FRegisterCompiledInInfo RegisterHttpMultipartFormData(PlenvaroPackageName, HttpMultipartFormDataClassInfo, 1, nullptr, 0, nullptr, 0);
const FRegisterCompiledInInfo RegisterHttpUploader(PlenvaroPackageName, HttpUploaderClassInfo, 1, nullptr, 0, nullptr, 0);

// Routine 3: the package registration, which the engine takes without acting on it.
const FRegisterCompiledInInfo RegisterPlenvaroPackage(&Z_Construct_UPackage__Script_Plenvaro, PlenvaroPackageName,
                                                      Z_Registration_Info_UPackage__Script_Plenvaro, FPackageReloadVersionInfo{});

// Routine 4: the engine's target name becomes the module's name.
struct FTargetNameRegistration
{
    FTargetNameRegistration()
    {
        FPlatformMisc::SetUBTTargetName(PlenvaroModuleName);
    }
};
FTargetNameRegistration TargetNameRegistration;

// Routine 5: the primary game module, made by the engine's default game-module implementation.
FStaticallyLinkedModuleRegistrant<FDefaultGameModuleImpl> ModuleRegistrant(FLazyName::FromLiteral(PlenvaroModuleName));
}
