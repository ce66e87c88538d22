/*
 * Turns the argument list into a project file and a list of given options, checked against a fixed
 * table. An option is known by its table index throughout: FindOption yields it, Parse stores it
 * with the value, and GetValue looks it up again or falls back on the table's default. Parse stops
 * at the first bad argument and describes that one.
 */
#include "LaunchCommandLine.h"

#include "HttpUrl.h"
#include "LogQuote.h"

namespace
{
// Empty when the value can be used, else what is wrong with it; OutShown is the argument as
// the message may show it.
using FValueCheck = FString (*)(const FString& Arg, const FString& Value, FString& OutShown);

// One row per option. A null CheckValue means that any value which is not empty is accepted.
struct FOptionDefinition
{
    const TCHAR* Name;
    const TCHAR* DefaultValue;
    FValueCheck CheckValue;
};

// The upload URL as the HTTP module reads it, so that start-up refuses what no request
// could use. The message shows the value masked, as the module's warnings do.
FString CheckUploadURL(const FString& Arg, const FString& Value, FString& OutShown)
{
    FHttpUrl Parsed;
    FString Problem;
    if (Parsed.Parse(Value, Problem))
    {
        return FString();
    }
    // In -UploadURL=VALUE the equals sign is at index 10, so Left(11) keeps "-UploadURL=" and
    // FormatForLog supplies the rest.
    OutShown = Arg.Left(Arg.Find(TEXT("=")) + 1) + FHttpUrl::FormatForLog(Value);
    return TEXT("an absolute http or https URL with a host is needed; ") + Problem;
}

// Empty defaults mean "decided by the engine" (the project's own Content folder).
constexpr FOptionDefinition OptionTable[] = {
    {TEXT("UploadURL"), TEXT("http://127.0.0.1:8080/upload"), &CheckUploadURL},
    {TEXT("Content"), TEXT(""), nullptr},
};
// Follows the table, so a new row needs no change here; valid option indices run from 0 to
// NumOptions - 1.
constexpr int32 NumOptions = static_cast<int32>(sizeof(OptionTable) / sizeof(OptionTable[0]));

// Returns the row's index, or -1 for an unknown name, which callers must test before they index
// the table.
int32 FindOption(const FString& Name)
{
    for (int32 Index = 0; Index < NumOptions; ++Index)
    {
        if (Name.EqualsIgnoreCase(FString(OptionTable[Index].Name)))
        {
            return Index;
        }
    }
    return -1;
}

// Arguments are counted from 1 in messages, so Args[0] is argument 1.
FString ArgumentError(int32 ArgIndex, const FString& Shown, const FString& What)
{
    return FString::Printf(TEXT("Command line: argument %s %s: %s"), FString::FromInt(ArgIndex + 1), Shown, What);
}
}

bool FLaunchCommandLine::Parse(const TArray<FString>& Args, FString& OutError)
{
    // Cleared first, so that a second Parse keeps nothing of the one before.
    ProjectFile = FString();
    Given.Empty();
    for (int32 ArgIndex = 0; ArgIndex < Args.Num(); ++ArgIndex)
    {
        const FString& Arg = Args[ArgIndex];
        FString Shown = QuoteForLog(Arg);
        FString Error;
        if (Arg.StartsWith(TEXT("-")))
        {
            const int32 Equals = Arg.Find(TEXT("="));
            // In -Content=a/b the equals sign is at index 8, so Mid(1, 7) yields "Content".
            // Without one the whole rest is taken as the name, so that a bare -Content is
            // recognised and reported as lacking a value, not as unknown.
            const int32 OptionIndex = FindOption(Arg.Mid(1, Equals < 0 ? MAX_int32 : Equals - 1));
            if (OptionIndex < 0)
            {
                Error = TEXT("unknown option; the options are ") + DescribeOptions();
            }
            else if (Equals < 0 || Equals + 1 == Arg.Len())
            {
                // Covers -Content= as well: the sign at index 8 plus one equals the length 9, so
                // an empty value counts as missing.
                Error = FString::Printf(TEXT("the option needs a value, as in -%s=VALUE"), OptionTable[OptionIndex].Name);
            }
            else
            {
                // Repeats are found by table index, so -content=a followed by -Content=b is
                // refused too.
                for (const FGivenOption& Option : Given)
                {
                    if (Option.OptionIndex == OptionIndex)
                    {
                        Error = FString::Printf(TEXT("-%s is given more than once"), OptionTable[OptionIndex].Name);
                    }
                }
                const FString Value = Arg.Mid(Equals + 1);
                // The check runs only if no error was found yet. It may replace Shown, the form of
                // the argument that the error message below uses.
                if (Error.IsEmpty() && OptionTable[OptionIndex].CheckValue)
                {
                    Error = OptionTable[OptionIndex].CheckValue(Arg, Value, Shown);
                }
                if (Error.IsEmpty())
                {
                    Given.Add(FGivenOption{OptionIndex, Value});
                }
            }
        }
        else if (Arg.ToLower().EndsWith(TEXT(".uproject")))
        {
            if (!ProjectFile.IsEmpty())
            {
                Error = TEXT("a second project file; the command line names at most one");
            }
            // Also overwrites the first file when a second one was refused above; this does no
            // harm, as the error branch below clears ProjectFile.
            ProjectFile = Arg;
        }
        else
        {
            Error = TEXT("neither an option (-Name=Value) nor a project file (Name.uproject)");
        }
        if (!Error.IsEmpty())
        {
            OutError = ArgumentError(ArgIndex, Shown, Error);
            ProjectFile = FString();
            Given.Empty();
            return false;
        }
    }
    return true;
}

// OutValue is left untouched when the name is unknown.
bool FLaunchCommandLine::GetValue(const FString& Name, FString& OutValue) const
{
    const int32 OptionIndex = FindOption(Name);
    if (OptionIndex < 0)
    {
        return false;
    }
    // The default goes in first and a given value then replaces it. Parse admits each option once,
    // so at most one entry of Given matches.
    OutValue = OptionTable[OptionIndex].DefaultValue;
    for (const FGivenOption& Option : Given)
    {
        if (Option.OptionIndex == OptionIndex)
        {
            OutValue = Option.Value;
        }
    }
    return true;
}

TArray<FString> FLaunchCommandLine::GetOptionNames()
{
    TArray<FString> Names;
    for (const FOptionDefinition& Option : OptionTable)
    {
        Names.Add(FString(Option.Name));
    }
    return Names;
}

// With the present table this gives "-UploadURL=, -Content=": the first entry gets a bare dash,
// later ones a comma before it.
FString FLaunchCommandLine::DescribeOptions()
{
    FString Result;
    for (int32 Index = 0; Index < NumOptions; ++Index)
    {
        Result += Index ? TEXT(", -") : TEXT("-");
        Result += OptionTable[Index].Name;
        Result += TEXT("=");
    }
    return Result;
}
