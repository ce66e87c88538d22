#pragma once

#include "Array.h"
#include "TestFormFactory.h"
#include "UnrealString.h"

#include <string>

// Byte arrays as strings, for comparing bodies.
std::string ToBytes(const TArray<uint8>& Bytes);
TArray<uint8> ToArray(const std::string& Bytes);
// The UTF-8 of a text made only of ASCII, written out without the converter under test.
std::string AsciiOf(const FString& Text);
