#pragma once

#include "Logging.h"

// The engine's start-up and shut-down.
DECLARE_LOG_CATEGORY_EXTERN(LogInit)
