#pragma once

#include <string>

// Reads what a child process writes to the pipe Fd until a line that starts with Prefix has
// come, waiting at most TimeoutMs in all. Returns that line without its line break, or ""
// when none comes in time or the writer closes the pipe first.
std::string ReadLineStartingWith(int Fd, const std::string& Prefix, int TimeoutMs);
