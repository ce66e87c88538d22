#pragma once

#include "GraphError.h"
#include "GraphSyntax.h"
#include "NameTypes.h"

#include <utility>
#include <vector>

class UFunction;
class UObject;

// Command-line values that content names as $Name, with their values.
using FGraphCommandLineValues = std::vector<std::pair<FString, FString>>;

// A "print Name" of a compiled graph: the function's output parameter that receives the
// variable's value when the graph has run.
struct FGraphPrint
{
    FString VariableName;
    int32 Line = 0;
    int32 ParameterIndex = 0;
};

struct FCompiledGraph
{
    UFunction* Function = nullptr;
    std::vector<FGraphPrint> Prints;
};

// Resolves a content file's statements through the reflection system (classes in the
// imported packages, their functions and parameters by name) and writes them as one
// script function of the engine's virtual machine.
class FGraphCompiler
{
public:
    // False with OutError at the first fault; nothing is built then.
    static bool Compile(const FGraphScript& Script, const FGraphCommandLineValues& Values, UObject* Outer, FName FunctionName,
                        FCompiledGraph& OutGraph, FGraphError& OutError);
};
