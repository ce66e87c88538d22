#pragma once

#include "Logging.h"

// The module's warnings: only refusals of data too large for a byte array.
DECLARE_LOG_CATEGORY_EXTERN(LogPlenvaro)
