#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

std::u16string UnitsFromFuzzBytes(std::string_view Bytes)
{
    std::u16string Units;
    for (std::size_t Index = 0; Index < Bytes.size(); ++Index)
    {
        const unsigned char Byte = static_cast<unsigned char>(Bytes[Index]);
        if (Byte < 0x80)
        {
            Units += static_cast<char16_t>(Byte);
        }
        else if (Index + 2 < Bytes.size())
        {
            Units += static_cast<char16_t>(static_cast<unsigned char>(Bytes[Index + 1]) << 8 | static_cast<unsigned char>(Bytes[Index + 2]));
            Index += 2;
        }
        else
        {
            break;
        }
    }
    return Units;
}

void FuzzCheck(bool bHolds, const char* What)
{
    if (!bHolds)
    {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}
