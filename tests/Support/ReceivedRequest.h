#pragma once

#include "ReceivedFile.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One request as the receiver recorded it; texts are the bytes that went over the wire.
struct FReceivedRequest
{
    int Id = 0;
    std::string Method;
    std::string Path;
    // The client's port: requests on one connection share it.
    int PeerPort = 0;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::size_t BodySize = 0;
    std::string Body;
    std::string FormError;
    std::vector<FReceivedFile> Files;

    // Header names compare case-insensitively (RFC 9110, 5.1).
    int CountHeader(const std::string& Name) const;
    // The value of the first header of that name, "" if none.
    std::string GetHeader(const std::string& Name) const;
    std::vector<std::string> GetHeaderNames() const;

    // Reads the receiver's line format (tools/receiver/receiver.js); a record without its
    // end line is dropped.
    static std::vector<FReceivedRequest> ParseAll(const std::string& Text);
};
