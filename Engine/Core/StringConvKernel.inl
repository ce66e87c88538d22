#pragma once

// The conversion kernel, written once over a table of vector operations (Ops) and
// instantiated by each instruction-set translation unit. Everything here has internal
// linkage, so the copies built for different instruction sets never merge at link time.

#include "StringConvKernels.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a step's bytes are stored lowest first");

namespace
{
bool IsHighSurrogate(uint32 Unit) { return (Unit & 0xFC00) == 0xD800; }
bool IsLowSurrogate(uint32 Unit) { return (Unit & 0xFC00) == 0xDC00; }

// The rules one unit at a time, for the first unit and the tails: one branch on the class
// of the unit at Index, which moves past the step (two units for a pair).
int32 ScalarLength(const TCHAR* Source, int32 SourceLen, int32& Index)
{
    const uint32 Unit = Source[Index++];
    if (Unit < 0x80)
    {
        return 1;
    }
    if (Unit < 0x800)
    {
        return 2;
    }
    if (IsHighSurrogate(Unit) && Index < SourceLen && IsLowSurrogate(Source[Index]))
    {
        ++Index;
        return 4;
    }
    return (Unit & 0xF800) == 0xD800 || Unit >= 0xFFFE ? 1 : 3;
}

UTF8CHAR* ScalarEncode(const TCHAR* Source, int32 SourceLen, int32& Index, UTF8CHAR* Out)
{
    uint32 CodePoint = Source[Index];
    const int32 Length = ScalarLength(Source, SourceLen, Index);
    if (Length == 1)
    {
        *Out = static_cast<UTF8CHAR>(CodePoint < 0x80 ? CodePoint : '?');
        return Out + 1;
    }
    if (Length == 4)
    {
        CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Source[Index - 1] - 0xDC00u);
    }
    // RFC 3629: continuation bytes from the last one back, then the lead byte.
    static constexpr UTF8CHAR Leads[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int32 Byte = Length - 1; Byte > 0; --Byte)
    {
        Out[Byte] = static_cast<UTF8CHAR>(0x80 | (CodePoint & 0x3F));
        CodePoint >>= 6;
    }
    Out[0] = static_cast<UTF8CHAR>(Leads[Length] | CodePoint);
    return Out + Length;
}

template <typename Ops>
struct TUtf8Kernel
{
    using FVec = typename Ops::FVec;
    static constexpr int32 Lanes = Ops::Lanes;
    // Each vector adds at least -2 to a 16-bit lane, so lanes are summed up before -32768;
    // the single vectors after the last flush are at most two.
    static constexpr int32 FlushInterval = 8192;

    static StringConvKernels::FCount Count(const TCHAR* Source, int32 SourceLen, bool bStopAtNul)
    {
        constexpr int32 Block = 2 * Lanes;
        const FVec Zero = Ops::Zero();
        FVec LaneSums = Zero;
        int32 Pending = 0;
        int64 Total = 0;
        int32 LaneUnits = 0;
        int32 Index = 0;
        // Two vectors at a time with one test for "all ASCII, no NUL"; a NUL ends this loop
        // and is found one vector at a time below.
        while (Index + Block < SourceLen)
        {
            const FVec First = Ops::Load(Source + Index);
            const FVec Second = Ops::Load(Source + Index + Lanes);
            if (bStopAtNul && Ops::AnyZero(First, Second))
            {
                break;
            }
            if (!Ops::IsAscii(Ops::Or(First, Second)))
            {
                LaneSums = Ops::Add(LaneSums, Ops::Add(LaneBytes(First, Ops::Load(Source + Index + 1)), LaneBytes(Second, Ops::Load(Source + Index + Lanes + 1))));
                LaneUnits += Block;
                if ((Pending += 2) >= FlushInterval)
                {
                    Total += Ops::Sum(LaneSums);
                    LaneSums = Zero;
                    Pending = 0;
                }
            }
            else
            {
                Total += Block;
            }
            Index += Block;
        }
        while (Index + Lanes < SourceLen)
        {
            const FVec Units = Ops::Load(Source + Index);
            if (bStopAtNul && Ops::AnyZero(Units, Units))
            {
                break;
            }
            LaneSums = Ops::Add(LaneSums, LaneBytes(Units, Ops::Load(Source + Index + 1)));
            LaneUnits += Lanes;
            Index += Lanes;
        }
        Total += Ops::Sum(LaneSums) + 3 * static_cast<int64>(LaneUnits);
        // A low surrogate here whose high one ended the vectors counts 1, as in the lanes.
        while (Index < SourceLen && !(bStopAtNul && Source[Index] == 0))
        {
            Total += ScalarLength(Source, SourceLen, Index);
        }
        return {Index, Total};
    }

    static int64 Encode(const TCHAR* Source, int32 SourceLen, UTF8CHAR* Dest)
    {
        constexpr int32 Block = 2 * Lanes;
        UTF8CHAR* Out = Dest;
        int32 Index = 0;
        // The first unit on its own, so that every vector below has a unit before it.
        if (SourceLen > 0)
        {
            Out = ScalarEncode(Source, SourceLen, Index, Out);
        }
        // A mixed block stores four bytes per unit whatever its length, a block of one- and
        // two-byte units sixteen bytes per eight units; the eight or more units still to come
        // give at least eight bytes that overwrite the excess.
        while (Index + Block + 8 <= SourceLen)
        {
            const FVec First = Ops::Load(Source + Index);
            const FVec Second = Ops::Load(Source + Index + Lanes);
            if (Ops::IsAscii(Ops::Or(First, Second)))
            {
                Ops::StoreNarrowed(Out, First, Second);
                Out += Block;
            }
            else if (!StoresOneOrTwoBytes(First, Second, Out))
            {
                Out = EncodeMixed(Source + Index, First, Out);
                Out = EncodeMixed(Source + Index + Lanes, Second, Out);
            }
            Index += Block;
        }
        // A pair that the last vector split was written whole by the high surrogate's lane.
        if (Index > 0 && Index < SourceLen && IsHighSurrogate(Source[Index - 1]) && IsLowSurrogate(Source[Index]))
        {
            ++Index;
        }
        while (Index < SourceLen)
        {
            Out = ScalarEncode(Source, SourceLen, Index, Out);
        }
        return Out - Dest;
    }

private:
    // A block of units below U+0800 only, where the instruction set has a byte shuffle.
    static bool StoresOneOrTwoBytes(FVec First, FVec Second, UTF8CHAR*& Out)
    {
        if constexpr (Ops::bShufflesBytes)
        {
            if (Ops::IsBelow800(Ops::Or(First, Second)))
            {
                Out = Ops::StoreOneOrTwoBytes(Out, First);
                Out = Ops::StoreOneOrTwoBytes(Out, Second);
                return true;
            }
        }
        return false;
    }

    // Bytes of each unit minus 3, from the unit and the one after it: ASCII -2,
    // U+0080..U+07FF -1, other units 0, and -2 for a surrogate or U+FFFE/U+FFFF unless it is
    // a high surrogate that pairs with the next unit: that one stands for 3 of the pair's 4
    // bytes and its low surrogate for 1.
    static FVec LaneBytes(FVec Units, FVec Next)
    {
        const FVec Zero = Ops::Zero();
        const FVec Top5 = Ops::And(Units, Ops::Splat(0xF800));
        const FVec Ascii = Ops::Equal(Ops::And(Units, Ops::Splat(0xFF80)), Zero);
        const FVec Below800 = Ops::Equal(Top5, Zero);
        const FVec Surrogate = Ops::Equal(Top5, Ops::Splat(0xD800));
        const FVec NonCharacter = Ops::Equal(Ops::Or(Units, Ops::Splat(1)), Ops::Splat(0xFFFF));
        const FVec High = Ops::Equal(Ops::And(Units, Ops::Splat(0xFC00)), Ops::Splat(0xD800));
        const FVec NextLow = Ops::Equal(Ops::And(Next, Ops::Splat(0xFC00)), Ops::Splat(0xDC00));
        const FVec Single = Ops::AndNot(Ops::And(High, NextLow), Ops::Or(Surrogate, NonCharacter));
        return Ops::Add(Ops::Add(Ascii, Below800), Ops::Add(Single, Single));
    }

    static FVec Select(FVec Mask, FVec IfSet, FVec IfClear)
    {
        return Ops::Or(Ops::And(Mask, IfSet), Ops::AndNot(Mask, IfClear));
    }

    // One vector of units, with the units before and after each at hand. Every lane makes
    // its own sequence in a 32-bit lane: a high surrogate that pairs with the next unit
    // makes the pair's four bytes and that low surrogate makes none.
    static UTF8CHAR* EncodeMixed(const TCHAR* Units, FVec Current, UTF8CHAR* Out)
    {
        FVec Wide[2];
        FVec Before[2];
        FVec After[2];
        Ops::Widen(Current, Wide[0], Wide[1]);
        Ops::Widen(Ops::Load(Units - 1), Before[0], Before[1]);
        Ops::Widen(Ops::Load(Units + 1), After[0], After[1]);
        alignas(32) uint32 Words[Lanes];
        alignas(32) int32 Lengths[Lanes];
        for (int32 Half = 0; Half < 2; ++Half)
        {
            const FVec Unit = Wide[Half];
            const FVec SurrogateBits = Ops::Splat32(0xFC00);
            const FVec HighTag = Ops::Splat32(0xD800);
            const FVec LowTag = Ops::Splat32(0xDC00);
            const FVec High = Ops::Equal32(Ops::And(Unit, SurrogateBits), HighTag);
            const FVec Low = Ops::Equal32(Ops::And(Unit, SurrogateBits), LowTag);
            const FVec PairHigh = Ops::And(High, Ops::Equal32(Ops::And(After[Half], SurrogateBits), LowTag));
            const FVec PairLow = Ops::And(Low, Ops::Equal32(Ops::And(Before[Half], SurrogateBits), HighTag));
            const FVec NonCharacter = Ops::Equal32(Ops::Or(Unit, Ops::Splat32(1)), Ops::Splat32(0xFFFF));
            const FVec Replaced = Ops::Or(Ops::AndNot(Ops::Or(PairHigh, PairLow), Ops::Or(High, Low)), NonCharacter);
            const FVec PairCodePoint = Ops::Add32(Ops::template ShiftLeft32<10>(Ops::Sub32(Unit, HighTag)),
                Ops::Add32(Ops::Sub32(After[Half], LowTag), Ops::Splat32(0x10000)));
            const FVec CodePoint = Select(Replaced, Ops::Splat32(0x3F), Select(PairHigh, PairCodePoint, Unit));

            const FVec From80 = Ops::Greater32(CodePoint, Ops::Splat32(0x7F));
            const FVec From800 = Ops::Greater32(CodePoint, Ops::Splat32(0x7FF));
            const FVec From10000 = Ops::Greater32(CodePoint, Ops::Splat32(0xFFFF));
            const FVec Length = Ops::AndNot(PairLow, Ops::Sub32(Ops::Sub32(Ops::Sub32(Ops::Splat32(1), From80), From800), From10000));

            const FVec Six0 = Ops::And(CodePoint, Ops::Splat32(0x3F));
            const FVec Six1 = Ops::And(Ops::template ShiftRight32<6>(CodePoint), Ops::Splat32(0x3F));
            const FVec Six2 = Ops::And(Ops::template ShiftRight32<12>(CodePoint), Ops::Splat32(0x3F));
            const FVec Two = Ops::Or(Ops::Or(Ops::Splat32(0x80C0), Ops::template ShiftRight32<6>(CodePoint)), Ops::template ShiftLeft32<8>(Six0));
            const FVec Three = Ops::Or(Ops::Or(Ops::Splat32(0x8080E0), Ops::template ShiftRight32<12>(CodePoint)),
                Ops::Or(Ops::template ShiftLeft32<8>(Six1), Ops::template ShiftLeft32<16>(Six0)));
            const FVec Four = Ops::Or(Ops::Or(Ops::Splat32(0x808080F0), Ops::template ShiftRight32<18>(CodePoint)),
                Ops::Or(Ops::template ShiftLeft32<8>(Six2), Ops::Or(Ops::template ShiftLeft32<16>(Six1), Ops::template ShiftLeft32<24>(Six0))));
            const FVec Bytes = Select(From10000, Four, Select(From800, Three, Select(From80, Two, CodePoint)));
            Ops::Store(Words + Half * (Lanes / 2), Bytes);
            Ops::Store(Lengths + Half * (Lanes / 2), Length);
        }
        for (int32 Lane = 0; Lane < Lanes; ++Lane)
        {
            __builtin_memcpy(Out, &Words[Lane], sizeof(uint32));
            Out += Lengths[Lane];
        }
        return Out;
    }
};
}
