#pragma once

#include "UnrealString.h"

// One header line of a request or response.
struct FHttpHeader
{
    FString Name;
    FString Value;
};
