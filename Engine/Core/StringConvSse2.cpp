/*
 * Instantiates the TUtf8Kernel template with SSE2 vector operations and exposes its counting and
 * encoding as two plain functions. The operations are stateless and treat a 128-bit register as
 * eight 16-bit lanes or, once Widen has split it, as four 32-bit lanes. Both entry points forward
 * their arguments unchanged.
 */
#include "StringConvKernels.h"

#include <emmintrin.h>

#include "StringConvKernel.inl"

namespace
{
// SSE2, the x86-64 baseline: eight code units per vector.
struct FSse2Ops
{
    using FVec = __m128i;
    static constexpr int32 Lanes = 8;
    // No byte shuffle before SSSE3.
    static constexpr bool bShufflesBytes = false;

    static FVec Zero() { return _mm_setzero_si128(); }
    static FVec Splat(int32 Value) { return _mm_set1_epi16(static_cast<short>(Value)); }
    // Reads all 16 bytes, so eight units must be readable at Units; no alignment is needed.
    static FVec Load(const TCHAR* Units) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Units)); }
    static FVec And(FVec A, FVec B) { return _mm_and_si128(A, B); }
    static FVec Or(FVec A, FVec B) { return _mm_or_si128(A, B); }
    // ~A & B.
    static FVec AndNot(FVec A, FVec B) { return _mm_andnot_si128(A, B); }
    static FVec Add(FVec A, FVec B) { return _mm_add_epi16(A, B); }
    // A matching lane becomes all ones, which is -1 when summed as a signed number.
    static FVec Equal(FVec A, FVec B) { return _mm_cmpeq_epi16(A, B); }
    // Whether A or B has a zero unit.
    static bool AnyZero(FVec A, FVec B) { return _mm_movemask_epi8(_mm_or_si128(Equal(A, Zero()), Equal(B, Zero()))) != 0; }
    // The mask clears only units up to 0x7F: 0x0041 gives 0 and passes, 0x0080 stays 0x0080 and
    // fails. NUL passes too.
    static bool IsAscii(FVec Units) { return _mm_movemask_epi8(Equal(And(Units, Splat(0xFF80)), Zero())) == 0xFFFF; }
    // Writes 16 bytes. The pack saturates signed lanes, so units above 0xFF are not preserved:
    // 0x0100 becomes 0xFF and 0x8000 becomes 0.
    static void StoreNarrowed(UTF8CHAR* Out, FVec First, FVec Second)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(First, Second));
    }
    // The eight units as two vectors of four 32-bit lanes, in order.
    static void Widen(FVec Units, FVec& OutFirst, FVec& OutSecond)
    {
        OutFirst = _mm_unpacklo_epi16(Units, Zero());
        OutSecond = _mm_unpackhi_epi16(Units, Zero());
    }
    static FVec Splat32(int32 Value) { return _mm_set1_epi32(Value); }
    static FVec Add32(FVec A, FVec B) { return _mm_add_epi32(A, B); }
    static FVec Sub32(FVec A, FVec B) { return _mm_sub_epi32(A, B); }
    static FVec Equal32(FVec A, FVec B) { return _mm_cmpeq_epi32(A, B); }
    // Signed comparison; units from Widen are zero-extended, so they still order correctly.
    static FVec Greater32(FVec A, FVec B) { return _mm_cmpgt_epi32(A, B); }
    template <int Count>
    static FVec ShiftLeft32(FVec A) { return _mm_slli_epi32(A, Count); }
    template <int Count>
    static FVec ShiftRight32(FVec A) { return _mm_srli_epi32(A, Count); }
    // Out must be 16-byte aligned, or the store faults.
    template <typename T>
    static void Store(T* Out, FVec A) { _mm_store_si128(reinterpret_cast<__m128i*>(Out), A); }
    // Sum of the signed 16-bit lanes.
    static int64 Sum(FVec Lanes16)
    {
        // Multiplying by 1 adds neighbouring lanes into 32 bits, so 0x7FFF + 0x7FFF does not wrap;
        // a lane of 0xFFFF counts as -1.
        alignas(16) int32 Pairs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(Pairs), _mm_madd_epi16(Lanes16, Splat(1)));
        return static_cast<int64>(Pairs[0]) + Pairs[1] + Pairs[2] + Pairs[3];
    }
};

using FKernel = TUtf8Kernel<FSse2Ops>;
}

namespace StringConvKernels
{
FCount CountSse2(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
{
    return FKernel::Count(Source, SourceLen, bStopAtNul);
}

int64 EncodeSse2(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    return FKernel::Encode(Source, SourceLen, Dest);
}
}
