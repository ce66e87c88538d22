/*
 * Converts between byte arrays, strings and ASCII texts for comparisons in tests. Both array
 * conversions pass an explicit length, so a zero byte does not cut them short; AsciiOf records a
 * failure for a non-ASCII unit and goes on.
 */
#include "TestForms.h"

#include <gtest/gtest.h>

std::string ToBytes(const TArray<uint8>& Bytes)
{
    return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<std::size_t>(Bytes.Num()));
}

TArray<uint8> ToArray(const std::string& Bytes)
{
    return TArray<uint8>(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
}

std::string AsciiOf(const FString& Text)
{
    std::string Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        EXPECT_LT(Text[Index], 0x80) << "not ASCII at " << Index;
        Result += static_cast<char>(Text[Index]);
    }
    return Result;
}
