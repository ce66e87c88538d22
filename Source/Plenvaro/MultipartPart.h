#pragma once

#include "Array.h"
#include "UnrealString.h"

// One file part of a form: its rendered header lines and its own copy of the bytes.
// Members are destroyed in reverse order, so Content is released before Header.
struct FMultipartPart
{
    FString Header;
    TArray<uint8> Content;
};
