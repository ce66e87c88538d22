#pragma once

#include "CoreTypes.h"

// The module's name: at once the registered module name, the target name and the
// project name that the program starts with.
inline constexpr const TCHAR* PlenvaroModuleName = TEXT("Plenvaro");
