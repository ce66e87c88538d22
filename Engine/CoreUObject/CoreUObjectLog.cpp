/*
 * Gives the two log categories declared in the header their single definition.
 */
#include "CoreUObjectLog.h"

DEFINE_LOG_CATEGORY(LogUObject)
DEFINE_LOG_CATEGORY(LogScript)
