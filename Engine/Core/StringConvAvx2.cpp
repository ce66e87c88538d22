// Built with AVX2 enabled and called only where the processor has it. Includes no header
// with inline code, so no AVX2 instruction reaches a function shared with other units.
#include "StringConvKernels.h"

#include <immintrin.h>

#include "StringConvKernel.inl"

namespace
{
// For each set of two-byte units among eight (bit i: unit i), the shuffle that packs their
// 16-bit lanes, each holding a unit's one or two bytes, and the bytes that gives.
struct FPackTable
{
    alignas(16) uint8 Control[256][16];
    uint8 Length[256];
};

constexpr FPackTable MakePackTable()
{
    FPackTable Table{};
    for (int32 TwoByteUnits = 0; TwoByteUnits < 256; ++TwoByteUnits)
    {
        int32 Length = 0;
        for (int32 Unit = 0; Unit < 8; ++Unit)
        {
            Table.Control[TwoByteUnits][Length++] = static_cast<uint8>(2 * Unit);
            if ((TwoByteUnits >> Unit) & 1)
            {
                Table.Control[TwoByteUnits][Length++] = static_cast<uint8>(2 * Unit + 1);
            }
        }
        Table.Length[TwoByteUnits] = static_cast<uint8>(Length);
        // A control byte with its top bit set makes a zero byte.
        while (Length < 16)
        {
            Table.Control[TwoByteUnits][Length++] = 0x80;
        }
    }
    return Table;
}

constexpr FPackTable PackTable = MakePackTable();

// AVX2: sixteen code units per vector.
struct FAvx2Ops
{
    using FVec = __m256i;
    static constexpr int32 Lanes = 16;
    static constexpr bool bShufflesBytes = true;

    static FVec Zero() { return _mm256_setzero_si256(); }
    static FVec Splat(int32 Value) { return _mm256_set1_epi16(static_cast<short>(Value)); }
    static FVec Load(const TCHAR* Units) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Units)); }
    static FVec And(FVec A, FVec B) { return _mm256_and_si256(A, B); }
    static FVec Or(FVec A, FVec B) { return _mm256_or_si256(A, B); }
    // ~A & B.
    static FVec AndNot(FVec A, FVec B) { return _mm256_andnot_si256(A, B); }
    static FVec Add(FVec A, FVec B) { return _mm256_add_epi16(A, B); }
    static FVec Equal(FVec A, FVec B) { return _mm256_cmpeq_epi16(A, B); }
    // Whether A or B has a zero unit.
    static bool AnyZero(FVec A, FVec B) { return _mm256_movemask_epi8(Equal(_mm256_min_epu16(A, B), Zero())) != 0; }
    static bool IsAscii(FVec Units) { return _mm256_testz_si256(Units, Splat(0xFF80)) != 0; }
    // Packing works within 128-bit halves; the permute puts the four quarters back in order.
    static void StoreNarrowed(UTF8CHAR* Out, FVec First, FVec Second)
    {
        const FVec Packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(First, Second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), Packed);
    }
    static bool IsBelow800(FVec Units) { return _mm256_testz_si256(Units, Splat(0xF800)) != 0; }
    // Sixteen units below U+0800, each made its one or two bytes (RFC 3629) in its 16-bit
    // lane, packed eight units at a time by a shuffle from the table. Stores 16 bytes for
    // each eight units.
    static UTF8CHAR* StoreOneOrTwoBytes(UTF8CHAR* Out, FVec Units)
    {
        const FVec Ascii = Equal(And(Units, Splat(0xFF80)), Zero());
        // 110xxxxx 10xxxxxx.
        const FVec Two = Or(Or(_mm256_srli_epi16(Units, 6), Splat(0xC0)), _mm256_slli_epi16(Or(And(Units, Splat(0x3F)), Splat(0x80)), 8));
        const FVec Bytes = _mm256_blendv_epi8(Two, Units, Ascii);
        // One bit per unit: the first eight in bits 0-7, the others in bits 16-23.
        const uint32 TwoByteUnits = ~static_cast<uint32>(_mm256_movemask_epi8(_mm256_packs_epi16(Ascii, Zero())));
        const uint32 FirstUnits = TwoByteUnits & 0xFF;
        const uint32 SecondUnits = (TwoByteUnits >> 16) & 0xFF;
        const FVec Control = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(PackTable.Control[FirstUnits]))),
            _mm_load_si128(reinterpret_cast<const __m128i*>(PackTable.Control[SecondUnits])), 1);
        const FVec Packed = _mm256_shuffle_epi8(Bytes, Control);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm256_castsi256_si128(Packed));
        Out += PackTable.Length[FirstUnits];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm256_extracti128_si256(Packed, 1));
        return Out + PackTable.Length[SecondUnits];
    }
    // The sixteen units as two vectors of eight 32-bit lanes, in order.
    static void Widen(FVec Units, FVec& OutFirst, FVec& OutSecond)
    {
        OutFirst = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(Units));
        OutSecond = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(Units, 1));
    }
    static FVec Splat32(int32 Value) { return _mm256_set1_epi32(Value); }
    static FVec Add32(FVec A, FVec B) { return _mm256_add_epi32(A, B); }
    static FVec Sub32(FVec A, FVec B) { return _mm256_sub_epi32(A, B); }
    static FVec Equal32(FVec A, FVec B) { return _mm256_cmpeq_epi32(A, B); }
    static FVec Greater32(FVec A, FVec B) { return _mm256_cmpgt_epi32(A, B); }
    template <int Count>
    static FVec ShiftLeft32(FVec A) { return _mm256_slli_epi32(A, Count); }
    template <int Count>
    static FVec ShiftRight32(FVec A) { return _mm256_srli_epi32(A, Count); }
    template <typename T>
    static void Store(T* Out, FVec A) { _mm256_store_si256(reinterpret_cast<__m256i*>(Out), A); }
    // Sum of the signed 16-bit lanes.
    static int64 Sum(FVec Lanes16)
    {
        alignas(32) int32 Pairs[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(Pairs), _mm256_madd_epi16(Lanes16, Splat(1)));
        int64 Total = 0;
        for (const int32 Pair : Pairs)
        {
            Total += Pair;
        }
        return Total;
    }
};

using FKernel = TUtf8Kernel<FAvx2Ops>;
}

namespace StringConvKernels
{
FCount CountAvx2(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
{
    return FKernel::Count(Source, SourceLen, bStopAtNul);
}

int64 EncodeAvx2(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    return FKernel::Encode(Source, SourceLen, Dest);
}
}
