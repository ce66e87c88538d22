/*
 * Converts between UTF-16 and UTF-8. Counting and encoding go to the widest kernel set that the
 * processor and system support, chosen at first use and kept from then on, while decoding is a
 * scalar loop. Source lengths of zero or less return zero before a kernel is called. EncodeUtf8
 * takes no buffer size, so the caller must first get the length from one of the counting functions
 * and provide that much room.
 */
#include "StringConv.h"

#include "StringConvKernels.h"

#include <algorithm>
#include <cpuid.h>

namespace
{
using StringConvKernels::FKernelSet;

// Order matters: CountSupportedSets returns how many entries from the front can run, and
// ActiveKernels takes the last of those.
constexpr FKernelSet KernelSets[] = {
    {"SSE2", &StringConvKernels::CountSse2, &StringConvKernels::EncodeSse2},
    {"AVX2", &StringConvKernels::CountAvx2, &StringConvKernels::EncodeAvx2},
    {"AVX-512", &StringConvKernels::CountAvx512, &StringConvKernels::EncodeAvx512},
};

uint64 ReadXcr0()
{
    uint32 Low = 0;
    uint32 High = 0;
    __asm__("xgetbv" : "=a"(Low), "=d"(High) : "c"(0));
    return (static_cast<uint64>(High) << 32) | Low;
}

bool HasBits(uint32 Register, uint32 Bits)
{
    return (Register & Bits) == Bits;
}

// How many of KernelSets run here, from cpuid and from the register state that the system
// saves (xgetbv): AVX needs XMM and YMM state, AVX-512 also the opmask and ZMM state.
int32 CountSupportedSets()
{
    uint32 Eax = 0;
    uint32 Ebx = 0;
    uint32 Ecx = 0;
    uint32 Edx = 0;
    // The OSXSAVE bit must be tested before ReadXcr0 is called, because xgetbv faults where the
    // system has not enabled it.
    if (!__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) || !HasBits(Ecx, bit_OSXSAVE | bit_AVX))
    {
        return 1;
    }
    const uint64 Xcr0 = ReadXcr0();
    // Kept aside because the leaf 7 query overwrites Ecx, and the POPCNT bit is needed later.
    const uint32 Leaf1Ecx = Ecx;
    if ((Xcr0 & 0x6) != 0x6 || !__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx) || !HasBits(Ebx, bit_AVX2))
    {
        return 1;
    }
    const bool bAvx512 = (Xcr0 & 0xE6) == 0xE6 && HasBits(Ebx, bit_AVX512F | bit_AVX512BW | bit_AVX512VL | bit_BMI2)
        && HasBits(Ecx, bit_AVX512VBMI | bit_AVX512VBMI2) && HasBits(Leaf1Ecx, bit_POPCNT);
    return bAvx512 ? 3 : 2;
}
}

namespace StringConvKernels
{
FKernelSets SupportedKernelSets()
{
    static const int32 Num = CountSupportedSets();
    return {KernelSets, Num};
}
}

namespace
{
// Chosen once; SSE2 is always there on x86-64.
const FKernelSet& ActiveKernels()
{
    static const FKernelSet& Active = KernelSets[StringConvKernels::SupportedKernelSets().Num - 1];
    return Active;
}
}

namespace StringConv
{
int64 Utf8Length(const TCHAR* Source, int32 SourceLen)
{
    return SourceLen > 0 ? ActiveKernels().Count(Source, SourceLen, false).Utf8Len : 0;
}

FUtf8Count CountUtf8ToNul(const TCHAR* Source, int32 MaxSourceLen)
{
    if (MaxSourceLen <= 0)
    {
        return {};
    }
    const StringConvKernels::FCount Count = ActiveKernels().Count(Source, MaxSourceLen, true);
    return {Count.SourceLen, Count.Utf8Len};
}

int64 EncodeUtf8(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    return SourceLen > 0 ? ActiveKernels().Encode(Source, SourceLen, Dest) : 0;
}

TArray<TCHAR> DecodeUtf8(std::string_view Utf8)
{
    TArray<TCHAR> Result;
    // No more units than bytes; an input past MAX_int32 bytes reserves the most an array holds.
    Result.Reserve(static_cast<int32>(std::min<std::size_t>(Utf8.size(), MAX_int32)));
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Utf8.data());
    const std::size_t Size = Utf8.size();
    std::size_t Pos = 0;
    while (Pos < Size)
    {
        const uint32 Lead = Bytes[Pos];
        int32 Extra = 0;
        uint32 CodePoint = 0;
        uint32 Minimum = 0;
        if (Lead < 0x80) { CodePoint = Lead; }
        else if ((Lead & 0xE0) == 0xC0) { Extra = 1; CodePoint = Lead & 0x1F; Minimum = 0x80; }
        else if ((Lead & 0xF0) == 0xE0) { Extra = 2; CodePoint = Lead & 0x0F; Minimum = 0x800; }
        else if ((Lead & 0xF8) == 0xF0) { Extra = 3; CodePoint = Lead & 0x07; Minimum = 0x10000; }
        else { Extra = -1; }
        // Pos + Extra is the index of the last byte needed, so a sequence cut off by the end of
        // the input is ill-formed.
        bool bValid = Extra >= 0 && Pos + static_cast<std::size_t>(Extra) < Size;
        for (int32 Index = 1; bValid && Index <= Extra; ++Index)
        {
            const uint32 Next = Bytes[Pos + static_cast<std::size_t>(Index)];
            bValid = (Next & 0xC0) == 0x80;
            CodePoint = (CodePoint << 6) | (Next & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes
        // to 0, below its minimum of 0x80.
        if (bValid && (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)))
        {
            bValid = false;
        }
        if (!bValid)
        {
            // Only one byte is consumed, so a valid character after a broken sequence survives: E2
            // 82 41 gives U+FFFD, U+FFFD and A.
            Result.Add(static_cast<TCHAR>(0xFFFD));
            ++Pos;
            continue;
        }
        Pos += static_cast<std::size_t>(Extra) + 1;
        if (CodePoint >= 0x10000)
        {
            // For U+1F600 this leaves 0xF600; the upper bits, 0x3D, give 0xD83D and the low ten
            // bits, 0x200, give 0xDE00.
            CodePoint -= 0x10000;
            Result.Add(static_cast<TCHAR>(0xD800 + (CodePoint >> 10)));
            Result.Add(static_cast<TCHAR>(0xDC00 + (CodePoint & 0x3FF)));
        }
        else
        {
            Result.Add(static_cast<TCHAR>(CodePoint));
        }
    }
    return Result;
}
}
