/*
 * Scoped helpers for tests: one turns fatal errors into FFatalError exceptions until it is
 * destroyed, the other owns a temporary folder.
 */
#include "LaunchTestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace
{
[[noreturn]] void ThrowFatal(const FString& Message)
{
    throw FFatalError{Message.ToUtf8()};
}
}

FScopedFatalCapture::FScopedFatalCapture()
    : Previous(FLog::SetFatalHandler(&ThrowFatal))
{
}

FScopedFatalCapture::~FScopedFatalCapture()
{
    FLog::SetFatalHandler(Previous);
}

FScopedTempDir::FScopedTempDir()
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "PlenvaroTest.XXXXXX").string();
    // mkdtemp replaces the X characters in Pattern itself, so Root is set only afterwards.
    if (!mkdtemp(Pattern.data()))
    {
        throw std::runtime_error("mkdtemp failed");
    }
    Root = Pattern;
}

FScopedTempDir::~FScopedTempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code Error;
    std::filesystem::remove_all(Root, Error);
}

void FScopedTempDir::MakeDir(const std::string& Relative) const
{
    std::filesystem::create_directories(Root / Relative);
}
