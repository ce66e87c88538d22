#pragma once

#include "UnrealString.h"

// Texts of Units code units, made once per run from a fixed seed.
namespace BenchmarkTexts
{
// CSV rows of ASCII letters, digits, commas and line breaks.
const FString& AsciiCsv(int32 Units);
// About 70% ASCII, 20% two-byte, 8% three-byte characters and 2% surrogate pairs, at random.
const FString& Mixed(int32 Units);
}
