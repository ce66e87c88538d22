#pragma once

#include "GraphError.h"

#include <string_view>
#include <vector>

// Splits the UTF-8 text of a content file into tokens. Text literals take the escapes
// \uXXXX (any UTF-16 code unit, lone surrogates and NUL included), \r, \n, \t, \" and \\;
// "#" starts a comment that runs to the end of the line.
class FGraphLexer
{
public:
    // False with OutError at the first fault; the tokens then end before it.
    static bool Tokenize(std::string_view Source, std::vector<FGraphToken>& OutTokens, FGraphError& OutError);
};
