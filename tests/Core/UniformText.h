#pragma once

#include "CoreTypes.h"

class FString;

// A text of Count copies of Unit, built by doubling copies, so that even texts of a
// billion units take well under a second.
FString UniformText(TCHAR Unit, int32 Count);
