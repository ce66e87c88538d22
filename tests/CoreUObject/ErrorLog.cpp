/*
 * Registers a log sink on construction and removes it on destruction, storing error lines as UTF-8
 * in between.
 */
#include "ErrorLog.h"

#include "Logging.h"

FErrorLog::FErrorLog()
{
    Handle = FLog::AddSink([this](const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) {
        // Keeps Error and the verbosities ordered before it.
        if (Verbosity <= ELogVerbosity::Error)
        {
            Errors.push_back(FString(Category.Name).ToUtf8() + ": " + Message.ToUtf8());
        }
    });
}

FErrorLog::~FErrorLog()
{
    // The sink captured this, so it must not outlive the object.
    FLog::RemoveSink(Handle);
}

bool FErrorLog::Contains(const std::string& Fragment) const
{
    for (const std::string& Line : Errors)
    {
        if (Line.find(Fragment) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
