#pragma once

#include "UnrealString.h"

#include <string>

struct Curl_URL;

// A URL as libcurl's URL API reads it. Requests hand this very parse to their transfer
// (CURLOPT_CURLU) and start-up checks the command line with it, so that what is checked,
// what is logged and what is used are one reading.
class FHttpUrl
{
public:
    FHttpUrl();
    ~FHttpUrl();
    FHttpUrl(const FHttpUrl&) = delete;
    FHttpUrl& operator=(const FHttpUrl&) = delete;

    // Takes URL when it is an absolute http or https URL with a host and no control
    // character; else returns false and says what is wrong in OutProblem, which holds
    // nothing of the URL but its scheme.
    bool Parse(const FString& URL, FString& OutProblem);
    // Frees the parse; a URL kept for later holds no libcurl memory.
    void Reset();
    // The parse for the transfer; valid after a successful Parse until Reset.
    Curl_URL* GetHandle() const { return Handle; }
    bool IsSecure() const { return bSecure; }
    // Port and host, as libcurl groups connections to one host; valid like GetHandle.
    const std::string& GetHostKey() const { return HostKey; }

    // The URL for a log line, quoted: scheme, host, port and path as libcurl reads them,
    // userinfo (user, password, options), query and fragment each as "***";
    // <unparsable URL> and nothing of it when libcurl does not read it as a URL.
    static FString FormatForLog(const FString& URL);

private:
    Curl_URL* Handle = nullptr;
    std::string HostKey;
    bool bSecure = false;
};
