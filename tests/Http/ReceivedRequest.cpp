/*
 * Turns the receiver's line-based text into request records and looks up headers in them. ParseAll
 * reads a key from each line, fills the current record and stores it at the "end" line. Header
 * values, bodies, form errors and file fields travel as hex, which keeps spaces and line breaks
 * from splitting a word or a line.
 */
#include "ReceivedRequest.h"

#include <sstream>
#include <strings.h>

namespace
{
// Decodes two digits per byte, so "4869" becomes "Hi". A single digit left at the end is ignored,
// and a pair that doesn't start with a hex digit makes std::stoi throw.
std::string FromHex(const std::string& Hex)
{
    std::string Result;
    Result.reserve(Hex.size() / 2);
    for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    {
        Result.push_back(static_cast<char>(std::stoi(Hex.substr(Index, 2), nullptr, 16)));
    }
    return Result;
}

bool SameName(const std::string& A, const std::string& B)
{
    return strcasecmp(A.c_str(), B.c_str()) == 0;
}
}

int FReceivedRequest::CountHeader(const std::string& Name) const
{
    int Count = 0;
    for (const auto& Header : Headers)
    {
        Count += SameName(Header.first, Name) ? 1 : 0;
    }
    return Count;
}

// Returns the first match when a name is repeated. A missing header and one with an empty value
// both give an empty string; CountHeader tells them apart.
std::string FReceivedRequest::GetHeader(const std::string& Name) const
{
    for (const auto& Header : Headers)
    {
        if (SameName(Header.first, Name))
        {
            return Header.second;
        }
    }
    return {};
}

std::vector<std::string> FReceivedRequest::GetHeaderNames() const
{
    std::vector<std::string> Names;
    for (const auto& Header : Headers)
    {
        Names.push_back(Header.first);
    }
    return Names;
}

// Records keep the order of the text. Lines with an unknown key are skipped, and a record without
// its "end" line is not returned.
std::vector<FReceivedRequest> FReceivedRequest::ParseAll(const std::string& Text)
{
    std::vector<FReceivedRequest> Result;
    std::istringstream Lines(Text);
    std::string Line;
    FReceivedRequest Current;
    while (std::getline(Lines, Line))
    {
        std::istringstream Words(Line);
        std::string Key;
        Words >> Key;
        if (Key == "request")
        {
            Current = FReceivedRequest();
            Words >> Current.Id;
        }
        else if (Key == "method")
        {
            Words >> Current.Method;
        }
        else if (Key == "path")
        {
            Words >> Current.Path;
        }
        else if (Key == "peer")
        {
            Words >> Current.PeerPort;
        }
        else if (Key == "header")
        {
            std::string Name, Value;
            Words >> Name >> Value;
            Current.Headers.emplace_back(Name, FromHex(Value));
        }
        else if (Key == "bodysize")
        {
            Words >> Current.BodySize;
        }
        else if (Key == "body")
        {
            std::string Hex;
            Words >> Hex;
            Current.Body = FromHex(Hex);
        }
        else if (Key == "formerror")
        {
            std::string Hex;
            Words >> Hex;
            Current.FormError = FromHex(Hex);
        }
        else if (Key == "file")
        {
            std::string Name, FileName, MimeType, Size, Digest, Data;
            // Fields are told apart by position alone, so Size and Digest are read just to reach
            // Data.
            Words >> Name >> FileName >> MimeType >> Size >> Digest >> Data;
            Current.Files.push_back(FReceivedFile{FromHex(Name), FromHex(FileName), FromHex(MimeType), FromHex(Data)});
        }
        else if (Key == "end")
        {
            Result.push_back(std::move(Current));
            // A moved-from record has unspecified contents, so a new one replaces it before
            // further lines are read.
            Current = FReceivedRequest();
        }
    }
    return Result;
}
