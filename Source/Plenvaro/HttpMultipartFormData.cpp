#include "HttpMultipartFormData.h"

#include "Guid.h"
#include "PlenvaroLog.h"
#include "StringConv.h"
#include "TCHARToUTF8.h"

#include <span>

namespace
{
struct FHeaderEscape
{
    TCHAR Char;
    const TCHAR* Replacement;
};

// The HTML standard's multipart/form-data encoding of names: a line break or a quote
// could otherwise end the quoted parameter or the header line.
constexpr FHeaderEscape NameEscapes[] = {
    {TEXT('\n'), TEXT("%0A")},
    {TEXT('\r'), TEXT("%0D")},
    {TEXT('"'), TEXT("%22")},
};

// Content-Type is not quoted, so only a line break could add a header line.
constexpr FHeaderEscape ValueEscapes[] = {
    {TEXT('\n'), TEXT("%0A")},
    {TEXT('\r'), TEXT("%0D")},
};

constexpr const TCHAR* BoundaryPrefix = TEXT("----UE4Boundary");
constexpr const TCHAR* PartHeaderFormat = TEXT("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n");
constexpr const TCHAR* ContentTypeFormat = TEXT("multipart/form-data; boundary=%s");
constexpr uint8 PartSeparator[] = {'\r', '\n'};

const TCHAR* FindReplacement(TCHAR Char, std::span<const FHeaderEscape> Escapes)
{
    for (const FHeaderEscape& Escape : Escapes)
    {
        if (Escape.Char == Char)
        {
            return Escape.Replacement;
        }
    }
    return nullptr;
}

// A text for the header: its units up to the first NUL, each escaped character replaced.
// It copies only when it replaces something; otherwise it points at the text itself, or
// at a literal when that is empty, so a form's still empty fields are never pointed at.
class FHeaderText
{
public:
    FHeaderText(const FString& Text, std::span<const FHeaderEscape> Escapes)
        : Units(*Text)
    {
        const TCHAR* Cursor = Units;
        while (*Cursor && !FindReplacement(*Cursor, Escapes))
        {
            ++Cursor;
        }
        if (!*Cursor)
        {
            Units = Cursor == Units ? TEXT("") : Units;
            return;
        }
        const TCHAR* Run = Units;
        for (; *Cursor; ++Cursor)
        {
            if (const TCHAR* Replacement = FindReplacement(*Cursor, Escapes))
            {
                Escaped.AppendChars(Run, static_cast<int32>(Cursor - Run));
                Escaped.Append(Replacement);
                Run = Cursor + 1;
            }
        }
        Escaped.AppendChars(Run, static_cast<int32>(Cursor - Run));
        Units = *Escaped;
    }
    UE_NONCOPYABLE(FHeaderText)

    // Zero-terminated.
    const TCHAR* Get() const { return Units; }

private:
    FString Escaped;
    const TCHAR* Units;
};

int64 Utf8Size(const FString& Text)
{
    return StringConv::CountUtf8ToNul(*Text, Text.Len()).Utf8Len;
}

void AppendUtf8(TArray<uint8>& OutBytes, const FString& Text)
{
    const FTCHARToUTF8 Converted(Text);
    if (Converted.IsValid())
    {
        OutBytes.Append(Converted.Get(), static_cast<int32>(Converted.Length()));
    }
}
}

UHttpMultipartFormData::UHttpMultipartFormData(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UHttpMultipartFormData::~UHttpMultipartFormData() = default;

void UHttpMultipartFormData::AddFilePart(const FString& FieldName, const FString& FileName, const FString& ContentType, const TArray<uint8>& FileContent)
{
    // Taken before the boundary is made: any of the texts may be one of this form's own fields.
    const FHeaderText HeaderFieldName(FieldName, NameEscapes);
    const FHeaderText HeaderFileName(FileName, NameEscapes);
    const FHeaderText HeaderContentType(ContentType, ValueEscapes);
    if (Boundary.IsEmpty())
    {
        FString Digits;
        FGuid::NewGuid().AppendDigits(Digits);
        Boundary = BoundaryPrefix + Digits;
        ClosingDelimiter = TEXT("\r\n--") + Boundary + TEXT("--\r\n");
    }
    FString Header = FString::Printf(PartHeaderFormat, Boundary, HeaderFieldName.Get(), HeaderFileName.Get(), HeaderContentType.Get());
    Parts.Add(FMultipartPart{std::move(Header), FileContent});
}

void UHttpMultipartFormData::BuildPayload(TArray<uint8>& OutBytes) const
{
    // Sized in 64 bits first, so that a body that would take OutBytes past MAX_int32 leaves
    // it untouched. No sum can wrap: each byte counted stands for at least two thirds of a
    // byte the form holds in memory.
    const int64 Room = static_cast<int64>(MAX_int32) - OutBytes.Num();
    int64 BodySize = Utf8Size(ClosingDelimiter);
    for (int32 Index = 0; Index < Parts.Num(); ++Index)
    {
        const int64 Separator = Index > 0 ? static_cast<int64>(sizeof(PartSeparator)) : 0;
        BodySize += Separator + Utf8Size(Parts[Index].Header) + Parts[Index].Content.Num();
    }
    if (BodySize > Room)
    {
        UE_LOG(LogPlenvaro, Warning, TEXT("BuildPayload refused a body of %s bytes: behind the %s bytes already in the array it would pass %s bytes; nothing was appended"),
               FString::FromInt64(BodySize), FString::FromInt(OutBytes.Num()), FString::FromInt(MAX_int32));
        return;
    }
    for (int32 Index = 0; Index < Parts.Num(); ++Index)
    {
        if (Index > 0)
        {
            OutBytes.Append(PartSeparator, static_cast<int32>(sizeof(PartSeparator)));
        }
        AppendUtf8(OutBytes, Parts[Index].Header);
        OutBytes.Append(Parts[Index].Content);
    }
    AppendUtf8(OutBytes, ClosingDelimiter);
}

FString UHttpMultipartFormData::GetContentType() const
{
    return FString::Printf(ContentTypeFormat, Boundary);
}
