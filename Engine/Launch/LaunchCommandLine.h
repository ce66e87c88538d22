#pragma once

#include "Array.h"
#include "UnrealString.h"

// The program's command line: at most one project file ("Name.uproject" or a path to
// one) and options of the form -Name=Value from a fixed table, each at most once.
class FLaunchCommandLine
{
public:
    // Arguments without the program name; -UploadURL= must be an absolute http or https URL
    // with a host, as the HTTP module reads it. On bad input returns false and names the
    // argument and what is wrong in OutError; the object is then left empty.
    bool Parse(const TArray<FString>& Args, FString& OutError);

    // Empty when the command line names no project file.
    const FString& GetProjectFile() const { return ProjectFile; }

    // The value of a known option (case-insensitive name), its default when the command
    // line does not give it; false for a name that is no option.
    bool GetValue(const FString& Name, FString& OutValue) const;

    // The options' names in table order.
    static TArray<FString> GetOptionNames();

    // "-UploadURL=, -Content=, ..." for messages.
    static FString DescribeOptions();

private:
    struct FGivenOption
    {
        int32 OptionIndex;
        FString Value;
    };

    FString ProjectFile;
    TArray<FGivenOption> Given;
};
