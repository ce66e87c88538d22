/*
 * Passes the bytes to the shared decoder and returns its units.
 */
#include "Utf8ToTCHAR.h"

#include "StringConv.h"

TArray<TCHAR> FUtf8ToTCHAR::Convert(std::string_view Utf8)
{
    return StringConv::DecodeUtf8(Utf8);
}
