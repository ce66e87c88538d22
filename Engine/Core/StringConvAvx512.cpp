// Built with AVX-512 (F, BW, VL, VBMI, VBMI2), BMI2 and POPCNT enabled and called only where
// the processor and the system have them. Includes no header with inline code, so none of
// these instructions reaches a function shared with other units.
#include "StringConvKernels.h"

// GCC 12 takes the undefined pass-through vectors inside its own AVX-512 intrinsics for
// uninitialized values (fixed in GCC 13).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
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

// The first Count lanes; none for a count of 0 or less.
uint32 LowLanes(int32 Count)
{
    return Count >= Lanes ? ~0u : Count <= 0 ? 0u : (1u << Count) - 1;
}

// The units at Units, only those in Valid; the other lanes are zero and nothing past them is read.
__m512i LoadUnits(const TCHAR* Units, uint32 Valid)
{
    return _mm512_maskz_loadu_epi16(Valid, Units);
}

bool IsLow(uint32 Unit) { return (Unit & 0xFC00) == 0xDC00; }

int32 PopCount(uint64 Mask)
{
    return static_cast<int32>(_mm_popcnt_u64(Mask));
}

// The value in a vector register that the compiler cannot see into: it would otherwise
// rebuild each splat from an immediate at every use in the loops, two instructions a time.
__m512i Kept(__m512i Value)
{
    __asm__("" : "+v"(Value));
    return Value;
}

// The passes' constants, made once per call.
struct FConstants
{
    __m512i TwoShifts = Kept(_mm512_set1_epi64(0x2020202600000006));
    __m512i TwoBits = Kept(_mm512_set1_epi32(0x00003F1F));
    __m512i TwoMarkers = Kept(_mm512_set1_epi32(0x000080C0));
    __m512i ThreeShifts = Kept(_mm512_set1_epi64(0x2020262C0000060C));
    __m512i ThreeBits = Kept(_mm512_set1_epi32(0x003F3F0F));
    __m512i ThreeMarkers = Kept(_mm512_set1_epi32(0x008080E0));
    __m512i FourShifts = Kept(_mm512_set1_epi64(0x20262C3200060C12));
    __m512i FourBits = Kept(_mm512_set1_epi32(0x3F3F3F07));
    __m512i FourMarkers = Kept(_mm512_set1_epi32(static_cast<int32>(0x808080F0)));
    __m512i PairOffset = Kept(_mm512_set1_epi32(0x10000 - (0xD800 << 10) - 0xDC00));
    __m512i Question = Kept(_mm512_set1_epi32('?'));
    __m512i NotAscii = Kept(Splat16(0xFF80));
    __m512i Last1Byte = Kept(Splat16(0x7F));
    __m512i Last2Byte = Kept(Splat16(0x7FF));
    __m512i BelowSurrogates = Kept(Splat16(0xD7FF));
    __m512i SurrogateBits = Kept(Splat16(0xFC00));
    __m512i HighTag = Kept(Splat16(0xD800));
    __m512i LowTag = Kept(Splat16(0xDC00));
    __m512i BelowNonCharacters = Kept(Splat16(0xFFFD));
    __m512i NarrowTwoShifts = Kept(_mm512_set1_epi64(0x3036202610160006));
    __m512i NarrowTwoBits = Kept(_mm512_set1_epi32(0x3F1F3F1F));
    __m512i NarrowTwoMarkers = Kept(_mm512_set1_epi32(static_cast<int32>(0x80C080C0)));
    __m512i PairTags = Kept(_mm512_set1_epi32(static_cast<int32>(0xDC00D800)));
    __m512i TenBits = Kept(_mm512_set1_epi32(0x3FF));
    __m512i FirstPlane = Kept(_mm512_set1_epi32(0x10000));
    __m512i TailBits = Kept(Splat16(0x3F3F));
    __m512i TailMarkers = Kept(Splat16(0x8080));
    __m512i HighHalfShifts = Kept(_mm512_set1_epi64(0x3238222812180208));
    __m512i HighHalfBits = Kept(Splat16(0x3F07));
    __m512i HighHalfMarkers = Kept(Splat16(0x80F0));
    __m512i TenBits16 = Kept(Splat16(0x3FF));
    __m512i PlaneOffset = Kept(Splat16(0x40));
    __m512i LeadMarker = Kept(Splat16(0xE0));
    __m512i Question16 = Kept(Splat16('?'));
    __m512i One = Kept(Splat16(1));
    __m512i Two = Kept(Splat16(2));
};

struct FClasses
{
    // U+0080 and up: two bytes or more.
    uint32 From80;
    // U+0800 and up: three bytes, unless surrogate or U+FFFE/U+FFFF.
    uint32 From800;
    // U+D800 and up: surrogates, U+FFFE and U+FFFF lie there.
    uint32 FromD800;
};

FClasses Classify(const FConstants& K, __m512i Units, uint32 Valid)
{
    return {_mm512_mask_cmpgt_epu16_mask(Valid, Units, K.Last1Byte), _mm512_mask_cmpgt_epu16_mask(Valid, Units, K.Last2Byte),
        _mm512_mask_cmpgt_epu16_mask(Valid, Units, K.BelowSurrogates)};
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

// bNextLow: the unit after the block's last lane is a low surrogate. A high surrogate pairs
// exactly when a low one follows it; a low one in the first lane is never a pair's, since
// the block before takes a pair that it splits.
FSurrogates FindSurrogates(const FConstants& K, __m512i Units, uint32 Valid, bool bNextLow)
{
    const __m512i Tag = _mm512_and_si512(Units, K.SurrogateBits);
    const uint32 High = _mm512_mask_cmpeq_epi16_mask(Valid, Tag, K.HighTag);
    const uint32 Low = _mm512_mask_cmpeq_epi16_mask(Valid, Tag, K.LowTag);
    const uint32 NonCharacter = _mm512_mask_cmpgt_epu16_mask(Valid, Units, K.BelowNonCharacters);
    const uint32 PairHigh = High & ((Low >> 1) | (static_cast<uint32>(bNextLow) << 31));
    const uint32 PairLow = Low & (High << 1);
    return {PairHigh, PairLow, ((High | Low) & ~(PairHigh | PairLow)) | NonCharacter};
}

// The units from Index on that are ASCII and not NUL, two blocks at a time, up to the first
// pair of blocks that holds anything else; needs none of the constants of the full loops,
// which short texts would pay for.
int32 SkipAscii(const TCHAR* Source, int32 SourceLen, int32 Index)
{
    while (Index < SourceLen)
    {
        const int32 Left = SourceLen - Index;
        // Lanes past the text load as an ASCII letter.
        const __m512i First = _mm512_mask_loadu_epi16(Splat16('A'), LowLanes(Left), Source + Index);
        const __m512i Second = _mm512_mask_loadu_epi16(Splat16('A'), LowLanes(Left - Lanes), Source + Index + Lanes);
        const __m512i Smaller = _mm512_min_epu16(First, Second);
        if (_mm512_testn_epi16_mask(Smaller, Smaller) != 0 || _mm512_test_epi16_mask(_mm512_or_si512(First, Second), Splat16(0xFF80)) != 0)
        {
            break;
        }
        Index += Left < 2 * Lanes ? Left : 2 * Lanes;
    }
    return Index;
}

// The per-lane sums of the counting pass: each unit gives 1 byte, one more from U+0080 and
// one more from U+0800 up, which is exact for all but surrogates, U+FFFE and U+FFFF, which
// count 3 that way. A pair gives 4 of its 6 and every other of those units 1: 2 come off per
// such unit that is not the low half of a pair, and the low half of a pair is exactly a low
// surrogate after a high one. Separate sums, so that no chain of dependent adds sets the
// pace, and no branch on the content.
struct FCountSums
{
    const FConstants& K;
    __m512i From80 = _mm512_setzero_si512();
    __m512i From800 = _mm512_setzero_si512();
    __m512i Replaced = _mm512_setzero_si512();

    // Units and the unit before each; a zero lane adds nothing.
    void Add(__m512i Units, __m512i Before)
    {
        From80 = _mm512_mask_add_epi16(From80, _mm512_cmpgt_epu16_mask(Units, K.Last1Byte), From80, K.One);
        From800 = _mm512_mask_add_epi16(From800, _mm512_cmpgt_epu16_mask(Units, K.Last2Byte), From800, K.One);
        // Surrogates lie 0 to 0x7FF above U+D800, the low ones from 0x400 up.
        const __m512i Offset = _mm512_sub_epi16(Units, K.HighTag);
        const uint32 Surrogate = _mm512_cmple_epu16_mask(Offset, K.Last2Byte);
        const uint32 Low = _mm512_mask_cmpgt_epu16_mask(Surrogate, Offset, K.TenBits16);
        const uint32 PairLow = _mm512_mask_cmple_epu16_mask(Low, _mm512_sub_epi16(Before, K.HighTag), K.TenBits16);
        const uint32 Single = (Surrogate | _mm512_cmpgt_epu16_mask(Units, K.BelowNonCharacters)) & ~PairLow;
        Replaced = _mm512_mask_sub_epi16(Replaced, Single, Replaced, K.Two);
    }

    // The total of the lanes, emptied.
    int64 Take()
    {
        const __m512i Sum = _mm512_add_epi16(_mm512_add_epi16(From80, From800), Replaced);
        From80 = From800 = Replaced = _mm512_setzero_si512();
        return _mm512_reduce_add_epi32(_mm512_madd_epi16(Sum, K.One));
    }
};

StringConvKernels::FCount Count(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
{
    int32 Index = SkipAscii(Source, SourceLen, 0);
    if (Index == SourceLen)
    {
        return {Index, Index};
    }
    // Rounds between takes: a lane of a sum moves by at most 4 a round and stays within 16 bits.
    constexpr int32 FlushInterval = 4096;
    const FConstants K;
    FCountSums Sums{K};
    int64 Total = 0;
    int32 End = SourceLen;
    // The unit before the first has no lane.
    uint32 BeforeLanes = Index == 0 ? ~1u : ~0u;
    int32 Pending = 0;
    while (Index + 2 * Lanes <= End)
    {
        const __m512i First = _mm512_loadu_si512(Source + Index);
        const __m512i Second = _mm512_loadu_si512(Source + Index + Lanes);
        if (bStopAtNul)
        {
            const __m512i Smaller = _mm512_min_epu16(First, Second);
            if (_mm512_testn_epi16_mask(Smaller, Smaller) != 0)
            {
                const uint64 Nul = _mm512_testn_epi16_mask(First, First) | (static_cast<uint64>(_mm512_testn_epi16_mask(Second, Second)) << Lanes);
                End = Index + __builtin_ctzll(Nul);
                break;
            }
        }
        Sums.Add(First, _mm512_maskz_loadu_epi16(BeforeLanes, Source + Index - 1));
        Sums.Add(Second, _mm512_loadu_si512(Source + Index + Lanes - 1));
        BeforeLanes = ~0u;
        Index += 2 * Lanes;
        if (++Pending == FlushInterval)
        {
            Total += Sums.Take();
            Pending = 0;
        }
    }
    if (bStopAtNul && End == SourceLen)
    {
        const int32 Left = End - Index;
        const uint64 Nul = _mm512_mask_testn_epi16_mask(LowLanes(Left), LoadUnits(Source + Index, LowLanes(Left)), Splat16(-1))
            | (static_cast<uint64>(_mm512_mask_testn_epi16_mask(LowLanes(Left - Lanes), LoadUnits(Source + Index + Lanes, LowLanes(Left - Lanes)), Splat16(-1))) << Lanes);
        if (Nul != 0)
        {
            End = Index + __builtin_ctzll(Nul);
        }
    }
    // The rest, fewer than two blocks, lanes past the end zero.
    for (; Index < End; Index += Lanes)
    {
        const int32 Left = End - Index;
        Sums.Add(LoadUnits(Source + Index, LowLanes(Left)), LoadUnits(Source + Index - 1, LowLanes(Left + 1) & BeforeLanes));
        BeforeLanes = ~0u;
    }
    return {End, Total + Sums.Take() + End};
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

// Multishift picks each byte from a bit offset of its 64-bit word, here two 32-bit lanes
// per word; the mask and the markers then make the byte patterns of RFC 3629.
// 1110xxxx 10xxxxxx 10xxxxxx from a unit.
__m512i ThreeByteForm(const FConstants& K, __m512i Wide)
{
    return _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.ThreeShifts, Wide), K.ThreeBits, K.ThreeMarkers, AndOr);
}

// 11110xxx 10xxxxxx 10xxxxxx 10xxxxxx from a code point.
__m512i FourByteForm(const FConstants& K, __m512i CodePoint)
{
    return _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.FourShifts, CodePoint), K.FourBits, K.FourMarkers, AndOr);
}

// Masks per lane of the sixteen units that EncodeWide takes.
struct FWideMasks
{
    uint32 From80;
    uint32 From800;
    uint32 PairHigh;
    uint32 PairLow;
    uint32 Replaced;
    uint32 Nul;
};

// Sixteen units of a block in 32-bit lanes, each lane its step's bytes, first byte lowest
// and the unused bytes zero, then packed.
UTF8CHAR* EncodeWide(const FConstants& K, __m256i Units, __m256i NextUnits, const FWideMasks& Masks, bool bRoomy, UTF8CHAR* Out)
{
    const __m512i Wide = _mm512_cvtepu16_epi32(Units);
    // 110xxxxx 10xxxxxx.
    const __m512i Two = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.TwoShifts, Wide), K.TwoBits, K.TwoMarkers, AndOr);
    __m512i Bytes = _mm512_mask_mov_epi32(ThreeByteForm(K, Wide), static_cast<__mmask16>(~Masks.From800), Two);
    Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(~Masks.From80), Wide);
    // 0x10000 + (High - 0xD800) * 0x400 + (Low - 0xDC00).
    const __m512i CodePoint = _mm512_add_epi32(_mm512_slli_epi32(Wide, 10), _mm512_add_epi32(_mm512_cvtepu16_epi32(NextUnits), K.PairOffset));
    Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(Masks.PairHigh), FourByteForm(K, CodePoint));
    Bytes = _mm512_mask_mov_epi32(Bytes, static_cast<__mmask16>(Masks.Replaced), K.Question);
    Bytes = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~Masks.PairLow), Bytes);
    // Every byte of a step is nonzero but the one of a NUL.
    uint64 Keep = _mm512_test_epi8_mask(Bytes, Bytes);
    if (Masks.Nul != 0)
    {
        Keep |= _pdep_u64(Masks.Nul, 0x1111111111111111ull);
    }
    return StoreBytes(Out, _mm512_maskz_compress_epi8(Keep, Bytes), PopCount(Keep), bRoomy);
}

// A block of 32 units that all give three bytes: a fixed shuffle drops the fourth byte of
// each lane, 48 bytes per half.
UTF8CHAR* EncodeThreeByteBlock(const FConstants& K, __m512i Units, bool bRoomy, UTF8CHAR* Out)
{
    alignas(64) static constexpr uint8 Squeeze[64] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 32, 33,
        34, 36, 37, 38, 40, 41, 42, 44, 45, 46, 48, 49, 50, 52, 53, 54, 56, 57, 58, 60, 61, 62};
    const __m512i Order = _mm512_load_si512(Squeeze);
    const __m512i First = _mm512_permutexvar_epi8(Order, ThreeByteForm(K, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(Units))));
    const __m512i Second = _mm512_permutexvar_epi8(Order, ThreeByteForm(K, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(Units, 1))));
    Out = StoreBytes(Out, First, 48, true);
    return StoreBytes(Out, Second, 48, bRoomy);
}

// A block of sixteen surrogate pairs, each high half in an even lane: each 32-bit lane is
// one pair and gives its four bytes.
UTF8CHAR* EncodePairBlock(const FConstants& K, __m512i Units, UTF8CHAR* Out)
{
    const __m512i CodePoint = _mm512_add_epi32(_mm512_slli_epi32(_mm512_and_si512(Units, K.TenBits), 10),
        _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(Units, 16), K.TenBits), K.FirstPlane));
    _mm512_storeu_si512(Out, FourByteForm(K, CodePoint));
    return Out + 64;
}

// Byte indexes for EncodeSlots, one row per sixteen units: three slots per unit, the lead
// byte of a three-byte sequence (from the second vector, index 64 up) and the two bytes of
// the unit's 16-bit lane.
struct FSlotTable
{
    alignas(64) uint8 Index[2][64];
};

constexpr FSlotTable MakeSlotTable()
{
    FSlotTable Table{};
    for (int32 Half = 0; Half < 2; ++Half)
    {
        for (int32 Unit = 0; Unit < 16; ++Unit)
        {
            const int32 Lane = 2 * (16 * Half + Unit);
            Table.Index[Half][3 * Unit] = static_cast<uint8>(64 + Lane);
            Table.Index[Half][3 * Unit + 1] = static_cast<uint8>(Lane);
            Table.Index[Half][3 * Unit + 2] = static_cast<uint8>(Lane + 1);
        }
    }
    return Table;
}

constexpr FSlotTable SlotTable = MakeSlotTable();

// One bit every three, from the first: where the slots of each of sixteen units begin.
constexpr uint64 EveryThird = 0x0000249249249249ull;

// A block whose pairs lie inside it, in 16-bit lanes: each unit gives up to three bytes,
// a lead byte for a three-byte sequence and two bytes in its lane (the last two of a
// three-byte sequence, a two-byte sequence, a unit or "?" alone, or half of a pair's four),
// placed in three slots per unit and packed, sixteen units at a time.
UTF8CHAR* EncodeSlots(const FConstants& K, __m512i Units, uint32 Valid, const FClasses& Classes, const FSurrogates& Surrogates, int32 Left, UTF8CHAR* Out)
{
    // [110xxxxx or 10xxxxxx, 10xxxxxx] from the unit's bits 6 up and 0 up.
    const __m512i Shifted = _mm512_multishift_epi64_epi8(K.NarrowTwoShifts, Units);
    __m512i Tail = _mm512_ternarylogic_epi32(Shifted, K.TailBits, K.TailMarkers, AndOr);
    Tail = _mm512_mask_mov_epi16(Tail, Classes.From80 & ~Classes.From800, _mm512_ternarylogic_epi32(Shifted, K.NarrowTwoBits, K.NarrowTwoMarkers, AndOr));
    Tail = _mm512_mask_mov_epi16(Tail, ~Classes.From80, Units);
    // A high surrogate gives 11110xxx 10xxxxxx from bits 8 and 2 up of the code point / 0x400,
    // which is 0x40 + its ten bits.
    const __m512i Plane = _mm512_add_epi16(_mm512_and_si512(Units, K.TenBits16), K.PlaneOffset);
    Tail = _mm512_mask_mov_epi16(
        Tail, Surrogates.PairHigh, _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.HighHalfShifts, Plane), K.HighHalfBits, K.HighHalfMarkers, AndOr));
    // A low surrogate gives 10xxxxxx 10xxxxxx from the low twelve bits of the code point: its
    // own ten bits under the high surrogate's last two.
    const __m512i Before = _mm512_slli_epi16(_mm512_maskz_expand_epi16(~1u, Units), 10);
    const __m512i LowTwelve = _mm512_ternarylogic_epi32(K.TenBits16, Units, Before, 0xCA);
    Tail = _mm512_mask_mov_epi16(Tail, Surrogates.PairLow,
        _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.NarrowTwoShifts, LowTwelve), K.TailBits, K.TailMarkers, AndOr));
    Tail = _mm512_mask_mov_epi16(Tail, Surrogates.Replaced, K.Question16);
    // 1110xxxx.
    const __m512i Lead = _mm512_or_si512(_mm512_srli_epi16(Units, 12), K.LeadMarker);
    const uint32 ThreeByte = Classes.From800 & ~(Surrogates.PairHigh | Surrogates.PairLow | Surrogates.Replaced);
    const uint32 SecondByte = Classes.From80 & ~Surrogates.Replaced;
    for (int32 Half = 0; Half < 2; ++Half)
    {
        const int32 Shift = 16 * Half;
        const __m512i Slots = _mm512_permutex2var_epi8(Tail, _mm512_load_si512(SlotTable.Index[Half]), Lead);
        const uint64 Keep = _pdep_u64(ThreeByte >> Shift, EveryThird) | _pdep_u64(Valid >> Shift, EveryThird << 1)
            | _pdep_u64(SecondByte >> Shift, EveryThird << 2);
        // 64 units after the store cover its excess.
        Out = StoreBytes(Out, _mm512_maskz_compress_epi8(Keep, Slots), PopCount(Keep), Left - Shift - 16 >= 64);
    }
    return Out;
}

// One block with at least one unit that is not ASCII; moves Index past it. A pair split by
// the block's end is written whole here and its low half taken too.
UTF8CHAR* EncodeBlock(const FConstants& K, const TCHAR* Source, int32 SourceLen, int32& Index, __m512i Units, uint32 Valid, const FClasses& Classes, UTF8CHAR* Out)
{
    const int32 Start = Index;
    const int32 Left = SourceLen - Start;
    Index += PopCount(Valid);
    // Each unit still to come gives at least one byte, so 64 units after a 64-byte store
    // cover its excess.
    const bool bRoomy = Left - Lanes >= 64;
    if (Classes.From800 == 0)
    {
        // One or two bytes per unit, in 16-bit lanes: 110xxxxx 10xxxxxx or the unit itself.
        const __m512i Two = _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(K.NarrowTwoShifts, Units), K.NarrowTwoBits, K.NarrowTwoMarkers, AndOr);
        const __m512i Bytes = _mm512_mask_blend_epi16(Classes.From80, Units, Two);
        const uint64 Keep = _pdep_u64(Valid, 0x5555555555555555ull) | _pdep_u64(Classes.From80, 0xAAAAAAAAAAAAAAAAull);
        return StoreBytes(Out, _mm512_maskz_compress_epi8(Keep, Bytes), PopCount(Keep), bRoomy);
    }
    if (Valid == ~0u)
    {
        if (Classes.From800 == ~0u && Classes.FromD800 == 0)
        {
            return EncodeThreeByteBlock(K, Units, bRoomy, Out);
        }
        if (_mm512_cmpneq_epi32_mask(_mm512_and_si512(Units, K.SurrogateBits), K.PairTags) == 0)
        {
            return EncodePairBlock(K, Units, Out);
        }
    }
    const bool bNextLow = Left > Lanes && IsLow(Source[Index]);
    const FSurrogates Surrogates = FindSurrogates(K, Units, Valid, bNextLow);
    if ((Surrogates.PairHigh >> 31) == 0)
    {
        return EncodeSlots(K, Units, Valid, Classes, Surrogates, Left, Out);
    }
    // The last unit pairs with the first of the next block: written whole here, in 32-bit lanes.
    ++Index;
    const uint32 Nul = _mm512_mask_testn_epi16_mask(Valid, Units, Units);
    const __m512i NextUnits = LoadUnits(Source + Start + 1, LowLanes(Left - 1));
    for (int32 Half = 0; Half < 2; ++Half)
    {
        const int32 Shift = 16 * Half;
        const FWideMasks Masks{Classes.From80 >> Shift, Classes.From800 >> Shift, Surrogates.PairHigh >> Shift, Surrogates.PairLow >> Shift,
            Surrogates.Replaced >> Shift, Nul >> Shift};
        const __m256i HalfUnits = Half == 0 ? _mm512_castsi512_si256(Units) : _mm512_extracti64x4_epi64(Units, 1);
        const __m256i HalfNext = Half == 0 ? _mm512_castsi512_si256(NextUnits) : _mm512_extracti64x4_epi64(NextUnits, 1);
        Out = EncodeWide(K, HalfUnits, HalfNext, Masks, bRoomy || (Half == 0 && Left - Lanes / 2 >= 64), Out);
    }
    return Out;
}

// Stores the next 64 units (fewer at the end) as bytes if all of them are ASCII; returns how
// many it took, 0 if any is not ASCII.
int32 StoreAscii(const TCHAR* Source, int32 SourceLen, int32 Index, __m512i NotAscii, UTF8CHAR* Out)
{
    const int32 Left = SourceLen - Index;
    const __m512i First = LoadUnits(Source + Index, LowLanes(Left));
    const __m512i Second = LoadUnits(Source + Index + Lanes, LowLanes(Left - Lanes));
    if (_mm512_test_epi16_mask(_mm512_or_si512(First, Second), NotAscii) != 0)
    {
        return 0;
    }
    // Packing works within 128-bit quarters; the permute puts them back in order.
    const __m512i Packed = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(First, Second));
    const int32 Taken = Left >= 2 * Lanes ? 2 * Lanes : Left;
    StoreBytes(Out, Packed, Taken, Taken == 2 * Lanes);
    return Taken;
}

UTF8CHAR* EncodeAnyText(const TCHAR* Source, int32 SourceLen, int32 Index, UTF8CHAR* Out)
{
    const FConstants K;
    const __m512i PackOrder = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    while (Index < SourceLen)
    {
        const int32 Left = SourceLen - Index;
        const uint32 ValidFirst = LowLanes(Left);
        const uint32 ValidSecond = LowLanes(Left - Lanes);
        const __m512i First = LoadUnits(Source + Index, ValidFirst);
        const __m512i Second = LoadUnits(Source + Index + Lanes, ValidSecond);
        if (_mm512_test_epi16_mask(_mm512_or_si512(First, Second), K.NotAscii) == 0)
        {
            const int32 Taken = Left >= 2 * Lanes ? 2 * Lanes : Left;
            Out = StoreBytes(Out, _mm512_permutexvar_epi64(PackOrder, _mm512_packus_epi16(First, Second)), Taken, Taken == 2 * Lanes);
            Index += Taken;
            continue;
        }
        const FClasses Classes = Classify(K, First, ValidFirst);
        if (Classes.From80 == 0)
        {
            // Then the second block holds what is not ASCII, so this one is whole.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm512_cvtepi16_epi8(First));
            Out += Lanes;
            Index += Lanes;
        }
        else
        {
            Out = EncodeBlock(K, Source, SourceLen, Index, First, ValidFirst, Classes, Out);
        }
    }
    return Out;
}

int64 Encode(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
{
    UTF8CHAR* Out = Dest;
    int32 Index = 0;
    // Leading ASCII first, without the constants of the full loop that short texts would pay for.
    while (Index < SourceLen)
    {
        const int32 Taken = StoreAscii(Source, SourceLen, Index, Splat16(0xFF80), Out);
        if (Taken == 0)
        {
            return EncodeAnyText(Source, SourceLen, Index, Out) - Dest;
        }
        Out += Taken;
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
