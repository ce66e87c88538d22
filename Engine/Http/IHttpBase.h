#pragma once

#include "Array.h"
#include "CoreTypes.h"
#include "UnrealString.h"

// What requests and responses have in common.
class IHttpBase
{
public:
    virtual ~IHttpBase() = default;

    virtual FString GetURL() const = 0;
    // The value of the first header of that name (case-insensitive), or an empty text.
    virtual FString GetHeader(const FString& HeaderName) const = 0;
    // Every header as "Name: Value", in order.
    virtual TArray<FString> GetAllHeaders() const = 0;
    virtual FString GetContentType() const { return GetHeader(TEXT("Content-Type")); }
    virtual const TArray<uint8>& GetContent() const = 0;
};
