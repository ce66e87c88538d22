#pragma once

#include "UnrealString.h"

// Text from outside the program (URLs, file names, command-line values, what servers and
// libraries say) as a log line shows it: every character outside printable ASCII, and the
// '"' and '<' that would make the form ambiguous, as <U+XXXX>. No such text can start a
// line of its own or pass for another.
FString EscapeForLog(const FString& Text);

// EscapeForLog in double quotes: how outside text stands among the log line's own words.
// Escaped alone it leads a line as a location ("file:line: ...") or ends one after a label.
FString QuoteForLog(const FString& Text);
