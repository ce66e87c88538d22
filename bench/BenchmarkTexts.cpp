#include "BenchmarkTexts.h"

#include <map>
#include <random>

namespace
{
using FMaker = void (*)(std::mt19937& Random, FString& Text, int32 Units);

void AppendCsv(std::mt19937& Random, FString& Text, int32 Units)
{
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int32> Pick(0, 35);
    std::uniform_int_distribution<int32> Cell(1, 12);
    for (int32 Column = 0; Text.Len() < Units; Column = (Column + 1) % 6)
    {
        for (int32 Index = Cell(Random); Index > 0; --Index)
        {
            Text += static_cast<TCHAR>(Alphabet[Pick(Random)]);
        }
        Text += Column == 5 ? TEXT("\r\n") : TEXT(",");
    }
}

void AppendMixed(std::mt19937& Random, FString& Text, int32 Units)
{
    std::uniform_int_distribution<int32> Roll(0, 99);
    while (Text.Len() < Units)
    {
        const int32 Kind = Roll(Random);
        if (Kind < 70)
        {
            Text += static_cast<TCHAR>(0x20 + Random() % 0x5F);
        }
        else if (Kind < 90)
        {
            Text += static_cast<TCHAR>(0x80 + Random() % 0x780);
        }
        else if (Kind < 98)
        {
            Text += static_cast<TCHAR>(0x800 + Random() % 0xC800);
        }
        else
        {
            Text += static_cast<TCHAR>(0xD800 + Random() % 0x400);
            Text += static_cast<TCHAR>(0xDC00 + Random() % 0x400);
        }
    }
}

const FString& Cached(FMaker Maker, int32 Units)
{
    static std::map<std::pair<FMaker, int32>, FString> Texts;
    FString& Text = Texts[{Maker, Units}];
    if (Text.IsEmpty())
    {
        std::mt19937 Random(12345);
        Text.GetCharArray().Reserve(Units + 2);
        Maker(Random, Text, Units);
        Text = Text.Left(Units);
    }
    return Text;
}
}

namespace BenchmarkTexts
{
const FString& AsciiCsv(int32 Units)
{
    return Cached(&AppendCsv, Units);
}

const FString& Mixed(int32 Units)
{
    return Cached(&AppendMixed, Units);
}
}
