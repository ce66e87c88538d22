#pragma once

#include "CoreTypes.h"

// The vector kernels behind StringConv, one set per instruction set; StringConv picks
// the best set that the processor runs. Included by translation units built for AVX2 and
// AVX-512, so it declares only plain functions and types and no inline code.
namespace StringConvKernels
{
struct FCount
{
    int32 SourceLen;
    int64 Utf8Len;
};

FCount CountSse2(const TCHAR* Source, int32 SourceLen, bool bStopAtNul);
int64 EncodeSse2(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest);

FCount CountAvx2(const TCHAR* Source, int32 SourceLen, bool bStopAtNul);
int64 EncodeAvx2(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest);

// AVX-512 F, BW, VL, VBMI and VBMI2.
FCount CountAvx512(const TCHAR* Source, int32 SourceLen, bool bStopAtNul);
int64 EncodeAvx512(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest);

struct FKernelSet
{
    const char* Name;
    FCount (*Count)(const TCHAR* Source, int32 SourceLen, bool bStopAtNul);
    int64 (*Encode)(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest);
};

struct FKernelSets
{
    const FKernelSet* Sets;
    int32 Num;
};

// The sets that this processor and its system run, baseline first; StringConv uses the last.
FKernelSets SupportedKernelSets();
}
