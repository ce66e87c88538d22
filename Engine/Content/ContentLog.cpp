/*
 * Holds the one definition behind the header's declaration of LogContent.
 */
#include "ContentLog.h"

DEFINE_LOG_CATEGORY(LogContent)
