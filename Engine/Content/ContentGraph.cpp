/*
 * Turns the source text of one graph into a script function and runs it. LoadFromText lexes,
 * parses and compiles the text into a new package, and Run calls the function and logs the printed
 * variables from its parameter block. The root set keeps package and function alive from a
 * successful load until Release, which the destructor also calls. Run relies on a load that
 * returned true.
 */
#include "ContentGraph.h"

#include "ContentLog.h"
#include "Function.h"
#include "GraphLexer.h"
#include "GraphParser.h"
#include "LogQuote.h"
#include "Package.h"
#include "ParameterBlock.h"
#include "Property.h"
#include "UObjectGlobals.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace
{
// Value must point at storage of the type that the property's kind names, because the kind alone
// picks the cast. An array of 3 elements reads "3 bytes", a null object "None".
FString DescribeValue(const FProperty* Property, void* Value)
{
    switch (Property->GetKind())
    {
    case EPropertyGenFlags::Str:
        return *static_cast<FString*>(Value);
    case EPropertyGenFlags::Array:
        return FString::Printf(TEXT("%s bytes"), FString::FromInt(static_cast<TArray<uint8>*>(Value)->Num()));
    case EPropertyGenFlags::Object:
    {
        const UObject* Object = *static_cast<UObject**>(Value);
        return Object ? Object->GetPathName() : FString(TEXT("None"));
    }
    default:
        return FString();
    }
}
}

FContentGraph::~FContentGraph()
{
    Release();
}

// The source is left with a null package and function, so its destructor unroots nothing that now
// belongs here.
FContentGraph::FContentGraph(FContentGraph&& Other) noexcept
    : FileName(std::move(Other.FileName)), Package(std::exchange(Other.Package, nullptr)), Graph(std::exchange(Other.Graph, FCompiledGraph{}))
{
}

bool FContentGraph::Load(const std::filesystem::path& File, const FGraphCommandLineValues& Values, FString& OutMessage)
{
    std::ifstream Stream(File, std::ios::binary);
    if (!Stream.is_open())
    {
        OutMessage = FString::Printf(TEXT("%s: the file cannot be opened"), EscapeForLog(FString::FromUtf8(File.string())));
        return false;
    }
    const std::string Contents((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    if (Stream.bad())
    {
        OutMessage = FString::Printf(TEXT("%s: the file cannot be read"), EscapeForLog(FString::FromUtf8(File.string())));
        return false;
    }
    return LoadFromText(FString::FromUtf8(File.string()), Contents, Values, OutMessage);
}

bool FContentGraph::LoadFromText(const FString& InFileName, std::string_view Source, const FGraphCommandLineValues& Values, FString& OutMessage)
{
    // Drops an earlier load first, so a failed call leaves no package or function behind.
    Release();
    FGraphScript Script;
    FGraphError Error;
    {
        // The tokens are done with once parsed; the compiler needs the memory more.
        std::vector<FGraphToken> Tokens;
        if (!FGraphLexer::Tokenize(Source, Tokens, Error) || !FGraphParser::Parse(Tokens, Script, Error))
        {
            OutMessage = Error.Format(InFileName);
            return false;
        }
    }
    const FString Stem = FString::FromUtf8(std::filesystem::path(InFileName.ToUtf8()).stem().string());
    const FString PackageName = FString(TEXT("/Game/")) + Stem;
    // Only the stem counts: a/Intro.graph and b/Intro.graph both map to /Game/Intro, and the
    // second is refused while the first package can still be found.
    if (FindPackage(*PackageName))
    {
        OutMessage = FString::Printf(TEXT("%s: package %s is already taken by another content file"), EscapeForLog(InFileName), QuoteForLog(PackageName));
        return false;
    }
    UPackage* NewPackage = CreatePackage(*PackageName);
    // Rooted before compiling, so that a garbage collection cannot take the package; the failure
    // path below has to undo it.
    NewPackage->AddToRoot();
    FCompiledGraph Compiled;
    if (!FGraphCompiler::Compile(Script, Values, NewPackage, FName(*Stem), Compiled, Error))
    {
        NewPackage->RemoveFromRoot();
        OutMessage = Error.Format(InFileName);
        return false;
    }
    Compiled.Function->AddToRoot();
    FileName = InFileName;
    Package = NewPackage;
    Graph = std::move(Compiled);
    return true;
}

bool FContentGraph::Run()
{
    UE_LOG(LogContent, Display, TEXT("Running %s"), EscapeForLog(FileName));
    const FParameterBlock Parms(Graph.Function);
    const bool bRan = Parms.Call(Package);
    // The values are read out of Parms, which must therefore live until the loop ends. The loop
    // also runs when the call returned false.
    for (const FGraphPrint& Print : Graph.Prints)
    {
        const FProperty* Property = Graph.Function->GetPropertyAt(Print.ParameterIndex);
        // The file leads as the location, the value runs to the end of the line: escaped in place.
        UE_LOG(LogContent, Display, TEXT("%s:%s: %s = %s"), EscapeForLog(FileName), FString::FromInt(Print.Line), Print.VariableName,
            EscapeForLog(DescribeValue(Property, Property->ContainerPtrToValuePtr(Parms.GetData()))));
    }
    return bRan;
}

void FContentGraph::Release()
{
    // The null checks let Release run twice, or on a graph that was moved from or never loaded.
    if (Graph.Function)
    {
        Graph.Function->RemoveFromRoot();
    }
    if (Package)
    {
        Package->RemoveFromRoot();
    }
    Graph = FCompiledGraph{};
    Package = nullptr;
}
