#pragma once

#include <string>
#include <string_view>

// UTF-16 code units from a fuzzer's bytes, so that ASCII stays readable in the seeds and
// every unit can be reached: a byte below 0x80 is that unit; any other byte introduces the
// unit of the next two bytes, high byte first. A unit cut off by the end is dropped.
std::u16string UnitsFromFuzzBytes(std::string_view Bytes);

// Ends the process with the check's description when it does not hold, so that the fuzzer
// keeps the input as a finding.
void FuzzCheck(bool bHolds, const char* What);
