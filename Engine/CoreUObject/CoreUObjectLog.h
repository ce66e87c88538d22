#pragma once

#include "Logging.h"

// The object system's errors (objects, classes, registration, parameter blocks).
DECLARE_LOG_CATEGORY_EXTERN(LogUObject)
// The script virtual machine's errors.
DECLARE_LOG_CATEGORY_EXTERN(LogScript)
