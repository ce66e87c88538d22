/*
 * Encodes UTF-16 units one by one with plain branches, giving the tests their expected bytes, and
 * lists the kernel sets to compare with them. The branch order matters: whole pairs are taken
 * first, so the surrogate branch after them sees only unpaired halves.
 */
#include "Utf8Reference.h"

std::vector<uint8_t> ReferenceUtf8(const std::u16string& Units, bool bStopAtNul)
{
    std::vector<uint8_t> Out;
    const std::size_t Count = Units.size();
    for (std::size_t Index = 0; Index < Count && !(bStopAtNul && Units[Index] == 0); ++Index)
    {
        const uint32_t Unit = Units[Index];
        const bool bHigh = Unit >= 0xD800 && Unit <= 0xDBFF;
        if (bHigh && Index + 1 < Count && Units[Index + 1] >= 0xDC00 && Units[Index + 1] <= 0xDFFF)
        {
            // For D83D DE00 this is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which gives F0 9F 98
            // 80.
            const uint32_t CodePoint = 0x10000 + (Unit - 0xD800) * 0x400 + (Units[Index + 1] - 0xDC00u);
            Out.push_back(static_cast<uint8_t>(0xF0 | (CodePoint >> 18)));
            Out.push_back(static_cast<uint8_t>(0x80 | ((CodePoint >> 12) & 0x3F)));
            Out.push_back(static_cast<uint8_t>(0x80 | ((CodePoint >> 6) & 0x3F)));
            Out.push_back(static_cast<uint8_t>(0x80 | (CodePoint & 0x3F)));
            // The low half is used up; without this step it would come round again as unpaired and
            // add a "?".
            ++Index;
        }
        else if ((Unit >= 0xD800 && Unit <= 0xDFFF) || Unit == 0xFFFE || Unit == 0xFFFF)
        {
            Out.push_back('?');
        }
        else if (Unit < 0x80)
        {
            Out.push_back(static_cast<uint8_t>(Unit));
        }
        else if (Unit < 0x800)
        {
            Out.push_back(static_cast<uint8_t>(0xC0 | (Unit >> 6)));
            Out.push_back(static_cast<uint8_t>(0x80 | (Unit & 0x3F)));
        }
        else
        {
            // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
            Out.push_back(static_cast<uint8_t>(0xE0 | (Unit >> 12)));
            Out.push_back(static_cast<uint8_t>(0x80 | ((Unit >> 6) & 0x3F)));
            Out.push_back(static_cast<uint8_t>(0x80 | (Unit & 0x3F)));
        }
    }
    return Out;
}

std::vector<FConverterKernelSet> SupportedConverterKernelSets()
{
    const StringConvKernels::FKernelSets Supported = StringConvKernels::SupportedKernelSets();
    // Only the first Num entries are copied.
    return std::vector<FConverterKernelSet>(Supported.Sets, Supported.Sets + Supported.Num);
}
