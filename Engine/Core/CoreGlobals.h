#pragma once

#include "CoreTypes.h"

// Characters of the project-name buffer, its terminator included.
inline constexpr int32 ProjectNameCapacity = 64;

// Defined, with their load-time values, by the program's primary game module; read by
// the engine's start-up.

// The project's name, zero-filled to its end; the engine may replace it at start-up.
extern TCHAR GInternalProjectName[ProjectNameCapacity];
// Folder of the engine the program was built against, relative to the executable's
// folder and ending in "/".
extern const TCHAR* GForeignEngineDir;
// False: this executable belongs to the project in GInternalProjectName.
extern bool GIsGameAgnosticExe;
