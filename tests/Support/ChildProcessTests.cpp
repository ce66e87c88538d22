/*
 * Runs real programs through FChildProcess::Run and checks exit code, timeout flag and output for
 * a normal end, a kill at the limit and a failed start.
 */
#include "ChildProcess.h"

#include "ProcessResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FRunCase
{
    const char* Label;
    std::string Program;
    std::vector<std::string> Args;
    double TimeLimitSeconds;
    int ExpectedExitCode;
    bool bExpectTimedOut;
    // Must appear in the output.
    std::string ExpectedOutput;
};

TEST(FChildProcess, RunEndsWithTheProcessOrKillsItAtTheTimeLimit)
{
    // The row that ignores SIGTERM can end in time only through SIGKILL, and its "waiting" line
    // shows that output written before the kill is kept.
    const FRunCase Cases[] = {
        {"ends by itself", "sh", {"-c", "echo out; echo err >&2; exit 3"}, FChildProcess::DefaultTimeLimitSeconds, 3, false, "out\nerr\n"},
        {"runs past its limit", "sleep", {"600"}, 0.2, -1, true, "(killed after "},
        {"ignores SIGTERM", "sh", {"-c", "trap '' TERM; echo waiting; sleep 600"}, 0.5, -1, true, "waiting\n"},
        {"cannot start", "/nonexistent/plenvaro-test-program", {}, FChildProcess::DefaultTimeLimitSeconds, -1, false, "cannot start /nonexistent/plenvaro-test-program"},
    };
    for (const FRunCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const FProcessResult Result = FChildProcess::Run(Case.Program, Case.Args, {}, Case.TimeLimitSeconds);
        EXPECT_EQ(Result.ExitCode, Case.ExpectedExitCode) << Result.Output;
        EXPECT_EQ(Result.bTimedOut, Case.bExpectTimedOut) << Result.Output;
        // A substring search, because the limit's digits and the system's error text follow the
        // expected part.
        EXPECT_NE(Result.Output.find(Case.ExpectedOutput), std::string::npos) << Result.Output;
    }
}
}
