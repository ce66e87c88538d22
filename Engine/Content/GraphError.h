#pragma once

#include "GraphToken.h"

// What is wrong with a content file, and where.
struct FGraphError
{
    FGraphLocation Location;
    FString Message;

    // "File:Line:Column: Message".
    FString Format(const FString& FileName) const;
};
