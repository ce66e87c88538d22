#pragma once

#include "GraphToken.h"

#include <memory>
#include <vector>

struct FGraphCall;

enum class EGraphExpressionKind : uint8
{
    // "text with \u00E9scapes"
    TextLiteral,
    // $UploadURL: a command-line value
    CommandLineValue,
    // Name
    Variable,
    // Target.Function(Parameter: Value, ...)
    Call,
    // new ClassName
    NewObject,
};

struct FGraphExpression
{
    EGraphExpressionKind Kind = EGraphExpressionKind::TextLiteral;
    FGraphLocation Location;
    // The literal's code units, the value's, variable's or class's name.
    FString Name;
    std::unique_ptr<FGraphCall> Call;
};

struct FGraphArgument
{
    FString Parameter;
    FGraphLocation Location;
    FGraphExpression Value;
};

struct FGraphCall
{
    // A variable holding an object, or a class for a static function.
    FString Target;
    FGraphLocation TargetLocation;
    FString Function;
    FGraphLocation FunctionLocation;
    std::vector<FGraphArgument> Arguments;
};

enum class EGraphVariableKind : uint8
{
    Text,
    Bytes,
    Object,
};

enum class EGraphStatementKind : uint8
{
    // import /Script/Plenvaro
    Import,
    // text Name [= Value] | bytes Name [= Value] | object Name = Value
    Declare,
    // Name = Value
    Assign,
    // Target.Function(...)
    Call,
    // print Value
    Print,
};

struct FGraphStatement
{
    EGraphStatementKind Kind = EGraphStatementKind::Call;
    FGraphLocation Location;
    // The package path, or the declared or assigned variable.
    FString Name;
    FGraphLocation NameLocation;
    EGraphVariableKind VariableKind = EGraphVariableKind::Text;
    bool bHasValue = false;
    FGraphExpression Value;
};

// One content file: its statements in order.
struct FGraphScript
{
    std::vector<FGraphStatement> Statements;
};
