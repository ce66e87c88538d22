#pragma once

#include "CoreTypes.h"

// The vector kernels behind StringConv, one set per instruction set; StringConv picks
// one set at run time. Included by translation units built for AVX2, so it declares
// only plain functions and no inline code.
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
}
