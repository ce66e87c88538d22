#pragma once

#include "Array.h"
#include "BlueprintFunctionLibrary.h"
#include "UnrealString.h"

// Script library: CSV upload as a one-part multipart/form-data POST, and text to UTF-8.
class UHttpUploader : public UBlueprintFunctionLibrary
{
    DECLARE_CLASS_BODY(UHttpUploader, UBlueprintFunctionLibrary)

public:
    explicit UHttpUploader(const FObjectInitializer& ObjectInitializer);
    ~UHttpUploader() override;

    // The UTF-8 form of the text up to its first NUL, without terminator; an empty
    // array, and a warning naming the size, when that form would exceed
    // StringConv::MaxUtf8Length bytes.
    static TArray<uint8> ConvertStringToBytes(const FString& InString);

    // Sends FileContent as the file part "file" (text/csv) of a new form to URL by
    // POST; returns without waiting and reports nothing. A body too large to build is
    // not sent; BuildPayload warns of it.
    static void UploadCSV(const FString& URL, const FString& FileName, const TArray<uint8>& FileContent);
};
