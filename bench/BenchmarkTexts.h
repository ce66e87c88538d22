#pragma once

#include "UnrealString.h"

// Texts of Units code units, made once per run from a fixed seed.
namespace BenchmarkTexts
{
// CSV rows of ASCII letters, digits, commas and line breaks.
const FString& AsciiCsv(int32 Units);
// Picked per character: 70% ASCII, 20% two-byte, 8% CJK and 2% emoji (surrogate pairs).
const FString& Mixed(int32 Units);
// Stretches of 16 to 512 units of one script each: ASCII, Cyrillic, Greek, CJK or emoji.
const FString& ScriptRuns(int32 Units);
}
