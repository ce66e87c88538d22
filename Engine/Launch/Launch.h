#pragma once

// The program's body: start-up, frames until the content's requests are done, shut-down.
// Returns the process exit code.
int GuardedMain(int ArgC, char** ArgV);
