#pragma once

#include "Logging.h"
#include "UnrealString.h"

#include <filesystem>
#include <string>

// Thrown instead of ending the process while a FScopedFatalCapture lives.
struct FFatalError
{
    std::string Message;
};

class FScopedFatalCapture
{
public:
    FScopedFatalCapture();
    ~FScopedFatalCapture();

private:
    FLog::FFatalHandler Previous;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class FScopedTempDir
{
public:
    FScopedTempDir();
    ~FScopedTempDir();
    const std::filesystem::path& Path() const { return Root; }
    // Makes the folder Relative (and its parents) below the root.
    void MakeDir(const std::string& Relative) const;

private:
    std::filesystem::path Root;
};

inline std::string Utf8(const FString& Text)
{
    return Text.ToUtf8();
}
