// The unhandled-exception filter over signals, seen from outside: a program crashes and its filter reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "KwPlatformCrash.h"
#include "KwTestChild.h"

namespace {

// What one child run left behind. The tests read m_exitCode when a filter should have ended the
// child and m_signal when the signal itself should have.
struct CKwCrashRun
{
    std::string m_output;
    int m_exitCode = -1;
    int m_signal = 0;
};

// Runs KwTestCrash in a child with the mode as its argument, so the crash can't take the test
// program down. KW_TEST_BIN_DIR must be set, because a std::string can't be built from a null
// getenv result. An empty aWatchdogMs leaves the variable untouched.
CKwCrashRun RunCrash(const std::string& aMode, const std::string& aWatchdogMs = std::string())
{
    CKwTestProcess child;
    if (!aWatchdogMs.empty())
        child.SetEnv("KW_CRASH_WATCHDOG_MS", aWatchdogMs);
    CKwCrashRun run;
    std::string program = std::string(getenv("KW_TEST_BIN_DIR")) + "/KwTestCrash";
    EXPECT_TRUE(child.Start({program, aMode}, CKwTestProcess::PIPE_OUTPUT));
    // The output is drained before the wait: a child blocked on a full pipe would not get to its
    // exit.
    run.m_output = child.ReadAll(120000);
    EXPECT_TRUE(child.Wait(120000));
    run.m_exitCode = child.ExitCode();
    run.m_signal = child.TermSignal();
    return run;
}

// The newline is part of the search, so "write=1" does not match a line "write=10". The start is
// not anchored, so text before aLine on the same line is accepted.
bool Has(const std::string& aText, const std::string& aLine)
{
    return aText.find(aLine + "\n") != std::string::npos;
}

} // namespace

TEST(KwPlatformCrashTest, EachKindOfCrashReachesTheFilterWithItsCodeAndEndsWith255)
{
    struct Case
    {
        const char* m_mode;
        const char* m_code;
    } cases[] = {
        {"null", "code=C0000005"},   {"stack", "code=C00000FD"}, // on the alternate stack
        {"thread", "code=C00000FD"}, // a platform thread has one too
        {"div", "code=C0000094"},    {"throw", "code=E06D7363"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_mode);
        CKwCrashRun run = RunCrash(c.m_mode);
        EXPECT_EQ(run.m_exitCode, 255) << run.m_output;
        EXPECT_TRUE(Has(run.m_output, c.m_code)) << run.m_output;
        EXPECT_TRUE(Has(run.m_output, "in filter=1")) << run.m_output;
    }
}

TEST(KwPlatformCrashTest, AnAccessViolationCarriesAddressRegistersFramesAndModule)
{
    CKwCrashRun run = RunCrash("null");
    EXPECT_EQ(run.m_exitCode, 255);
    for (const char* line : {"write=1", "access=10", "rip=1", "module=KwTestCrash"})
        EXPECT_TRUE(Has(run.m_output, line)) << line << "\n" << run.m_output;
    // The faulting function's frame and its callers' above it.
    size_t at = run.m_output.find("frames=");
    ASSERT_NE(at, std::string::npos);
    // "frames=" is 7 characters long, so at + 7 is the first digit, and stoi stops at the end of
    // the number.
    EXPECT_GE(std::stoi(run.m_output.substr(at + 7)), 2) << run.m_output;
    at = run.m_output.find("section=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::stoi(run.m_output.substr(at + 8)), 1) << run.m_output;
}

TEST(KwPlatformCrashTest, NoCrashHangsOrLoopsInItsFilter)
{
    // A fault inside the filter ends the process at once.
    CKwCrashRun nested = RunCrash("nested");
    EXPECT_EQ(nested.m_exitCode, 255);
    EXPECT_TRUE(Has(nested.m_output, "code=C0000005"));
    // A filter that never returns meets the watchdog.
    CKwCrashRun hang = RunCrash("hang", "300");
    EXPECT_EQ(hang.m_exitCode, 255);
    EXPECT_TRUE(Has(hang.m_output, "code=C0000005"));
}

TEST(KwPlatformCrashTest, WithoutAFilterTheSignalEndsTheProcessAsBefore)
{
    for (const char* mode : {"off", "search"}) {
        SCOPED_TRACE(mode);
        CKwCrashRun run = RunCrash(mode);
        EXPECT_EQ(run.m_signal, SIGSEGV) << run.m_output;
    }
}

TEST(KwPlatformCrashTest, ExitProcessGivesTheLowByteAndFilterSwapsReturnTheOneBefore)
{
    // A lambda without captures converts to a plain function pointer, which is what makes the
    // comparison below possible.
    auto filter = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; };
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(filter);
    // One call does two jobs: it puts the earlier filter back and shows that the swap returns the
    // one just installed.
    EXPECT_EQ(SetUnhandledExceptionFilter(before), filter);
    // EXPECT_EXIT runs the statement in a child process, so the test program survives. -1 as a
    // UINT is 0xFFFFFFFF, whose low byte is 255.
    EXPECT_EXIT(ExitProcess(static_cast<UINT>(-1)), testing::ExitedWithCode(255), "");
}
