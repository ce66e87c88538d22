/*
 * Builds a script's syntax tree from the lexer's tokens by recursive descent, without stepping
 * back. One state object holds the token list, the place for an error and a position that the
 * parsing methods move past what they have read. Statements are told apart by their first two
 * tokens; values and calls then recurse into each other, with a depth passed along as a bound. A
 * method that returns false has filled in the error and its callers return at once, so the first
 * fault is reported. The list must end with EndOfFile, since the main loop succeeds only there.
 */
#include "GraphParser.h"

#include "ScriptVerifier.h"

namespace
{
// A statement's value is one level below its assignment, a call's target and arguments one
// below the call: calls nested this deep make code exactly as deep as the engine verifies.
// The parser, the compiler and the tree's destructors recurse no deeper.
constexpr int32 MaxCallNesting = FScriptVerifier::MaxDepth - 1;

struct FDeclarationKeyword
{
    const TCHAR* Keyword;
    EGraphVariableKind Kind;
};

constexpr FDeclarationKeyword DeclarationKeywords[] = {
    {TEXT("text"), EGraphVariableKind::Text},
    {TEXT("bytes"), EGraphVariableKind::Bytes},
    {TEXT("object"), EGraphVariableKind::Object},
};

class FParserState
{
public:
    FParserState(const std::vector<FGraphToken>& InTokens, FGraphError& InError) : Tokens(InTokens), Error(InError) {}

    bool ParseScript(FGraphScript& OutScript)
    {
        while (Peek().Kind != EGraphTokenKind::EndOfFile)
        {
            if (Peek().Kind == EGraphTokenKind::EndOfLine)
            {
                ++Pos;
                continue;
            }
            FGraphStatement Statement;
            // ExpectLineEnd only looks: an EndOfLine is left for the loop, which passes it like an
            // empty line, and EndOfFile is left to stop the loop.
            if (!ParseStatement(Statement) || !ExpectLineEnd())
            {
                return false;
            }
            // Only whole statements are added; after a fault the script still holds those before
            // it.
            OutScript.Statements.push_back(std::move(Statement));
        }
        return true;
    }

private:
    // Past the end this keeps giving the last token, EndOfFile, so looking ahead needs no bounds
    // check by the caller. The reference points into the token list and stays good when Pos moves
    // on.
    const FGraphToken& Peek(std::size_t Ahead = 0) const
    {
        const std::size_t Index = Pos + Ahead;
        return Tokens[Index < Tokens.size() ? Index : Tokens.size() - 1];
    }

    bool IsKeyword(const TCHAR* Keyword) const
    {
        return Peek().Kind == EGraphTokenKind::Identifier && Peek().Text == Keyword;
    }

    bool Fail(const FGraphToken& Token, const FString& Expected)
    {
        Error = {Token.Location, FString::Printf(TEXT("expected %s, found %s"), Expected, Token.Describe())};
        return false;
    }

    // Moves on only when the kind matches, so a failed call leaves the unexpected token in place
    // for the message. OutToken receives a pointer into the token list, valid for as long as that
    // list is unchanged.
    bool Expect(EGraphTokenKind Kind, const TCHAR* Expected, const FGraphToken** OutToken = nullptr)
    {
        if (Peek().Kind != Kind)
        {
            return Fail(Peek(), Expected);
        }
        if (OutToken)
        {
            *OutToken = &Peek();
        }
        ++Pos;
        return true;
    }

    bool ExpectLineEnd()
    {
        if (Peek().Kind == EGraphTokenKind::EndOfLine || Peek().Kind == EGraphTokenKind::EndOfFile)
        {
            return true;
        }
        return Fail(Peek(), TEXT("the end of the line"));
    }

    // An argument list may run over several lines.
    void SkipLineEnds()
    {
        while (Peek().Kind == EGraphTokenKind::EndOfLine)
        {
            ++Pos;
        }
    }

    bool ParseStatement(FGraphStatement& Out)
    {
        Out.Location = Peek().Location;
        // The words import and print are taken by name alone, before assignments are looked for,
        // so no statement can assign to a variable with either name: print = X fails for want of a
        // variable name.
        if (IsKeyword(TEXT("import")))
        {
            ++Pos;
            return ParsePackagePath(Out);
        }
        if (IsKeyword(TEXT("print")))
        {
            ++Pos;
            Out.Kind = EGraphStatementKind::Print;
            const FGraphToken* Name = nullptr;
            if (!Expect(EGraphTokenKind::Identifier, TEXT("a variable name"), &Name))
            {
                return false;
            }
            Out.Name = Name->Text;
            Out.NameLocation = Name->Location;
            return true;
        }
        for (const FDeclarationKeyword& Declaration : DeclarationKeywords)
        {
            // The token after the keyword decides: text Title is a declaration, while text = "a"
            // has an Equals there and goes on to be an assignment to a variable called text.
            if (IsKeyword(Declaration.Keyword) && Peek(1).Kind == EGraphTokenKind::Identifier)
            {
                ++Pos;
                Out.Kind = EGraphStatementKind::Declare;
                Out.VariableKind = Declaration.Kind;
                Out.Name = Peek().Text;
                Out.NameLocation = Peek().Location;
                ++Pos;
                if (Peek().Kind != EGraphTokenKind::Equals)
                {
                    return true;
                }
                ++Pos;
                Out.bHasValue = true;
                return ParseExpression(Out.Value, 1);
            }
        }
        if (Peek().Kind == EGraphTokenKind::Identifier && Peek(1).Kind == EGraphTokenKind::Equals)
        {
            Out.Kind = EGraphStatementKind::Assign;
            Out.Name = Peek().Text;
            Out.NameLocation = Peek().Location;
            Pos += 2;
            Out.bHasValue = true;
            return ParseExpression(Out.Value, 1);
        }
        // Nothing is consumed here: ParseExpression needs to see the identifier and the dot again
        // to take its call branch.
        if (Peek().Kind == EGraphTokenKind::Identifier && Peek(1).Kind == EGraphTokenKind::Dot)
        {
            Out.Kind = EGraphStatementKind::Call;
            Out.bHasValue = true;
            return ParseExpression(Out.Value, 1);
        }
        return Fail(Peek(), TEXT("a statement (import, text, bytes, object, print, an assignment or a call)"));
    }

    bool ParsePackagePath(FGraphStatement& Out)
    {
        Out.Kind = EGraphStatementKind::Import;
        Out.NameLocation = Peek().Location;
        // Each round adds one segment: /A/B gives /A and then /A/B. The name is only appended to,
        // so Out must come in with an empty one.
        do
        {
            const FGraphToken* Segment = nullptr;
            if (!Expect(EGraphTokenKind::Slash, TEXT("a package path such as /Script/Plenvaro")) ||
                !Expect(EGraphTokenKind::Identifier, TEXT("a package path such as /Script/Plenvaro"), &Segment))
            {
                return false;
            }
            Out.Name += TEXT("/");
            Out.Name += Segment->Text;
        } while (Peek().Kind == EGraphTokenKind::Slash);
        return true;
    }

    // Depth is 1 for a statement's value and one more inside each call's arguments.
    bool ParseExpression(FGraphExpression& Out, int32 Depth)
    {
        const FGraphToken& First = Peek();
        Out.Location = First.Location;
        switch (First.Kind)
        {
        case EGraphTokenKind::TextLiteral:
            Out.Kind = EGraphExpressionKind::TextLiteral;
            Out.Name = First.Text;
            ++Pos;
            return true;
        case EGraphTokenKind::Dollar:
        {
            ++Pos;
            const FGraphToken* Name = nullptr;
            if (!Expect(EGraphTokenKind::Identifier, TEXT("the name of a command-line value after \"$\""), &Name))
            {
                return false;
            }
            Out.Kind = EGraphExpressionKind::CommandLineValue;
            Out.Name = Name->Text;
            return true;
        }
        case EGraphTokenKind::Identifier:
            break;
        default:
            return Fail(First, TEXT("a value (a text, $Name, a variable, a call or new ClassName)"));
        }
        // Without an identifier behind it, new is an ordinary name, so new.Run() is a call on a
        // target called new.
        if (First.Text == TEXT("new") && Peek(1).Kind == EGraphTokenKind::Identifier)
        {
            Out.Kind = EGraphExpressionKind::NewObject;
            Out.Name = Peek(1).Text;
            Out.Location = Peek(1).Location;
            Pos += 2;
            return true;
        }
        if (Peek(1).Kind != EGraphTokenKind::Dot)
        {
            Out.Kind = EGraphExpressionKind::Variable;
            Out.Name = First.Text;
            ++Pos;
            return true;
        }
        // Only calls are limited, not the plain values inside the deepest one. In A.F(X: B.G())
        // the outer call has depth 1 and the inner one 2; a call at depth MaxCallNesting still
        // passes.
        if (Depth > MaxCallNesting)
        {
            Error = {First.Location, FString::Printf(TEXT("calls are nested more than %s deep; keep inner results in variables"), FString::FromInt(MaxCallNesting))};
            return false;
        }
        Out.Kind = EGraphExpressionKind::Call;
        Out.Call = std::make_unique<FGraphCall>();
        return ParseCall(*Out.Call, Depth);
    }

    bool ParseCall(FGraphCall& Out, int32 Depth)
    {
        const FGraphToken* Target = nullptr;
        const FGraphToken* Function = nullptr;
        if (!Expect(EGraphTokenKind::Identifier, TEXT("a variable or class name"), &Target) ||
            !Expect(EGraphTokenKind::Dot, TEXT("\".\"")) ||
            !Expect(EGraphTokenKind::Identifier, TEXT("a function name"), &Function) ||
            !Expect(EGraphTokenKind::OpenParen, TEXT("\"(\"")))
        {
            return false;
        }
        Out.Target = Target->Text;
        Out.TargetLocation = Target->Location;
        Out.Function = Function->Text;
        Out.FunctionLocation = Function->Location;
        // Line ends are passed after the opening bracket, after each argument and after each
        // comma, but not before the opening bracket, nor between a parameter, its colon and its
        // value.
        SkipLineEnds();
        // An empty list is accepted only here: after a comma a parameter must follow, so T.F(A:
        // X,) fails.
        if (Peek().Kind == EGraphTokenKind::CloseParen)
        {
            ++Pos;
            return true;
        }
        for (;;)
        {
            FGraphArgument Argument;
            const FGraphToken* Parameter = nullptr;
            if (!Expect(EGraphTokenKind::Identifier, TEXT("a parameter name"), &Parameter) ||
                !Expect(EGraphTokenKind::Colon, TEXT("\":\" after the parameter name")) ||
                !ParseExpression(Argument.Value, Depth + 1))
            {
                return false;
            }
            // Parameter still points at its token after the nested parse, as the token list does
            // not change. A repeated parameter name is kept as a further argument.
            Argument.Parameter = Parameter->Text;
            Argument.Location = Parameter->Location;
            Out.Arguments.push_back(std::move(Argument));
            SkipLineEnds();
            if (Peek().Kind == EGraphTokenKind::CloseParen)
            {
                ++Pos;
                return true;
            }
            if (!Expect(EGraphTokenKind::Comma, TEXT("\",\" or \")\"")))
            {
                return false;
            }
            SkipLineEnds();
        }
    }

    const std::vector<FGraphToken>& Tokens;
    FGraphError& Error;
    std::size_t Pos = 0;
};
}

bool FGraphParser::Parse(const std::vector<FGraphToken>& Tokens, FGraphScript& OutScript, FGraphError& OutError)
{
    FParserState State(Tokens, OutError);
    return State.ParseScript(OutScript);
}
