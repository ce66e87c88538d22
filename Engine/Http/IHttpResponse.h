#pragma once

#include "IHttpBase.h"

// The outcome of a request that the server answered.
class IHttpResponse : public IHttpBase
{
public:
    virtual int32 GetResponseCode() const = 0;
    // The body as UTF-8 text.
    virtual FString GetContentAsString() const = 0;
};
