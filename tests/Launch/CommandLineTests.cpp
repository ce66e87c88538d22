/*
 * Checks how FLaunchCommandLine turns arguments into a project file and named option values, and
 * the exact message for arguments it rejects. Args builds the input and Value reads an option
 * back, so the tests compare plain strings. Each parse uses a fresh object.
 */
#include "LaunchCommandLine.h"
#include "LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
TArray<FString> Args(std::initializer_list<const char*> Values)
{
    TArray<FString> Result;
    for (const char* Value : Values)
    {
        Result.Add(FString::FromUtf8(Value));
    }
    return Result;
}

std::string Value(const FLaunchCommandLine& CommandLine, const char* Name)
{
    FString Result;
    // Not fatal: an unknown name is reported with its text and the test goes on.
    EXPECT_TRUE(CommandLine.GetValue(FString::FromUtf8(Name), Result)) << Name;
    return Result.ToUtf8();
}
}

TEST(LaunchCommandLine, DefaultsWithoutArguments)
{
    FLaunchCommandLine CommandLine;
    FString Error;
    ASSERT_TRUE(CommandLine.Parse(Args({}), Error));
    EXPECT_TRUE(CommandLine.GetProjectFile().IsEmpty());
    EXPECT_EQ(Value(CommandLine, "UploadURL"), "http://127.0.0.1:8080/upload");
    EXPECT_EQ(Value(CommandLine, "Content"), "");
    FString Unused;
    // An undeclared name makes GetValue return false, unlike Content, which is known but empty.
    EXPECT_FALSE(CommandLine.GetValue(TEXT("Nope"), Unused));
}

TEST(LaunchCommandLine, OptionsAndProjectFile)
{
    FLaunchCommandLine CommandLine;
    FString Error;
    // The value runs from the first equals sign to the end, so "a=b" and the space in "Other
    // Content" survive. Option names match in any case, here and in the lookup of UPLOADURL.
    ASSERT_TRUE(CommandLine.Parse(Args({"../Games/Plenvaro.uproject", "-uploadurl=http://[::1]:9/a=b", "-Content=Other Content/x.graph"}), Error)) << Error.ToUtf8();
    EXPECT_EQ(CommandLine.GetProjectFile().ToUtf8(), "../Games/Plenvaro.uproject");
    EXPECT_EQ(Value(CommandLine, "UPLOADURL"), "http://[::1]:9/a=b");
    EXPECT_EQ(Value(CommandLine, "Content"), "Other Content/x.graph");
}

TEST(LaunchCommandLine, BadArgumentsAreNamedWithWhatIsWrong)
{
    struct FCase
    {
        std::initializer_list<const char*> Arguments;
        const char* Message;
    };
    // Arguments count from 1. The message quotes the argument as typed but names the option in its
    // declared spelling, so "-content=b" is reported as -Content.
    const FCase Cases[] = {
        {{"-Bogus=1"}, "Command line: argument 1 \"-Bogus=1\": unknown option; the options are -UploadURL=, -Content="},
        {{"-UploadURL"}, "Command line: argument 1 \"-UploadURL\": the option needs a value, as in -UploadURL=VALUE"},
        {{"-Content="}, "Command line: argument 1 \"-Content=\": the option needs a value, as in -Content=VALUE"},
        {{"-Content=a", "-content=b"}, "Command line: argument 2 \"-content=b\": -Content is given more than once"},
        {{"A.uproject", "B.uproject"}, "Command line: argument 2 \"B.uproject\": a second project file; the command line names at most one"},
        {{"-UploadURL=http://127.0.0.1/x", "stray"}, "Command line: argument 2 \"stray\": neither an option (-Name=Value) nor a project file (Name.uproject)"},
    };
    for (const FCase& Case : Cases)
    {
        FLaunchCommandLine CommandLine;
        FString Error;
        EXPECT_FALSE(CommandLine.Parse(Args(Case.Arguments), Error));
        EXPECT_EQ(Error.ToUtf8(), Case.Message);
        // A failed parse leaves the defaults, even where an earlier argument was good: A.uproject
        // and the first -UploadURL value are not kept.
        EXPECT_TRUE(CommandLine.GetProjectFile().IsEmpty());
        EXPECT_EQ(Value(CommandLine, "UploadURL"), "http://127.0.0.1:8080/upload");
    }
}
