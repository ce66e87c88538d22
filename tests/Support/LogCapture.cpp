/*
 * Registers a log sink for the lifetime of the object and stores each message as a formatted
 * entry. The getters all go through Select, which filters the entries under the mutex that the
 * sink also takes, and hands back copies.
 */
#include "LogCapture.h"

FLogCapture::FLogCapture()
{
    Handle = FLog::AddSink([this](const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) {
        const std::string Name = FString(Category.Name).ToUtf8();
        const std::string Line = Name + ": " + FString(FLog::VerbosityName(Verbosity)).ToUtf8() + ": " + Message.ToUtf8();
        // The strings are built before locking, so the mutex covers only the append.
        std::lock_guard<std::mutex> Lock(Mutex);
        Entries.push_back(FEntry{Name, Verbosity, Line});
    });
}

FLogCapture::~FLogCapture()
{
    // The sink captured this, so it has to go before Mutex and Entries are destroyed.
    FLog::RemoveSink(Handle);
}

std::vector<std::string> FLogCapture::GetLines() const
{
    return Select(ELogVerbosity::Verbose, "");
}

std::vector<std::string> FLogCapture::GetErrors() const
{
    return Select(ELogVerbosity::Error, "");
}

std::vector<std::string> FLogCapture::GetWarnings(const std::string& Category) const
{
    return Select(ELogVerbosity::Warning, Category);
}

bool FLogCapture::ContainsError(const std::string& Fragment) const
{
    for (const std::string& Line : GetErrors())
    {
        if (Line.find(Fragment) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> FLogCapture::Select(ELogVerbosity Worst, const std::string& Category) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    std::vector<std::string> Lines;
    for (const FEntry& Entry : Entries)
    {
        // Smaller verbosity values are more severe: with Worst at Error, a Warning is left out.
        if (Entry.Verbosity <= Worst && (Category.empty() || Entry.Category == Category))
        {
            Lines.push_back(Entry.Line);
        }
    }
    return Lines;
}
