#pragma once

#include "CoreTypes.h"

#include <array>

class FFrame;
class UFunction;
class UObject;
struct FOutParmRec;

// The script virtual machine: its opcode handlers and the runner of script functions.

// Evaluates the expression whose opcode the frame has just read into Result (null when
// the value is not wanted).
using FExprHandler = void (*)(FFrame& Stack, UObject* Context, void* const Result);

// One handler per opcode value; a value that cannot stand as an expression fails the frame.
extern const std::array<FExprHandler, 256> GNatives;

// Verifies Function's code, then runs it on Object: fresh locals take the input parameters
// from Parms, output parameters are the caller's storage in OutParms, the value of
// EX_Return goes to ReturnValue. False after an engine error.
bool RunScriptFunction(UObject* Object, UFunction* Function, void* Parms, FOutParmRec* OutParms, void* ReturnValue);
