/*
 * Checks a parsed graph against the engine's reflection data and writes it as bytecode through
 * FScriptBuilder. Compile walks the statements twice with a fresh FCompilerState: the first walk
 * finds faults and collects the prints, the second declares the print parameters and writes the
 * code that is kept. Within a walk, a Check method must accept an expression before EmitExpression
 * writes it, since emitting ignores lookup failures. Statements are handled in file order, so a
 * name has to be imported or declared before its use.
 */
#include "GraphCompiler.h"

#include "ArrayProperty.h"
#include "Class.h"
#include "FlatIndex.h"
#include "Function.h"
#include "LogQuote.h"
#include "ObjectProperty.h"
#include "Package.h"
#include "Property.h"
#include "Script.h"
#include "UObjectGlobals.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// Indexed by EGraphVariableKind.
constexpr const TCHAR* KindNames[] = {TEXT("text"), TEXT("bytes"), TEXT("an object")};
// Indexed the same way as KindNames; a new variable kind needs an entry in both tables, at its
// enum position.
constexpr EPropertyGenFlags KindProperties[] = {EPropertyGenFlags::Str, EPropertyGenFlags::Array, EPropertyGenFlags::Object};

// Class has a meaning only for objects. Null there stands for an object whose class is not known
// more closely.
struct FValueType
{
    EGraphVariableKind Kind = EGraphVariableKind::Text;
    UClass* Class = nullptr;
};

struct FVariable
{
    // The declaring statement's name, which outlives the compilation.
    const FString* Name = nullptr;
    FValueType Type;
    // The number the script builder gave the local, used when emitting code. It is not the
    // position in FCompilerState::Variables.
    int32 Index = 0;
    int32 Line = 0;
};

// A resolved call: the function, and for each parameter but the return value, the argument.
struct FResolvedCall
{
    UFunction* Function = nullptr;
    bool bOnObject = false;
    // Set only when bOnObject is true; it points into FCompilerState::Variables. A call on a class
    // leaves it null.
    const FVariable* Object = nullptr;
    // In the order of the function's parameters, not the order written in the graph. The
    // expressions belong to the parsed script.
    std::vector<const FGraphExpression*> Arguments;
};

// The hash must agree with FString equality: names that compare equal need equal hashes, or map
// lookups miss them.
struct FNameHash
{
    std::size_t operator()(const FString& Name) const { return GetTypeHash(Name); }
};

template <typename T>
using TNameMap = std::unordered_map<FString, T, FNameHash>;

FString DescribeType(const FValueType& Type)
{
    if (Type.Kind == EGraphVariableKind::Object && Type.Class)
    {
        return FString::Printf(TEXT("an object of class %s"), Type.Class->GetName());
    }
    return KindNames[static_cast<int32>(Type.Kind)];
}

// Maps an engine property to the type that graphs know. For any other kind it returns false and
// leaves OutType as it was.
bool TypeFromProperty(const FProperty* Property, FValueType& OutType)
{
    switch (Property->GetKind())
    {
    case EPropertyGenFlags::Str:
        OutType = {EGraphVariableKind::Text, nullptr};
        return true;
    case EPropertyGenFlags::Array:
        OutType = {EGraphVariableKind::Bytes, nullptr};
        return true;
    case EPropertyGenFlags::Object:
        OutType = {EGraphVariableKind::Object, CastField<FObjectProperty>(Property)->GetPropertyClass()};
        return true;
    default:
        return false;
    }
}

// Kinds must match exactly; there is no conversion. For objects, a wanted class accepts itself and
// its subclasses, and a missing wanted class accepts any object. A value of unknown class does not
// fit a wanted class.
bool Fits(const FValueType& Value, const FValueType& Wanted)
{
    if (Value.Kind != Wanted.Kind)
    {
        return false;
    }
    return Value.Kind != EGraphVariableKind::Object || !Wanted.Class || (Value.Class && Value.Class->IsChildOf(Wanted.Class));
}

// A const reference carries CPF_OutParm as well, so the const flag is what tells an input passed
// by reference from a real output.
bool IsOutput(const FProperty* Parameter)
{
    return Parameter->HasAnyPropertyFlags(CPF_OutParm) && !Parameter->HasAnyPropertyFlags(CPF_ConstParm | CPF_ReturnParm);
}

// Keeps the order of the property list, which is the order in which EmitExpression writes the
// arguments. Locals share that list and are skipped for lack of CPF_Parm.
std::vector<FProperty*> CallParameters(const UFunction* Function)
{
    std::vector<FProperty*> Parameters;
    for (FProperty* Property = Function->ChildProperties; Property; Property = Property->Next)
    {
        if (Property->HasAnyPropertyFlags(CPF_Parm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            Parameters.push_back(Property);
        }
    }
    return Parameters;
}

// The state of one pass over the script. It keeps references to the command-line values and the
// error, and pointers to names in the script, so all of these must outlive it.
class FCompilerState
{
public:
    FCompilerState(const FGraphCommandLineValues& InValues, FGraphError& InError) : Values(InValues), Error(InError) {}

    // Checks everything and writes the code. Without PrintTypes it collects the prints
    // into InOutPrints; with them it declares their parameters first and fills them.
    bool CompileInto(const FGraphScript& Script, FScriptBuilder& Builder, std::vector<FGraphPrint>& InOutPrints, const std::vector<FValueType>& PrintTypes)
    {
        // A graph without prints has this false in its second pass too. That changes nothing in
        // the code, as there is no print statement to collect or fill.
        bEmitPrints = !PrintTypes.empty();
        // A declaration adds at most one variable, so this count is enough to keep both tables
        // from growing during the pass.
        const std::size_t Declarations = static_cast<std::size_t>(std::count_if(Script.Statements.begin(), Script.Statements.end(),
                                                                               [](const FGraphStatement& Statement) { return Statement.Kind == EGraphStatementKind::Declare; }));
        Variables.reserve(Declarations);
        VariableIndex.Reserve(Declarations);
        for (std::size_t Index = 0; Index < PrintTypes.size(); ++Index)
        {
            const FString Name = FString::Printf(TEXT("(print %s)"), FString::FromInt(static_cast<int32>(Index) + 1));
            // InOutPrints needs an entry for each print type, in the same order. The first one
            // becomes "(print 1)", and the index stored here is what FContentGraph::Run later uses
            // to find the value.
            InOutPrints[Index].ParameterIndex = Builder.AddParameter(*Name, KindProperties[static_cast<int32>(PrintTypes[Index].Kind)], CPF_OutParm, PrintTypes[Index].Class);
        }
        for (const FGraphStatement& Statement : Script.Statements)
        {
            if (!CompileStatement(Statement, Builder, InOutPrints))
            {
                return false;
            }
        }
        // The function itself returns nothing; printed values leave through the output parameters.
        Builder.Return().Nothing().EndOfScript();
        return true;
    }

    // Moves the list out, so call it once, after CompileInto has succeeded.
    std::vector<FValueType> TakePrintTypes() { return std::move(FoundPrintTypes); }

private:
    // Returns false always, so that callers can record a fault and leave in one statement. As they
    // all stop at once, the first fault is the one reported.
    bool Fail(const FGraphLocation& Location, const FString& Message)
    {
        Error = {Location, Message};
        return false;
    }

    const FVariable* FindVariable(const FString& Name) const
    {
        // The index yields positions in Variables by hash. Different names can share a hash, so
        // the name itself is compared as well. A negative result means not found.
        const int32 Found = VariableIndex.Find(GetTypeHash(Name), [&](int32 Index) { return *Variables[static_cast<std::size_t>(Index)].Name == Name; });
        return Found >= 0 ? &Variables[static_cast<std::size_t>(Found)] : nullptr;
    }

    // Function and parameter names, made once each rather than at every call.
    FName NameOf(const FString& Text)
    {
        const auto Known = Names.find(Text);
        return Known != Names.end() ? Known->second : Names.emplace(Text, FName(*Text)).first->second;
    }

    bool FindImportedClass(const FString& Name, const FGraphLocation& Location, UClass*& OutClass)
    {
        // A class once found stays the first match: imports are only ever added behind.
        if (const auto Known = ImportedClasses.find(Name); Known != ImportedClasses.end())
        {
            OutClass = Known->second;
            return true;
        }
        // Packages are tried in the order of the import statements, so if two hold a class of this
        // name, the one imported first wins.
        for (const FString& Package : Imports)
        {
            UPackage* Found = FindPackage(*Package);
            if (UClass* Class = Found ? FindObject<UClass>(Found, *Name) : nullptr)
            {
                ImportedClasses.emplace(Name, Class);
                OutClass = Class;
                return true;
            }
        }
        // Builds the list for the message: two imports A and B read "A, B", and without any the
        // text stays "none imported".
        FString Searched = TEXT("none imported");
        for (std::size_t Index = 0; Index < Imports.size(); ++Index)
        {
            Searched = Index ? Searched + TEXT(", ") + Imports[Index] : Imports[Index];
        }
        return Fail(Location, FString::Printf(TEXT("unknown name %s: no variable of that name and no class of that name in the imported packages (%s)"), QuoteForLog(Name), Searched));
    }

    bool CompileStatement(const FGraphStatement& Statement, FScriptBuilder& Builder, std::vector<FGraphPrint>& Prints)
    {
        switch (Statement.Kind)
        {
        case EGraphStatementKind::Import:
            if (!FindPackage(*Statement.Name))
            {
                return Fail(Statement.NameLocation, FString::Printf(TEXT("unknown package %s"), QuoteForLog(Statement.Name)));
            }
            Imports.push_back(Statement.Name);
            return true;
        case EGraphStatementKind::Declare:
            return CompileDeclaration(Statement, Builder);
        case EGraphStatementKind::Assign:
        {
            const FVariable* Variable = FindVariable(Statement.Name);
            if (!Variable)
            {
                return Fail(Statement.NameLocation, FString::Printf(TEXT("undeclared variable %s"), QuoteForLog(Statement.Name)));
            }
            return CompileLet(*Variable, Statement.Value, Builder);
        }
        case EGraphStatementKind::Call:
        {
            FValueType Unused;
            // The && keeps a faulty call from being emitted, and the comma turns the void emit
            // into true. Passing false accepts functions that return nothing; a returned value is
            // dropped.
            return CheckExpression(Statement.Value, false, Unused) && (EmitExpression(Statement.Value, Builder), true);
        }
        case EGraphStatementKind::Print:
        {
            const FVariable* Variable = FindVariable(Statement.Name);
            if (!Variable)
            {
                return Fail(Statement.NameLocation, FString::Printf(TEXT("undeclared variable %s"), QuoteForLog(Statement.Name)));
            }
            if (!HasRoomForVariable(Statement.Location, [] { return FString(TEXT("this print")); }))
            {
                return false;
            }
            if (bEmitPrints)
            {
                // Before the push below, the size of FoundPrintTypes is the number of prints met
                // so far, so the third print fills Prints[2]. This works because both passes meet
                // the prints in the same order. The value is copied at this point of the script,
                // so a later assignment to the variable does not change what is printed.
                Builder.Let().LocalVariable(Prints[FoundPrintTypes.size()].ParameterIndex).LocalVariable(Variable->Index);
            }
            else
            {
                // The 0 is a placeholder; the second pass stores the real parameter index before
                // it writes any statement.
                Prints.push_back(FGraphPrint{Statement.Name, Statement.Location.Line, 0});
            }
            FoundPrintTypes.push_back(Variable->Type);
            return true;
        }
        }
        return false;
    }

    bool CompileDeclaration(const FGraphStatement& Statement, FScriptBuilder& Builder)
    {
        if (const FVariable* Existing = FindVariable(Statement.Name))
        {
            return Fail(Statement.NameLocation, FString::Printf(TEXT("%s is already declared on line %s"), QuoteForLog(Statement.Name), FString::FromInt(Existing->Line)));
        }
        FValueType Type{Statement.VariableKind, nullptr};
        if (Statement.bHasValue)
        {
            FValueType ValueType;
            // The value is checked before the variable is added, so an initial value that names
            // its own variable is reported as undeclared.
            if (!CheckExpression(Statement.Value, true, ValueType))
            {
                return false;
            }
            // Comparing kinds is enough here: the declaration names no class, so there is none to
            // fit yet.
            if (ValueType.Kind != Type.Kind)
            {
                return Fail(Statement.Value.Location, FString::Printf(TEXT("%s is %s, but the value is %s"), QuoteForLog(Statement.Name), KindNames[static_cast<int32>(Type.Kind)], DescribeType(ValueType)));
            }
            // An object variable takes the class of its first value for good. Declared with a new
            // Child, it later accepts a Child or a subclass, but not a plain Parent.
            Type.Class = ValueType.Class;
        }
        else if (Type.Kind == EGraphVariableKind::Object)
        {
            // Without a value there would be no class, and calls on the variable are looked up in
            // that class.
            return Fail(Statement.NameLocation, FString::Printf(TEXT("object variable %s needs a value, as in object %s = new ClassName"), QuoteForLog(Statement.Name), Statement.Name));
        }
        if (!HasRoomForVariable(Statement.NameLocation, [&Statement] { return QuoteForLog(Statement.Name); }))
        {
            return false;
        }
        const int32 Index = Builder.AddLocal(*Statement.Name, KindProperties[static_cast<int32>(Type.Kind)], Type.Class);
        // Must come before the push: the current size is the position the new variable is about to
        // get. With two variables declared, the third is indexed as 2.
        VariableIndex.Add(GetTypeHash(Statement.Name), static_cast<int32>(Variables.size()));
        Variables.push_back(FVariable{&Statement.Name, Type, Index, Statement.NameLocation.Line});
        if (Statement.bHasValue)
        {
            Builder.Let().LocalVariable(Index);
            EmitExpression(Statement.Value, Builder);
        }
        return true;
    }

    // The checking pass counts the variables in the order of the file: each declaration
    // takes one, and so does each print (the output parameter that carries its value).
    // Describe names the new variable, and is called only for the message.
    template <typename TDescribe>
    bool HasRoomForVariable(const FGraphLocation& Location, TDescribe&& Describe)
    {
        // With 3 variables and 2 prints so far, Taken is 5, and the message would call the next
        // one variable 6.
        const int32 Taken = static_cast<int32>(Variables.size() + FoundPrintTypes.size());
        // When prints are emitted, the checking pass has already accepted the whole file, so the
        // count is not tested again.
        if (bEmitPrints || Taken < FScriptBuilder::MaxVariables)
        {
            return true;
        }
        return Fail(Location, FString::Printf(TEXT("too many variables: %s would be variable %s, and a graph holds at most %s (each print takes one)"), Describe(),
                                              FString::FromInt(Taken + 1), FString::FromInt(FScriptBuilder::MaxVariables)));
    }

    // Compiles an assignment. The whole value is checked against the variable's type before
    // anything is written, then the target is emitted ahead of the value.
    bool CompileLet(const FVariable& Variable, const FGraphExpression& Value, FScriptBuilder& Builder)
    {
        FValueType ValueType;
        if (!CheckExpression(Value, true, ValueType))
        {
            return false;
        }
        if (!Fits(ValueType, Variable.Type))
        {
            return Fail(Value.Location, FString::Printf(TEXT("%s is %s, but the value is %s"), QuoteForLog(*Variable.Name), DescribeType(Variable.Type), DescribeType(ValueType)));
        }
        Builder.Let().LocalVariable(Variable.Index);
        EmitExpression(Value, Builder);
        return true;
    }

    // Checks an expression; bNeedsValue for one whose value is used.
    bool CheckExpression(const FGraphExpression& Expression, bool bNeedsValue, FValueType& OutType)
    {
        // Emits nothing. Nested calls come back here through CheckCall and MatchArguments, so one
        // call at the top checks the whole tree.
        switch (Expression.Kind)
        {
        case EGraphExpressionKind::TextLiteral:
            OutType = {EGraphVariableKind::Text, nullptr};
            return true;
        case EGraphExpressionKind::CommandLineValue:
            OutType = {EGraphVariableKind::Text, nullptr};
            if (!FindCommandLineValue(Expression.Name))
            {
                FString Known;
                for (std::size_t Index = 0; Index < Values.size(); ++Index)
                {
                    // Puts the separator before all but the first name, so values A and B are
                    // listed as "$A, $B".
                    Known += (Index ? TEXT(", $") : TEXT("$")) + Values[Index].first;
                }
                return Fail(Expression.Location, FString::Printf(TEXT("unknown command-line value \"$%s\"; the values are %s"), Expression.Name, Known));
            }
            return true;
        case EGraphExpressionKind::Variable:
            if (const FVariable* Variable = FindVariable(Expression.Name))
            {
                OutType = Variable->Type;
                return true;
            }
            return Fail(Expression.Location, FString::Printf(TEXT("undeclared variable %s"), QuoteForLog(Expression.Name)));
        case EGraphExpressionKind::NewObject:
        {
            UClass* Class = nullptr;
            if (!FindImportedClass(Expression.Name, Expression.Location, Class))
            {
                return false;
            }
            // Has to be refused here, because EmitExpression creates the object without looking at
            // the class flags.
            if (Class->HasAnyClassFlags(CLASS_Abstract))
            {
                return Fail(Expression.Location, FString::Printf(TEXT("class %s is abstract; no object of it can be made"), Class->GetName()));
            }
            OutType = {EGraphVariableKind::Object, Class};
            return true;
        }
        case EGraphExpressionKind::Call:
            return CheckCall(*Expression.Call, bNeedsValue, OutType);
        }
        return false;
    }

    // Case is ignored, so $name finds Name; among entries that differ only in case, the first
    // wins. The returned pointer leads into the caller's values.
    const FString* FindCommandLineValue(const FString& Name) const
    {
        for (const auto& Entry : Values)
        {
            if (Entry.first.EqualsIgnoreCase(Name))
            {
                return &Entry.second;
            }
        }
        return nullptr;
    }

    // Finds the function behind a call. A variable is looked for first and so hides an imported
    // class of the same name. Out must be freshly constructed, since the fields for a call on an
    // object are set only in that case.
    bool ResolveCall(const FGraphCall& Call, FResolvedCall& Out)
    {
        UClass* Class = nullptr;
        if (const FVariable* Variable = FindVariable(Call.Target))
        {
            if (Variable->Type.Kind != EGraphVariableKind::Object)
            {
                return Fail(Call.TargetLocation, FString::Printf(TEXT("%s is %s; functions are called on objects and classes"), QuoteForLog(Call.Target), KindNames[static_cast<int32>(Variable->Type.Kind)]));
            }
            // Lookup uses the class the variable was declared with, even if it now holds an object
            // of a subclass that has more functions.
            Class = Variable->Type.Class;
            Out.bOnObject = true;
            Out.Object = Variable;
        }
        else if (!FindImportedClass(Call.Target, Call.TargetLocation, Class))
        {
            return false;
        }
        Out.Function = Class->FindFunctionByName(NameOf(Call.Function));
        // A function that exists but is not callable from graphs gets the same message as one that
        // does not exist.
        if (!Out.Function || !Out.Function->HasAnyFunctionFlags(FUNC_BlueprintCallable))
        {
            return Fail(Call.FunctionLocation, FString::Printf(TEXT("class %s has no function %s that graphs can call"), Class->GetName(), QuoteForLog(Call.Function)));
        }
        const FString FunctionName = Out.Function->GetName();
        if (Out.bOnObject && Out.Function->IsStatic())
        {
            return Fail(Call.FunctionLocation, FString::Printf(TEXT("%s is static; call it on its class, as in %s.%s(...)"), QuoteForLog(FunctionName), Class->GetName(), FunctionName));
        }
        if (!Out.bOnObject && !Out.Function->IsStatic())
        {
            return Fail(Call.FunctionLocation, FString::Printf(TEXT("%s is not static; call it on an object of class %s"), QuoteForLog(FunctionName), Class->GetName()));
        }
        return true;
    }

    // Checks the target, the arguments and then the result. A function without a return value
    // passes if bNeedsValue is false, and OutType is then left untouched.
    bool CheckCall(const FGraphCall& Call, bool bNeedsValue, FValueType& OutType)
    {
        FResolvedCall Resolved;
        if (!ResolveCall(Call, Resolved) || !MatchArguments(Call, Resolved, true))
        {
            return false;
        }
        const FProperty* Return = Resolved.Function->GetReturnProperty();
        if (Return)
        {
            TypeFromProperty(Return, OutType);
        }
        else if (bNeedsValue)
        {
            return Fail(Call.FunctionLocation, FString::Printf(TEXT("%s gives no value"), QuoteForLog(Resolved.Function->GetName())));
        }
        return true;
    }

    // Gives each parameter its argument; bCheckValues checks the arguments' values too,
    // which code generation, on checked calls, leaves out.
    bool MatchArguments(const FGraphCall& Call, FResolvedCall& Resolved, bool bCheckValues)
    {
        const FString FunctionName = Resolved.Function->GetName();
        const std::vector<FProperty*> Parameters = CallParameters(Resolved.Function);
        // Null marks a parameter that has no argument yet; the tests for doubled and missing
        // arguments both depend on it.
        Resolved.Arguments.assign(Parameters.size(), nullptr);
        for (const FGraphArgument& Argument : Call.Arguments)
        {
            // One past the last parameter means no match: with 3 parameters, a Slot still at 3
            // after the search is an unknown name.
            std::size_t Slot = Parameters.size();
            const FName ParameterName = NameOf(Argument.Parameter);
            for (std::size_t Index = 0; Index < Parameters.size(); ++Index)
            {
                if (Parameters[Index]->GetFName() == ParameterName)
                {
                    Slot = Index;
                }
            }
            if (Slot == Parameters.size())
            {
                return Fail(Argument.Location, FString::Printf(TEXT("%s has no parameter %s"), QuoteForLog(FunctionName), QuoteForLog(Argument.Parameter)));
            }
            if (Resolved.Arguments[Slot])
            {
                return Fail(Argument.Location, FString::Printf(TEXT("argument %s is given twice"), QuoteForLog(Argument.Parameter)));
            }
            const FProperty* Parameter = Parameters[Slot];
            Resolved.Arguments[Slot] = &Argument.Value;
            if (!bCheckValues)
            {
                continue;
            }
            FValueType Wanted;
            TypeFromProperty(Parameter, Wanted);
            // The function writes its result through this argument, so it needs a variable as the
            // place to store it; a literal or a call result has none.
            if (IsOutput(Parameter) && Argument.Value.Kind != EGraphExpressionKind::Variable)
            {
                return Fail(Argument.Value.Location, FString::Printf(TEXT("parameter %s is an output; it takes a variable of %s"), QuoteForLog(Parameter->GetName()), DescribeType(Wanted)));
            }
            FValueType ValueType;
            if (!CheckExpression(Argument.Value, true, ValueType))
            {
                return false;
            }
            if (!Fits(ValueType, Wanted))
            {
                return Fail(Argument.Value.Location, FString::Printf(TEXT("parameter %s takes %s, but the value is %s"), QuoteForLog(Parameter->GetName()), DescribeType(Wanted), DescribeType(ValueType)));
            }
        }
        // There are no default values: outputs and inputs alike must be given. For parameters A, B
        // and C with arguments C and A, slot 1 is still null and B is reported missing.
        for (std::size_t Index = 0; Index < Parameters.size(); ++Index)
        {
            if (!Resolved.Arguments[Index])
            {
                return Fail(Call.FunctionLocation, FString::Printf(TEXT("missing argument %s of %s"), QuoteForLog(Parameters[Index]->GetName()), QuoteForLog(FunctionName)));
            }
        }
        return true;
    }

    // Writes a checked expression.
    void EmitExpression(const FGraphExpression& Expression, FScriptBuilder& Builder)
    {
        // The expression must have passed CheckExpression in this same pass. The lookups below
        // repeat those of the check and so succeed, which is why their results are used or dropped
        // without a test.
        switch (Expression.Kind)
        {
        case EGraphExpressionKind::TextLiteral:
            Builder.StringConst(Expression.Name);
            return;
        case EGraphExpressionKind::CommandLineValue:
            // The value is written into the script as a constant, so the compiled function is tied
            // to the command line it was built with.
            Builder.StringConst(*FindCommandLineValue(Expression.Name));
            return;
        case EGraphExpressionKind::Variable:
            Builder.LocalVariable(FindVariable(Expression.Name)->Index);
            return;
        case EGraphExpressionKind::NewObject:
        {
            UClass* Class = nullptr;
            FindImportedClass(Expression.Name, Expression.Location, Class);
            Builder.NewObject(Class);
            return;
        }
        case EGraphExpressionKind::Call:
        {
            FResolvedCall Resolved;
            ResolveCall(*Expression.Call, Resolved);
            MatchArguments(*Expression.Call, Resolved, false);
            if (Resolved.bOnObject)
            {
                // The object comes ahead of the call, so that the function runs on it and not on
                // the object executing the script.
                Builder.Context().LocalVariable(Resolved.Object->Index);
            }
            Builder.Call(Resolved.Function);
            // Follows parameter order: if a call names B first and then A, but the function
            // declares A and B, the value for A is written first. The end marker after the loop
            // closes the list, even an empty one.
            for (const FGraphExpression* Argument : Resolved.Arguments)
            {
                EmitExpression(*Argument, Builder);
            }
            Builder.EndFunctionParms();
            return;
        }
        }
    }

    const FGraphCommandLineValues& Values;
    FGraphError& Error;
    std::vector<FString> Imports;
    // Caches successful lookups, so that repeated use of a class does not search the imported
    // packages again.
    TNameMap<UClass*> ImportedClasses;
    TNameMap<FName> Names;
    // Declared variables in the order of the file, found by name through the index.
    std::vector<FVariable> Variables;
    // Maps the hash of a name to its position in Variables; both have to be extended together.
    FFlatIndex VariableIndex;
    // Types of the prints met so far. Its size numbers the next print and counts towards the
    // variable limit.
    std::vector<FValueType> FoundPrintTypes;
    // True in the writing pass of a graph that has prints; CompileInto sets it from the print
    // types it is given.
    bool bEmitPrints = false;
};
}

// OutGraph is written only on success. The returned function is not rooted here, so the caller has
// to protect it from garbage collection.
bool FGraphCompiler::Compile(const FGraphScript& Script, const FGraphCommandLineValues& Values, UObject* Outer, FName FunctionName,
                             FCompiledGraph& OutGraph, FGraphError& OutError)
{
    // The first pass checks everything and finds the prints, whose parameters the second
    // pass declares ahead of the variables. Each pass's tables go once it is done: with
    // millions of statements, the memory is wanted for the function's properties.
    std::vector<FGraphPrint> Prints;
    std::vector<FValueType> PrintTypes;
    {
        // Receives code only because checking and writing share one path. It is discarded, as the
        // print parameters were not declared in it.
        FScriptBuilder CheckingBuilder;
        FCompilerState Checking(Values, OutError);
        if (!Checking.CompileInto(Script, CheckingBuilder, Prints, {}))
        {
            return false;
        }
        PrintTypes = Checking.TakePrintTypes();
    }
    FScriptBuilder Builder;
    {
        FCompilerState Writing(Values, OutError);
        // Prints goes in with the names and lines from the first pass and comes out with the
        // parameter indexes filled in.
        if (!Writing.CompileInto(Script, Builder, Prints, PrintTypes))
        {
            return false;
        }
    }
    UFunction* Function = Builder.Build(Outer, FunctionName);
    if (!Function)
    {
        // No single statement is to blame here, so the location stays at its default.
        OutError = {FGraphLocation{}, TEXT("the engine refused the compiled script")};
        return false;
    }
    OutGraph.Function = Function;
    OutGraph.Prints = std::move(Prints);
    return true;
}
