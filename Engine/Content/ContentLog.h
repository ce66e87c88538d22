#pragma once

#include "Logging.h"

// Loading and running cooked content.
DECLARE_LOG_CATEGORY_EXTERN(LogContent)
