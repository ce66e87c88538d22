/*
 * Holds the one definition of the log category that the header declares.
 */
#include "PlenvaroLog.h"

DEFINE_LOG_CATEGORY(LogPlenvaro)
