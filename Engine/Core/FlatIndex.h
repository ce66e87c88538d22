#pragma once

#include "CoreTypes.h"

#include <cstddef>
#include <vector>

// A hash index over items that live elsewhere, in an array indexed from 0: open addressing
// in one flat block of (hash, index) slots, at most half full, so a lookup touches one or two
// cache lines and nothing is allocated per item. The caller keeps the items and says, given an
// index, whether the item there is the one sought.
class FFlatIndex
{
public:
    void Reserve(std::size_t Count)
    {
        if (Count * 2 > Slots.size())
        {
            Rehash(SlotsFor(Count));
        }
    }

    // The index of the item of this hash that Matches(index) accepts, or -1.
    template <typename TMatches>
    int32 Find(uint32 Hash, TMatches&& Matches) const
    {
        if (Slots.empty())
        {
            return -1;
        }
        const uint32 Mixed = Mix(Hash);
        const std::size_t Mask = Slots.size() - 1;
        for (std::size_t Slot = Mixed & Mask;; Slot = (Slot + 1) & Mask)
        {
            const FSlot& At = Slots[Slot];
            if (At.IndexPlusOne == 0)
            {
                return -1;
            }
            if (At.Hash == Mixed && Matches(At.IndexPlusOne - 1))
            {
                return At.IndexPlusOne - 1;
            }
        }
    }

    // Adds an item that Find does not hold.
    void Add(uint32 Hash, int32 Index)
    {
        if ((Count + 1) * 2 > Slots.size())
        {
            Rehash(Slots.empty() ? MinSlots : Slots.size() * 2);
        }
        Place(Slots, FSlot{Mix(Hash), Index + 1});
        ++Count;
    }

private:
    struct FSlot
    {
        uint32 Hash;
        int32 IndexPlusOne;
    };

    static constexpr std::size_t MinSlots = 64;

    // Slots are picked by the hash's low bits, which FNV-1a leaves depending on the
    // characters' low bits only: MurmurHash3's 32-bit finisher spreads every bit.
    static uint32 Mix(uint32 Hash)
    {
        Hash ^= Hash >> 16;
        Hash *= 0x85EBCA6Bu;
        Hash ^= Hash >> 13;
        Hash *= 0xC2B2AE35u;
        return Hash ^ (Hash >> 16);
    }

    static std::size_t SlotsFor(std::size_t Items)
    {
        std::size_t Size = MinSlots;
        while (Size < Items * 2)
        {
            Size *= 2;
        }
        return Size;
    }

    static void Place(std::vector<FSlot>& Into, const FSlot& New)
    {
        const std::size_t Mask = Into.size() - 1;
        std::size_t Slot = New.Hash & Mask;
        while (Into[Slot].IndexPlusOne != 0)
        {
            Slot = (Slot + 1) & Mask;
        }
        Into[Slot] = New;
    }

    void Rehash(std::size_t Size)
    {
        std::vector<FSlot> Grown(Size, FSlot{0, 0});
        for (const FSlot& Old : Slots)
        {
            if (Old.IndexPlusOne != 0)
            {
                Place(Grown, Old);
            }
        }
        Slots.swap(Grown);
    }

    std::vector<FSlot> Slots;
    std::size_t Count = 0;
};
