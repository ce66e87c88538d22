#pragma once

#include "StringConvKernels.h"

#include <cstdint>
#include <string>
#include <vector>

// The conversion rules, written plainly and independently of the engine's converter: units
// up to the first NUL (or all of them, a NUL being one byte); a high surrogate directly
// followed by a low one is one four-byte code point; any other surrogate, U+FFFE and U+FFFF
// give "?"; everything else per RFC 3629.
std::vector<uint8_t> ReferenceUtf8(const std::u16string& Units, bool bStopAtNul = true);

// One of the converter's kernel sets, to be called directly.
using FConverterKernelSet = StringConvKernels::FKernelSet;

// The kernel sets that this processor runs, baseline first.
std::vector<FConverterKernelSet> SupportedConverterKernelSets();
