#include "FuzzSupport.h"
#include "GarbageCollection.h"
#include "HttpMultipartFormData.h"
#include "Package.h"
#include "UObjectGlobals.h"
#include "Utf8Reference.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Forms of arbitrary parts, their bodies checked against the layout of RFC 2046 and 7578
// written out here on its own: each part opens with "--" and the boundary on a line of
// its own, parts are separated by CR LF, the closing line ends the body, and the sizes add
// up.
namespace
{
constexpr std::size_t MaxParts = 6;
constexpr std::size_t MaxTextBytes = 80;
constexpr std::size_t MaxContentBytes = 600;
constexpr std::size_t MaxPrefixBytes = 3;
constexpr const char* BoundaryPrefix = "----UE4Boundary";
constexpr std::size_t BoundaryLength = 47;
// A header's bytes besides its three texts, and the closing line's with its leading CR LF.
constexpr std::size_t FixedHeaderBytes = 123;
constexpr std::size_t ClosingBytes = 55;

struct FFuzzPart
{
    std::u16string FieldName;
    std::u16string FileName;
    std::u16string ContentType;
    std::string Content;
};

// The text as it stands in the header, up to its first NUL: line breaks, and in the quoted
// names also the quote, written as the HTML standard's form encoding writes them.
std::string HeaderUtf8(const std::u16string& Text, bool bQuoted)
{
    std::u16string Escaped;
    for (const char16_t Unit : Text.substr(0, Text.find(u'\0')))
    {
        if (Unit == u'\n')
        {
            Escaped += u"%0A";
        }
        else if (Unit == u'\r')
        {
            Escaped += u"%0D";
        }
        else if (Unit == u'"' && bQuoted)
        {
            Escaped += u"%22";
        }
        else
        {
            Escaped += Unit;
        }
    }
    const std::vector<uint8_t> Bytes = ReferenceUtf8(Escaped);
    return std::string(Bytes.begin(), Bytes.end());
}

bool IsBoundary(const std::string& Boundary)
{
    if (Boundary.size() != BoundaryLength || Boundary.rfind(BoundaryPrefix, 0) != 0)
    {
        return false;
    }
    for (std::size_t Index = std::char_traits<char>::length(BoundaryPrefix); Index < Boundary.size(); ++Index)
    {
        const char Digit = Boundary[Index];
        if (!((Digit >= '0' && Digit <= '9') || (Digit >= 'A' && Digit <= 'F')))
        {
            return false;
        }
    }
    return true;
}

std::size_t CountOccurrences(const std::string& Haystack, const std::string& Needle)
{
    std::size_t Count = 0;
    for (std::size_t At = Haystack.find(Needle); At != std::string::npos; At = Haystack.find(Needle, At + 1))
    {
        ++Count;
    }
    return Count;
}

FString ToText(const std::u16string& Units)
{
    return FString(static_cast<int32>(Units.size()), Units.data());
}

std::string ToBytes(const TArray<uint8>& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

void CheckForm(const UHttpMultipartFormData& Form, const std::vector<FFuzzPart>& Parts, const std::string& Prefix)
{
    TArray<uint8> Built(reinterpret_cast<const uint8*>(Prefix.data()), static_cast<int32>(Prefix.size()));
    Form.BuildPayload(Built);
    const std::string Body = ToBytes(Built);
    FuzzCheck(Body.compare(0, Prefix.size(), Prefix) == 0, "the bytes already in the array stay in front");

    const std::string Boundary = Form.GetBoundary().ToUtf8();
    FuzzCheck(Form.GetContentType().ToUtf8() == "multipart/form-data; boundary=" + Boundary, "the content type names the boundary");
    if (Parts.empty())
    {
        FuzzCheck(Boundary.empty() && Body == Prefix, "an empty form has no boundary and no body");
        return;
    }
    FuzzCheck(IsBoundary(Boundary), "the boundary is the prefix and 32 uppercase hexadecimal digits");

    const std::string Opening = "--" + Boundary + "\r\n";
    const std::string Closing = "\r\n--" + Boundary + "--\r\n";
    std::string Expected = Prefix;
    std::size_t Size = ClosingBytes + 2 * (Parts.size() - 1);
    for (std::size_t Index = 0; Index < Parts.size(); ++Index)
    {
        const FFuzzPart& Part = Parts[Index];
        const std::string FieldName = HeaderUtf8(Part.FieldName, true);
        const std::string FileName = HeaderUtf8(Part.FileName, true);
        const std::string ContentType = HeaderUtf8(Part.ContentType, false);
        if (Index > 0)
        {
            Expected += "\r\n";
        }
        Expected += Opening + "Content-Disposition: form-data; name=\"" + FieldName + "\"; filename=\"" + FileName + "\"\r\nContent-Type: " + ContentType
            + "\r\n\r\n" + Part.Content;
        Size += FixedHeaderBytes + FieldName.size() + FileName.size() + ContentType.size() + Part.Content.size();
    }
    Expected += Closing;

    FuzzCheck(Body.size() - Prefix.size() == Size, "the body's size is the sum of its headers, contents, separators and closing line");
    FuzzCheck(Body.compare(Body.size() - Closing.size(), Closing.size(), Closing) == 0, "the closing line ends the body");
    // Content is not escaped, but it cannot hold a boundary it never saw.
    FuzzCheck(CountOccurrences(Body, Opening) == Parts.size(), "one opening boundary line per part");
    FuzzCheck(CountOccurrences(Body, "--" + Boundary + "--") == 1, "one closing delimiter");
    FuzzCheck(Body == Expected, "the body is the parts' headers and contents, separated by CR LF, then the closing line");

    TArray<uint8> Again;
    Form.BuildPayload(Again);
    FuzzCheck(ToBytes(Again) == Body.substr(Prefix.size()), "building again gives the same body");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProcessNewlyLoadedUObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider Provider(Data, Size);
    const std::string Prefix = Provider.ConsumeBytesAsString(Provider.ConsumeIntegralInRange<std::size_t>(0, MaxPrefixBytes));
    std::vector<FFuzzPart> Parts;
    while (Provider.remaining_bytes() > 0 && Parts.size() < MaxParts)
    {
        FFuzzPart Part;
        Part.FieldName = UnitsFromFuzzBytes(Provider.ConsumeRandomLengthString(MaxTextBytes));
        Part.FileName = UnitsFromFuzzBytes(Provider.ConsumeRandomLengthString(MaxTextBytes));
        Part.ContentType = UnitsFromFuzzBytes(Provider.ConsumeRandomLengthString(MaxTextBytes));
        Part.Content = Provider.ConsumeRandomLengthString(MaxContentBytes);
        Parts.push_back(std::move(Part));
    }

    UHttpMultipartFormData* Form = NewObject<UHttpMultipartFormData>(GetTransientPackage());
    for (const FFuzzPart& Part : Parts)
    {
        const TArray<uint8> Content(reinterpret_cast<const uint8*>(Part.Content.data()), static_cast<int32>(Part.Content.size()));
        Form->AddFilePart(ToText(Part.FieldName), ToText(Part.FileName), ToText(Part.ContentType), Content);
    }
    CheckForm(*Form, Parts, Prefix);
    CollectGarbage();
    return 0;
}
