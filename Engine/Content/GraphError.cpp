/*
 * Joins a fault's escaped file name, line, column and message into one string.
 */
#include "GraphError.h"

#include "LogQuote.h"

FString FGraphError::Format(const FString& FileName) const
{
    return FString::Printf(TEXT("%s:%s:%s: %s"), EscapeForLog(FileName), FString::FromInt(Location.Line), FString::FromInt(Location.Column), Message);
}
