// Built with AVX-512 (F, BW, VL, VBMI, VBMI2), BMI2 and POPCNT enabled and called only where
// the processor and the system have them. Includes no header with inline code, so none of
// these instructions reaches a function shared with other units.
#include "StringConvKernels.h"

// GCC 12 takes the undefined pass-through vectors inside its own AVX-512 intrinsics for
// uninitialized values (fixed in GCC 13).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a step's bytes are stored lowest first");

namespace
{
// A block is one vector of 32 code units; a lane mask has one bit per unit, lowest first.
constexpr int32 Lanes = 32;

__m512i Splat16(int32 Value)
{
    return _mm512_set1_epi16(static_cast<short>(Value));
}

uint32 LowLanes(int32 Count)
{
    return Count >= Lanes ? ~0u : (1u << Count) - 1;
}

// The units at Units, only those in Valid; the other lanes are zero and nothing past them is read.
__m512i LoadUnits(const TCHAR* Units, uint32 Valid)
{
    return _mm512_maskz_loadu_epi16(Valid, Units);
}

bool IsHigh(uint32 Unit) { return (Unit & 0xFC00) == 0xD800; }
bool IsLow(uint32 Unit) { return (Unit & 0xFC00) == 0xDC00; }

int32 PopCount(uint64 Mask)
{
    return static_cast<int32>(_mm_popcnt_u64(Mask));
}

struct FClasses
{
    // U+0080 and up: two bytes or more.
    uint32 From80;
    // U+0800 and up: three bytes, unless surrogate or U+FFFE/U+FFFF.
    uint32 From800;
    // U+D800 and up: surrogates, U+FFFE and U+FFFF lie there.
    uint32 FromD800;
};

FClasses Classify(__m512i Units, uint32 Valid)
{
    return {_mm512_mask_cmpgt_epu16_mask(Valid, Units, Splat16(0x7F)), _mm512_mask_cmpgt_epu16_mask(Valid, Units, Splat16(0x7FF)),
        _mm512_mask_cmpgt_epu16_mask(Valid, Units, Splat16(0xD7FF))};
}

struct FSurrogates
{
    // High surrogates directly followed by a low one: they give the pair's four bytes.
    uint32 PairHigh;
    // The low surrogates of those pairs: they give nothing.
    uint32 PairLow;
    // Unpaired surrogates, U+FFFE and U+FFFF: "?" each.
    uint32 Replaced;
};

// bPrevHigh: the unit before the block is a high surrogate; bNextLow: the unit after the
// block's last lane is a low one. A high surrogate pairs exactly when a low one follows it.
FSurrogates FindSurrogates(__m512i Units, uint32 Valid, bool bPrevHigh, bool bNextLow)
{
    const __m512i Tag = _mm512_and_si512(Units, Splat16(0xFC00));
    const uint32 High = _mm512_mask_cmpeq_epi16_mask(Valid, Tag, Splat16(0xD800));
    const uint32 Low = _mm512_mask_cmpeq_epi16_mask(Valid, Tag, Splat16(0xDC00));
    const uint32 NonCharacter = _mm512_mask_cmpgt_epu16_mask(Valid, Units, Splat16(0xFFFD));
    const uint32 PairHigh = High & ((Low >> 1) | (static_cast<uint32>(bNextLow) << 31));
    const uint32 PairLow = Low & ((High << 1) | static_cast<uint32>(bPrevHigh));
    return {PairHigh, PairLow, ((High | Low) & ~(PairHigh | PairLow)) | NonCharacter};
}

// Bytes beyond one per unit that the block's valid units give. Next is the unit after the
// block's last lane, 0 when there is none.
int64 ExtraBytes(__m512i Units, uint32 Valid, uint32 Next)
{
    const FClasses Classes = Classify(Units, Valid);
    int64 Extra = PopCount(Classes.From80) + PopCount(Classes.From800);
    if (Classes.FromD800 != 0)
    {
        // Counted as three bytes so far: a pair's low half and what becomes "?" give one.
        const FSurrogates Surrogates = FindSurrogates(Units, Valid, false, IsLow(Next));
        Extra -= 2 * PopCount(Surrogates.Replaced | Surrogates.PairLow);
    }
    return Extra;
}

StringConvKernels::FCount Count(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
{
    int64 Extra = 0;
    int32 Index = 0;
    // Two blocks at a time with one test for "all ASCII, no NUL"; a NUL ends this loop and
    // is found by the block loop below.
    while (SourceLen - Index >= 2 * Lanes)
    {
        const __m512i First = LoadUnits(Source + Index, ~0u);
        const __m512i Second = LoadUnits(Source + Index + Lanes, ~0u);
        if (bStopAtNul)
        {
            const __m512i Smaller = _mm512_min_epu16(First, Second);
            if (_mm512_testn_epi16_mask(Smaller, Smaller) != 0)
            {
                break;
            }
        }
        if (_mm512_test_epi16_mask(_mm512_or_si512(First, Second), Splat16(0xFF80)) != 0)
        {
            const uint32 AfterSecond = SourceLen - Index > 2 * Lanes ? Source[Index + 2 * Lanes] : 0;
            Extra += ExtraBytes(First, ~0u, Source[Index + Lanes]) + ExtraBytes(Second, ~0u, AfterSecond);
        }
        Index += 2 * Lanes;
    }
    while (Index < SourceLen)
    {
        uint32 Valid = LowLanes(SourceLen - Index);
        const __m512i Units = LoadUnits(Source + Index, Valid);
        const uint32 Nul = bStopAtNul ? _mm512_mask_testn_epi16_mask(Valid, Units, Units) : 0;
        // Only the units before the first NUL.
        Valid &= (Nul & (0u - Nul)) - 1;
        const int32 Taken = PopCount(Valid);
        const uint32 Next = Nul == 0 && SourceLen - Index > Lanes ? Source[Index + Lanes] : 0;
        Extra += ExtraBytes(Units, Valid, Next);
        Index += Taken;
        if (Nul != 0)
        {
            break;
        }
    }
    return {Index, Index + Extra};
}

// Writes the Length low bytes of Bytes. With bRoomy the whole vector is stored: the caller
// knows that at least 64 - Length more output bytes follow, which overwrite the excess.
UTF8CHAR* StoreBytes(UTF8CHAR* Out, __m512i Bytes, int32 Length, bool bRoomy)
{
    if (bRoomy)
    {
        _mm512_storeu_si512(Out, Bytes);
    }
    else
    {
        _mm512_mask_storeu_epi8(Out, Length >= 64 ? ~0ull : (1ull << Length) - 1, Bytes);
    }
    return Out + Length;
}

// (A & B) | C.
constexpr int32 AndOr = 0xEA;

// Sixteen units of a block in 32-bit lanes, each lane its step's bytes, first byte lowest
// and the unused bytes zero, then packed. Masks are per lane of these sixteen.
struct FWideMasks
{
    uint32 From80;
    uint32 From800;
    uint32 PairHigh;
    uint32 PairLow;
    uint32 Replaced;
    uint32 Nul;
};

UTF8CHAR* EncodeWide(__m256i Units, __m256i NextUnits, const FWideMasks& Masks, bool bSurrogates, bool bRoomy, UTF8CHAR* Out)
{
    const __m512i Wide = _mm512_cvtepu16_epi32(Units);
    // Multishift picks each byte from a bit offset of its 64-bit word, two lanes per word:
    // 1110xxxx 10xxxxxx 10xxxxxx and 110xxxxx 10xxxxxx (RFC 3629).
    const __m512i Three = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x2020262C0000060C), Wide),
        _mm512_set1_epi32(0x003F3F0F), _mm512_set1_epi32(0x008080E0), AndOr);
    const __m512i Two = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x2020202600000006), Wide),
        _mm512_set1_epi32(0x00003F1F), _mm512_set1_epi32(0x000080C0), AndOr);
    __m512i Bytes = _mm512_mask_mov_epi32(Three, static_cast<__mmask16>(~Masks.From800), Two);
    Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(~Masks.From80), Wide);
    if (bSurrogates)
    {
        // 0x10000 + (High - 0xD800) * 0x400 + (Low - 0xDC00).
        const __m512i CodePoint = _mm512_add_epi32(_mm512_slli_epi32(Wide, 10),
            _mm512_add_epi32(_mm512_cvtepu16_epi32(NextUnits), _mm512_set1_epi32(0x10000 - (0xD800 << 10) - 0xDC00)));
        // 11110xxx 10xxxxxx 10xxxxxx 10xxxxxx.
        const __m512i Four = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x20262C3200060C12), CodePoint),
            _mm512_set1_epi32(0x3F3F3F07), _mm512_set1_epi32(static_cast<int32>(0x808080F0)), AndOr);
        Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(Masks.PairHigh), Four);
        Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(Masks.Replaced), _mm512_set1_epi32('?'));
        Bytes = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~Masks.PairLow), Bytes);
    }
    // Every byte of a step is nonzero but the one of a NUL.
    const uint64 Keep = _mm512_test_epi8_mask(Bytes, Bytes) | _pdep_u64(Masks.Nul, 0x1111111111111111ull);
    return StoreBytes(Out, _mm512_maskz_compress_epi8(Keep, Bytes), PopCount(Keep), bRoomy);
}

// One block of at least one unit that is not ASCII.
UTF8CHAR* EncodeBlock(const TCHAR* Source, int32 SourceLen, int32 Index, __m512i Units, uint32 Valid, const FClasses& Classes, UTF8CHAR* Out)
{
    const int32 Left = SourceLen - Index;
    // Each unit still to come gives at least one byte; a pair's low half gives none but its
    // high half gave four, so 66 units after a 64-byte store cover its excess.
    const bool bRoomy = Left - Lanes >= 66;
    const uint32 Nul = _mm512_mask_testn_epi16_mask(Valid, Units, Units);
    if (Classes.From800 == 0)
    {
        // One or two bytes per unit, in 16-bit lanes: 110xxxxx 10xxxxxx or the unit itself.
        const __m512i Two = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x3036202610160006), Units),
            _mm512_set1_epi32(0x3F1F3F1F), _mm512_set1_epi32(static_cast<int32>(0x80C080C0)), AndOr);
        const __m512i Bytes = _mm512_mask_blend_epi16(Classes.From80, Units, Two);
        const uint64 Keep = _pdep_u64(Valid, 0x5555555555555555ull) | _pdep_u64(Classes.From80, 0xAAAAAAAAAAAAAAAAull);
        return StoreBytes(Out, _mm512_maskz_compress_epi8(Keep, Bytes), PopCount(Keep), bRoomy);
    }
    FSurrogates Surrogates{0, 0, 0};
    __m512i NextUnits = _mm512_setzero_si512();
    const bool bSurrogates = Classes.FromD800 != 0;
    if (bSurrogates)
    {
        const bool bPrevHigh = Index > 0 && IsHigh(Source[Index - 1]);
        const bool bNextLow = Left > Lanes && IsLow(Source[Index + Lanes]);
        Surrogates = FindSurrogates(Units, Valid, bPrevHigh, bNextLow);
        NextUnits = LoadUnits(Source + Index + 1, LowLanes(Left - 1));
    }
    for (int32 Half = 0; Half < 2; ++Half)
    {
        const int32 Shift = 16 * Half;
        const FWideMasks Masks{Classes.From80 >> Shift, Classes.From800 >> Shift, Surrogates.PairHigh >> Shift, Surrogates.PairLow >> Shift,
            Surrogates.Replaced >> Shift, Nul >> Shift};
        const __m256i HalfUnits = Half == 0 ? _mm512_castsi512_si256(Units) : _mm512_extracti64x4_epi64(Units, 1);
        const __m256i HalfNext = Half == 0 ? _mm512_castsi512_si256(NextUnits) : _mm512_extracti64x4_epi64(NextUnits, 1);
        Out = EncodeWide(HalfUnits, HalfNext, Masks, bSurrogates, bRoomy || (Half == 0 && Left - Lanes / 2 >= 66), Out);
    }
    return Out;
}

int64 Encode(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    UTF8CHAR* Out = Dest;
    int32 Index = 0;
    const __m512i PackOrder = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    while (Index < SourceLen)
    {
        const int32 Left = SourceLen - Index;
        if (Left >= 2 * Lanes)
        {
            const __m512i First = LoadUnits(Source + Index, ~0u);
            const __m512i Second = LoadUnits(Source + Index + Lanes, ~0u);
            if (_mm512_test_epi16_mask(_mm512_or_si512(First, Second), Splat16(0xFF80)) == 0)
            {
                // Packing works within 128-bit quarters; the permute puts them back in order.
                _mm512_storeu_si512(Out, _mm512_permutexvar_epi64(PackOrder, _mm512_packus_epi16(First, Second)));
                Out += 2 * Lanes;
                Index += 2 * Lanes;
                continue;
            }
        }
        const uint32 Valid = LowLanes(Left);
        const __m512i Units = LoadUnits(Source + Index, Valid);
        const FClasses Classes = Classify(Units, Valid);
        const int32 Taken = PopCount(Valid);
        if (Classes.From80 == 0)
        {
            _mm256_mask_storeu_epi8(Out, Valid, _mm512_cvtepi16_epi8(Units));
            Out += Taken;
        }
        else
        {
            Out = EncodeBlock(Source, SourceLen, Index, Units, Valid, Classes, Out);
        }
        Index += Taken;
    }
    return Out - Dest;
}
}

namespace StringConvKernels
{
FCount CountAvx512(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
{
    return Count(Source, SourceLen, bStopAtNul);
}

int64 EncodeAvx512(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    return Encode(Source, SourceLen, Dest);
}
}
