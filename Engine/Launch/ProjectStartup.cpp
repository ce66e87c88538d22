/*
 * Settles which project runs and where its files lie. The name ends up in the caller's buffer,
 * either taken from the project file or already there, and is read back from it for everything
 * that follows. Settle then makes the base directory the working directory, which has to happen
 * before ChooseEngineDir, since that tests a relative path. The engine and project directories it
 * returns stay relative to that directory.
 */
#include "ProjectStartup.h"

#include "CoreGlobals.h"
#include "LaunchLog.h"
#include "LogQuote.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace
{
constexpr const TCHAR* DefaultEngineDir = TEXT("../../../Engine/");

// The error-code overload does not throw, so a folder that is missing or cannot be examined counts
// as having no binaries.
bool HasBinaries(const FString& Dir)
{
    std::error_code Error;
    return std::filesystem::is_directory(std::filesystem::path(Dir.ToUtf8()) / "Binaries", Error);
}

// Copies at most the buffer's capacity less one characters and always ends it with zero.
void CopyProjectName(TCHAR* Buffer, const FString& Name)
{
    const int32 Count = Name.Len() < ProjectNameCapacity - 1 ? Name.Len() : ProjectNameCapacity - 1;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Buffer[Index] = Name[Index];
    }
    Buffer[Count] = 0;
    Buffer[ProjectNameCapacity - 1] = 0;
}
}

FProjectPaths FProjectStartup::Settle(const FProjectStartupInputs& Inputs)
{
    TCHAR* const Buffer = Inputs.ProjectNameBuffer;
    if (!Inputs.ProjectFile.IsEmpty())
    {
        const FString FileProjectName = ProjectNameFromFile(Inputs.ProjectFile);
        // A game-agnostic executable takes its name from the file. Any other already has its name
        // in the buffer, and the file must match it without regard to case; the buffer's spelling
        // is kept.
        if (Inputs.bIsGameAgnosticExe)
        {
            CopyProjectName(Buffer, FileProjectName);
        }
        else if (!FileProjectName.EqualsIgnoreCase(FString(Buffer)))
        {
            UE_LOG(LogInit, Fatal, TEXT("Non-agnostic games cannot load projects on cooked platforms - expected [%s], found [%s]"),
                Buffer, EscapeForLog(FileProjectName));
        }
    }
    // Read back from the buffer, so a name cut to its capacity is the same here as for other
    // readers of the buffer.
    const FString ProjectName(Buffer);
    if (ProjectName.IsEmpty() || ProjectName == TEXT("None"))
    {
        UE_LOG(LogInit, Fatal, TEXT("Could not set game name!"));
    }

    std::error_code Error;
    // Changes the directory for the whole process, so relative paths used after this call start
    // from BaseDir.
    std::filesystem::current_path(std::filesystem::path(Inputs.BaseDir.ToUtf8()), Error);
    if (Error)
    {
        UE_LOG(LogInit, Fatal, TEXT("Could not enter the base directory %s: %s"), QuoteForLog(Inputs.BaseDir), FString::FromUtf8(Error.message()));
    }

    FProjectPaths Paths;
    Paths.ProjectName = ProjectName;
    Paths.BaseDir = Inputs.BaseDir;
    Paths.EngineDir = ChooseEngineDir(Inputs.ForeignEngineDir);
    // With the base directory /r/Demo/Binaries/Linux/ and the project Demo, three levels up is
    // /r/, so this means /r/Demo/.
    Paths.ProjectDir = FString::Printf(TEXT("../../../%s/"), ProjectName);
    UE_LOG(LogInit, Display, TEXT("Project: %s"), ProjectName);
    UE_LOG(LogInit, Display, TEXT("Base directory: %s"), EscapeForLog(Paths.BaseDir));
    UE_LOG(LogInit, Display, TEXT("Engine directory: %s"), Paths.EngineDir);
    UE_LOG(LogInit, Display, TEXT("Project directory: %s"), Paths.ProjectDir);
    return Paths;
}

// The default folder wins whenever it has binaries, and the foreign one, which may be null, is
// tried second. If neither has any, the default is returned all the same, so the result need not
// exist.
FString FProjectStartup::ChooseEngineDir(const TCHAR* ForeignEngineDir)
{
    if (HasBinaries(DefaultEngineDir))
    {
        return DefaultEngineDir;
    }
    if (ForeignEngineDir && HasBinaries(ForeignEngineDir))
    {
        return ForeignEngineDir;
    }
    return DefaultEngineDir;
}

FString FProjectStartup::GetExecutableDir()
{
    std::error_code Error;
    // On Linux this link names the running executable, whatever the working directory or the
    // program name it was started with.
    const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error)
    {
        UE_LOG(LogInit, Fatal, TEXT("Could not find the executable's folder: %s"), FString::FromUtf8(Error.message()));
    }
    // parent_path leaves no slash at the end, so one is added, as the other directories in
    // FProjectPaths have it.
    return FString::FromUtf8(Executable.parent_path().string() + "/");
}

// Takes what follows the last slash or backslash and drops the last extension only.
// Games/My.Game.uproject has Start 6 and the last dot of the remaining name at 7, which leaves
// My.Game. A file called just .uproject gives an empty name.
FString FProjectStartup::ProjectNameFromFile(const FString& ProjectFile)
{
    int32 Start = 0;
    for (int32 Index = 0; Index < ProjectFile.Len(); ++Index)
    {
        if (ProjectFile[Index] == TEXT('/') || ProjectFile[Index] == TEXT('\\'))
        {
            Start = Index + 1;
        }
    }
    FString Name = ProjectFile.Mid(Start);
    int32 Dot = -1;
    for (int32 Index = 0; Index < Name.Len(); ++Index)
    {
        if (Name[Index] == TEXT('.'))
        {
            Dot = Index;
        }
    }
    return Dot < 0 ? Name : Name.Left(Dot);
}
