#pragma once

#include "GraphError.h"
#include "GraphSyntax.h"

// Reads the statements of a content file, one per line:
//   import /Script/Plenvaro
//   text Name = "literal" | $UploadURL | Variable | Target.Function(Parameter: Value, ...)
//   bytes Name [= Value]      object Name = new ClassName | Value
//   Name = Value              Target.Function(Parameter: Value, ...)
//   print Name
class FGraphParser
{
public:
    // False with OutError at the first fault.
    static bool Parse(const std::vector<FGraphToken>& Tokens, FGraphScript& OutScript, FGraphError& OutError);
};
