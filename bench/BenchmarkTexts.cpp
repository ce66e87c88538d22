/*
 * Makes the input texts of the conversion benchmarks and keeps them for the rest of the run. Each
 * public function hands its maker and a length to Cached, which on a miss lets the maker append
 * random units until the length is reached, then trims the text. The makers check the length only
 * between pieces, so they may overshoot and count on that trim.
 */
#include "BenchmarkTexts.h"

#include <iterator>
#include <map>
#include <random>

namespace
{
using FMaker = void (*)(std::mt19937& Random, FString& Text, int32 Units);

void AppendCsv(std::mt19937& Random, FString& Text, int32 Units)
{
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // 35 is the index of the last character; the closing NUL at index 36 is never picked.
    std::uniform_int_distribution<int32> Pick(0, 35);
    std::uniform_int_distribution<int32> Cell(1, 12);
    for (int32 Column = 0; Text.Len() < Units; Column = (Column + 1) % 6)
    {
        for (int32 Index = Cell(Random); Index > 0; --Index)
        {
            Text += static_cast<TCHAR>(Alphabet[Pick(Random)]);
        }
        // Column runs from 0 to 5, so every sixth cell ends its row.
        Text += Column == 5 ? TEXT("\r\n") : TEXT(",");
    }
}

void AppendPair(std::mt19937& Random, FString& Text)
{
    // U+1F300 to U+1F64F, less 0x10000 as UTF-16 demands: 0x1F300 leaves 0xF300, which splits into
    // 0xD83C and 0xDF00.
    const uint32 CodePoint = 0x1F300 + Random() % 0x350 - 0x10000;
    Text += static_cast<TCHAR>(0xD800 + (CodePoint >> 10));
    Text += static_cast<TCHAR>(0xDC00 + (CodePoint & 0x3FF));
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
            Text += static_cast<TCHAR>(0x4E00 + Random() % 0x5200);
        }
        else
        {
            AppendPair(Random, Text);
        }
    }
}

// First unit and number of units of each script's letters; emoji are drawn as pairs.
struct FScript
{
    uint32 First;
    uint32 Count;
};

constexpr FScript Scripts[] = {
    {0x20, 0x5F},    // ASCII
    {0x410, 0x40},   // Cyrillic
    {0x391, 0x39},   // Greek
    {0x4E00, 0x5200}, // CJK
    {0, 0},          // emoji
};

void AppendScriptRuns(std::mt19937& Random, FString& Text, int32 Units)
{
    std::uniform_int_distribution<int32> PickScript(0, static_cast<int32>(std::size(Scripts)) - 1);
    std::uniform_int_distribution<int32> RunLength(16, 512);
    while (Text.Len() < Units)
    {
        const FScript& Script = Scripts[PickScript(Random)];
        const int32 End = Text.Len() + RunLength(Random);
        while (Text.Len() < End)
        {
            // A Count of zero marks emoji and must be caught before the modulo below.
            if (Script.Count == 0)
            {
                AppendPair(Random, Text);
            }
            else
            {
                Text += static_cast<TCHAR>(Script.First + Random() % Script.Count);
            }
        }
    }
}

const FString& Cached(FMaker Maker, int32 Units)
{
    // Map nodes stay in place, so references returned earlier still hold when further texts are
    // added.
    static std::map<std::pair<FMaker, int32>, FString> Texts;
    FString& Text = Texts[{Maker, Units}];
    if (Text.IsEmpty())
    {
        // A fresh generator for each text keeps it independent of which texts were made before.
        std::mt19937 Random(12345);
        Text.GetCharArray().Reserve(Units + 2);
        Maker(Random, Text, Units);
        // The cut can part a closing surrogate pair, leaving its high half alone.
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

const FString& ScriptRuns(int32 Units)
{
    return Cached(&AppendScriptRuns, Units);
}
}
