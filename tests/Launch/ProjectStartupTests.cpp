/*
 * Checks how Settle turns a project file, a compiled-in name buffer and an engine directory hint
 * into a project name, a project directory and an engine directory. The fixture builds a small
 * staged tree in a temporary folder, and the tests read results both from the returned paths and
 * from the buffer, which Settle may rewrite. Settle also moves the process into BaseDir, so the
 * working directory is shared state that has to be put back.
 */
#include "CoreGlobals.h"
#include "LaunchTestSupport.h"
#include "ProjectStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace
{
// Root/Game/Binaries/Linux is the executable's folder, so "../../../" is Root.
class FProjectStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreviousDir = std::filesystem::current_path();
        Temp.MakeDir("Game/Binaries/Linux");
        SetBuffer(u"Plenvaro");
    }

    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the process has left the
        // temporary tree by the time Temp goes away.
        std::filesystem::current_path(PreviousDir);
    }

    void SetBuffer(const std::u16string& Name)
    {
        std::fill(std::begin(Buffer), std::end(Buffer), u'#');
        std::copy(Name.begin(), Name.end(), Buffer);
        // Zeros run from the end of the name to the end of the buffer, from index 8 for
        // "Plenvaro". Name must be shorter than ProjectNameCapacity, or no terminator is left.
        std::fill(Buffer + Name.size(), std::end(Buffer), 0);
    }

    // The default hint names a folder that SetUp does not create. ProjectNameBuffer refers to the
    // fixture's own Buffer, so a test can look there for what Settle wrote.
    FProjectStartupInputs Inputs(const char* ProjectFile, bool bAgnostic = false, const TCHAR* Hint = TEXT("../../../Foreign/Engine/"))
    {
        FProjectStartupInputs Result;
        Result.ProjectFile = FString::FromUtf8(ProjectFile);
        Result.ProjectNameBuffer = Buffer;
        Result.bIsGameAgnosticExe = bAgnostic;
        Result.ForeignEngineDir = Hint;
        Result.BaseDir = FString::FromUtf8((Temp.Path() / "Game/Binaries/Linux/").string());
        return Result;
    }

    // While Capture lives, a fatal error arrives here as an exception, and its message becomes the
    // result. If Settle returns normally, the fixed text at the end makes the caller's comparison
    // fail with a readable reason.
    std::string Fatal(const FProjectStartupInputs& StartupInputs)
    {
        FScopedFatalCapture Capture;
        try
        {
            FProjectStartup::Settle(StartupInputs);
        }
        catch (const FFatalError& Error)
        {
            return Error.Message;
        }
        return "(no fatal error)";
    }

    FScopedTempDir Temp;
    std::filesystem::path PreviousDir;
    TCHAR Buffer[ProjectNameCapacity];
};
}

TEST_F(FProjectStartupTest, MatchingOrMissingProjectFileKeepsTheCompiledInName)
{
    // The last path differs from the buffer in case and uses backslashes. It still matches, and
    // the result keeps the buffer's spelling, "Plenvaro".
    for (const char* ProjectFile : {"", "Plenvaro.uproject", "/games/Plenvaro/Plenvaro.uproject", "C:\\Games\\Plenvaro\\plenvaro.uproject"})
    {
        const FProjectPaths Paths = FProjectStartup::Settle(Inputs(ProjectFile));
        EXPECT_EQ(Utf8(Paths.ProjectName), "Plenvaro") << ProjectFile;
        EXPECT_EQ(Utf8(Paths.ProjectDir), "../../../Plenvaro/") << ProjectFile;
        EXPECT_EQ(std::u16string(Buffer), u"Plenvaro") << ProjectFile;
    }
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(Temp.Path() / "Game/Binaries/Linux"));
}

TEST_F(FProjectStartupTest, ProjectFileOfAnotherNameStopsANonAgnosticGame)
{
    EXPECT_EQ(Fatal(Inputs("../../Other.uproject")), "Non-agnostic games cannot load projects on cooked platforms - expected [Plenvaro], found [Other]");
    // The mismatch must be found before anything is written to the buffer.
    EXPECT_EQ(std::u16string(Buffer), u"Plenvaro");
}

TEST_F(FProjectStartupTest, EmptyOrNoneProjectNameCannotBeSet)
{
    for (const std::u16string& Name : {std::u16string(), std::u16string(u"None")})
    {
        SetBuffer(Name);
        EXPECT_EQ(Fatal(Inputs("")), "Could not set game name!");
    }
    // With a good name back in the buffer, only the project file can cause the failure: an
    // agnostic game takes "None" from it.
    SetBuffer(u"Plenvaro");
    EXPECT_EQ(Fatal(Inputs("None.uproject", true)), "Could not set game name!");
}

TEST_F(FProjectStartupTest, AgnosticGameTakesTheProjectFileNameUpTo63Characters)
{
    const FProjectPaths Paths = FProjectStartup::Settle(Inputs("dir/Other.uproject", true));
    EXPECT_EQ(Utf8(Paths.ProjectName), "Other");
    EXPECT_EQ(Utf8(Paths.ProjectDir), "../../../Other/");
    EXPECT_EQ(std::u16string(Buffer), u"Other");

    // 70 characters are cut to the 63 that fit, and the last slot holds the terminator.
    const std::string Long(70, 'L');
    FProjectStartup::Settle(Inputs((Long + ".uproject").c_str(), true));
    EXPECT_EQ(std::u16string(Buffer), std::u16string(ProjectNameCapacity - 1, u'L'));
    EXPECT_EQ(Buffer[ProjectNameCapacity - 1], 0);
}

TEST_F(FProjectStartupTest, BaseDirectoryThatCannotBeEnteredIsFatal)
{
    FProjectStartupInputs StartupInputs = Inputs("");
    StartupInputs.BaseDir = FString::FromUtf8((Temp.Path() / "Missing/").string());
    // A result of 0 from rfind with start 0 means the message begins with this text. What follows
    // the colon is left open.
    EXPECT_EQ(Fatal(StartupInputs).rfind("Could not enter the base directory \"" + (Temp.Path() / "Missing/").string() + "\": ", 0), 0u);
}

TEST_F(FProjectStartupTest, EngineDirectoryByTheBinariesRule)
{
    struct FCase
    {
        std::initializer_list<const char*> BinariesDirs;
        const TCHAR* Hint;
        const char* Expected;
    };
    // The hint wins only in the third case, where it has a Binaries folder and Root/Engine has
    // none. With both present, with neither, with a hinted folder that lacks Binaries, or with a
    // null hint, the answer stays "../../../Engine/".
    const FCase Cases[] = {
        {{"Engine/Binaries", "Foreign/Engine/Binaries"}, TEXT("../../../Foreign/Engine/"), "../../../Engine/"},
        {{"Engine/Binaries"}, TEXT("../../../Foreign/Engine/"), "../../../Engine/"},
        {{"Foreign/Engine/Binaries"}, TEXT("../../../Foreign/Engine/"), "../../../Foreign/Engine/"},
        {{"Foreign/Engine"}, TEXT("../../../Foreign/Engine/"), "../../../Engine/"},
        {{}, TEXT("../../../Foreign/Engine/"), "../../../Engine/"},
        {{"Foreign/Engine/Binaries"}, nullptr, "../../../Engine/"},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh tree for each case keeps folders made for an earlier one from changing the
        // choice.
        FScopedTempDir Layout;
        Layout.MakeDir("Game/Binaries/Linux");
        std::string Made;
        for (const char* Dir : Case.BinariesDirs)
        {
            Layout.MakeDir(Dir);
            Made += std::string(Dir) + " ";
        }
        FProjectStartupInputs StartupInputs = Inputs("", false, Case.Hint);
        StartupInputs.BaseDir = FString::FromUtf8((Layout.Path() / "Game/Binaries/Linux/").string());
        EXPECT_EQ(Utf8(FProjectStartup::Settle(StartupInputs).EngineDir), Case.Expected) << "with: " << Made;
        // Settle has entered Layout, so step out before Layout is destroyed at the end of this
        // pass.
        std::filesystem::current_path(PreviousDir);
    }
}

TEST(ProjectStartup, ProjectNameFromFile)
{
    // Both kinds of slash end the folder part, and only the last extension is dropped, so
    // "y.z.uproject" gives "y.z".
    const std::pair<const char*, const char*> Cases[] = {
        {"Plenvaro.uproject", "Plenvaro"}, {"a/b/Game.uproject", "Game"}, {"C:\\x\\y.z.uproject", "y.z"}, {"NoExtension", "NoExtension"},
    };
    for (const auto& [File, Name] : Cases)
    {
        EXPECT_EQ(Utf8(FProjectStartup::ProjectNameFromFile(FString::FromUtf8(File))), Name) << File;
    }
}
