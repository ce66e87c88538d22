#pragma once

#include "Array.h"
#include "CoreTypes.h"

#include <string_view>

// UTF-8 to engine text units, by StringConv::DecodeUtf8: ill-formed sequences become U+FFFD.
struct FUtf8ToTCHAR
{
    static TArray<TCHAR> Convert(std::string_view Utf8);
};
