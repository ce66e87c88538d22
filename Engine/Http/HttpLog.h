/*
 * Declares the LogHttp category for the sources that log to it.
 */
#pragma once

#include "Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogHttp)
