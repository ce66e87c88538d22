/*
 * Defines the LogHttp category that HttpLog.h declares.
 */
#include "HttpLog.h"

DEFINE_LOG_CATEGORY(LogHttp)
