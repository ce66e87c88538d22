/*
 * Checks the globals and registrations that static initialization leaves behind: the target name,
 * the project name buffer, the agnostic flag, the engine directory hint and the pending game
 * module. The last two tests call the target name setter themselves, at and just past its
 * capacity.
 */
#include "CoreGlobals.h"
#include "LaunchTestSupport.h"
#include "ModuleManager.h"
#include "PlatformMisc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Each test runs in a process of its own, so these see the state that the module's static
// initializers left, before any engine start-up.

TEST(StaticStartup, TargetNameIsTheModuleName)
{
    EXPECT_EQ(std::u16string(FPlatformMisc::GetUBTTargetName()), u"Plenvaro");
}

TEST(StaticStartup, ProjectNameBufferHoldsTheNameThenZerosToItsEnd)
{
    const std::u16string Expected = u"Plenvaro";
    // The loop covers the whole buffer, not just the text up to the first terminator: indexes 0 to
    // 7 hold the letters and the rest must be zero.
    for (int32 Index = 0; Index < ProjectNameCapacity; ++Index)
    {
        const char16_t Wanted = Index < static_cast<int32>(Expected.size()) ? Expected[Index] : 0;
        EXPECT_EQ(GInternalProjectName[Index], Wanted) << "character " << Index + 1;
    }
}

TEST(StaticStartup, GameIsNotAgnostic)
{
    EXPECT_FALSE(GIsGameAgnosticExe);
}

TEST(StaticStartup, EngineDirectoryHintLeadsFromTheStagedExecutableToTheBuildEngine)
{
    const std::string Hint = FString(GForeignEngineDir).ToUtf8();
    // Calling back() on an empty string is undefined, so the test has to stop here if the hint is
    // empty.
    ASSERT_FALSE(Hint.empty());
    EXPECT_EQ(Hint.back(), '/');
    EXPECT_EQ(Hint.rfind("../", 0), 0u) << Hint;
    // Joining with an absolute path would discard the staged folder, hence the check for a leading
    // "../" above. Both sides are normalized so that ".." parts and symbolic links do not make
    // equal folders differ.
    const std::filesystem::path Resolved = std::filesystem::weakly_canonical(std::filesystem::path(PLENVARO_TEST_STAGED_BINARIES) / Hint);
    EXPECT_EQ(Resolved, std::filesystem::weakly_canonical(PLENVARO_TEST_BUILD_ENGINE_DIR));
    EXPECT_TRUE(std::filesystem::is_directory(Resolved / "Binaries"));
}

TEST(StaticStartup, ModuleIsPendingUnderItsNameWithoutNumber)
{
    int32 Matches = 0;
    for (const FLazyName& Name : FModuleManager::Get().GetPendingStaticallyLinkedModuleNames())
    {
        if (std::u16string(Name.GetLiteral()) == u"Plenvaro")
        {
            ++Matches;
            EXPECT_EQ(Name.GetNumber(), NAME_NO_NUMBER_INTERNAL);
            EXPECT_TRUE(Name.IsLiteralWide());
            EXPECT_EQ(Name.Resolve(), FName(TEXT("Plenvaro")));
            EXPECT_EQ(Name.Resolve().GetNumber(), NAME_NO_NUMBER_INTERNAL);
        }
    }
    // Without this count the test would pass when no pending name matches, and a double
    // registration would go unnoticed.
    EXPECT_EQ(Matches, 1);
}

TEST(TargetName, NameFillingTheBufferIsCopiedWithItsTerminator)
{
    const std::u16string Longest(FPlatformMisc::TargetNameCapacity - 1, u'x');
    FPlatformMisc::SetUBTTargetName(Longest.c_str());
    EXPECT_EQ(std::u16string(FPlatformMisc::GetUBTTargetName()), Longest);
    // After 127 x characters, reading back just "A" proves that the terminator is written with the
    // shorter name.
    FPlatformMisc::SetUBTTargetName(TEXT("A"));
    EXPECT_EQ(std::u16string(FPlatformMisc::GetUBTTargetName()), u"A");
    // Puts the static initializer's name back, since the setter changes process-wide state.
    FPlatformMisc::SetUBTTargetName(TEXT("Plenvaro"));
}

TEST(TargetName, NameLongerThanTheBufferIsFatalAndChangesNothing)
{
    FScopedFatalCapture Capture;
    // 128 characters leave no room for the terminator, one more than the longest name accepted
    // above.
    const std::u16string TooLong(FPlatformMisc::TargetNameCapacity, u'x');
    try
    {
        FPlatformMisc::SetUBTTargetName(TooLong.c_str());
        FAIL() << "no fatal error";
    }
    catch (const FFatalError& Error)
    {
        EXPECT_NE(Error.Message.find("longer than the 127 characters"), std::string::npos) << Error.Message;
    }
    // A setter that copied first and measured afterwards would fail here.
    EXPECT_EQ(std::u16string(FPlatformMisc::GetUBTTargetName()), u"Plenvaro");
}
