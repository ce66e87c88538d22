#pragma once

#include "Array.h"
#include "MultipartPart.h"
#include "Object.h"
#include "UnrealString.h"

// A multipart/form-data form (RFC 7578): collects file parts under one boundary of its
// own and renders them as a request body. Empty until the first part gives it its
// boundary; after that it only grows.
class UHttpMultipartFormData : public UObject
{
    DECLARE_CLASS_BODY(UHttpMultipartFormData, UObject)

public:
    // Leaves the three fields empty and without storage.
    explicit UHttpMultipartFormData(const FObjectInitializer& ObjectInitializer);

    // Releases each part's Content then Header, first part to last, then the Parts
    // storage, ClosingDelimiter and Boundary, then runs UObject's destructor.
    ~UHttpMultipartFormData() override;

    // Appends one file part; the first call on a form makes its boundary.
    void AddFilePart(const FString& FieldName, const FString& FileName, const FString& ContentType, const TArray<uint8>& FileContent);

    // Appends the body to OutBytes; appends nothing, and logs a warning naming the size,
    // when the body would take OutBytes past MAX_int32 bytes.
    void BuildPayload(TArray<uint8>& OutBytes) const;

    // "multipart/form-data; boundary=" and the boundary (empty before the first part).
    FString GetContentType() const;

    // Read-only views of the fields, for tests and diagnostics. Only AddFilePart changes them; it may
    // move the records behind GetParts(), so references to records do not outlive it.
    const FString& GetBoundary() const { return Boundary; }
    const FString& GetClosingDelimiter() const { return ClosingDelimiter; }
    const TArray<FMultipartPart>& GetParts() const { return Parts; }

private:
    // Declaration order is release order reversed; the destructor relies on it.
    FString Boundary;
    FString ClosingDelimiter;
    TArray<FMultipartPart> Parts;
};
