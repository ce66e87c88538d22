#pragma once

#include "CoreTypes.h"

class UFunction;

// Checks script code before it runs: every opcode known, every operand inside the code,
// every variable and object reference valid, every call made to a native function of a
// class that is bound to an entry point, of the right kind and with arguments of its
// parameters' kinds, the code ending with EX_Return, its value and EX_EndOfScript.
class FScriptVerifier
{
public:
    // Expressions nest at most this deep below a statement (at depth 0); deeper code is
    // refused. Far above any real graph's nesting, and at a few KiB of native stack per
    // level even under AddressSanitizer, far below an 8 MiB stack.
    static constexpr int32 MaxDepth = 256;

    // Logs an engine error naming the function, the offset and the fault; false then.
    static bool Verify(const UFunction* Function);
    // The size in bytes of the expression at Offset of code that has been verified.
    static int32 ExpressionSize(const UFunction* Function, int32 Offset);
};
