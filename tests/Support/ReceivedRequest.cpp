/*
 * Turns the receiver's text dump into request records and answers header lookups on them. ParseAll
 * splits each line at spaces, and the first field decides which part of the current record the
 * line fills; an end line moves the record to the result. Header values, bodies and file parts
 * arrive as hex, so spaces and line breaks in them can't disturb the splitting. Lines with an
 * unknown key are skipped.
 */
#include "ReceivedRequest.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace
{
std::string FromHex(const std::string& Hex)
{
    std::string Result;
    Result.reserve(Hex.size() / 2);
    // Takes two digits per byte: "4869" gives "Hi". An odd last digit is ignored, and std::stoi
    // throws if a pair doesn't start with a number.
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

// Splits on single spaces, keeping empty fields (an empty text is an empty hex field).
std::vector<std::string> SplitFields(const std::string& Line)
{
    // Starting with one empty field guarantees that Fields[0] exists, even for an empty line.
    std::vector<std::string> Fields(1);
    for (char Char : Line)
    {
        if (Char == ' ')
        {
            Fields.emplace_back();
        }
        else
        {
            Fields.back().push_back(Char);
        }
    }
    return Fields;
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

std::vector<FReceivedRequest> FReceivedRequest::ParseAll(const std::string& Text)
{
    std::vector<FReceivedRequest> Result;
    std::istringstream Lines(Text);
    std::string Line;
    FReceivedRequest Current;
    while (std::getline(Lines, Line))
    {
        const std::vector<std::string> Fields = SplitFields(Line);
        // A missing field reads as "", so a short line yields empty texts or 0 instead of an
        // out-of-range access.
        const auto Field = [&Fields](std::size_t Index) { return Index < Fields.size() ? Fields[Index] : std::string(); };
        const std::string& Key = Fields[0];
        if (Key == "request")
        {
            Current = FReceivedRequest();
            Current.Id = std::atoi(Field(1).c_str());
        }
        else if (Key == "method")
        {
            Current.Method = Field(1);
        }
        else if (Key == "path")
        {
            // The path is not hex, so it is cut from the raw line to keep its spaces: for "path /a
            // b" the text from index 5 is "/a b". The min covers a bare "path", where index 5
            // would lie past the end and substr would throw.
            Current.Path = Line.substr(std::min(Line.size(), Key.size() + 1));
        }
        else if (Key == "peer")
        {
            Current.PeerPort = std::atoi(Field(1).c_str());
        }
        else if (Key == "header")
        {
            Current.Headers.emplace_back(Field(1), FromHex(Field(2)));
        }
        else if (Key == "bodysize")
        {
            Current.BodySize = std::strtoull(Field(1).c_str(), nullptr, 10);
        }
        else if (Key == "body")
        {
            Current.Body = FromHex(Field(1));
        }
        else if (Key == "formerror")
        {
            Current.FormError = FromHex(Field(1));
        }
        else if (Key == "file")
        {
            // Fields 4 and 5 are not read; the content is in field 6.
            Current.Files.push_back(FReceivedFile{FromHex(Field(1)), FromHex(Field(2)), FromHex(Field(3)), FromHex(Field(6))});
        }
        else if (Key == "end")
        {
            Result.push_back(std::move(Current));
            // A moved-from record has unspecified contents, so the next one starts from a fresh
            // object.
            Current = FReceivedRequest();
        }
    }
    return Result;
}
