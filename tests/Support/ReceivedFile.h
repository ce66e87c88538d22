#pragma once

#include <string>

// One file part as the receiver's multipart parser (busboy) saw it.
struct FReceivedFile
{
    std::string Name;
    std::string FileName;
    std::string MimeType;
    std::string Data;
};
