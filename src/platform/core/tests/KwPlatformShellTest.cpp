#include "KwPlatformShell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace {

// The HINSTANCE from ShellExecuteA is a number in pointer form: above 32 means success, and lower
// values are error codes.
intptr_t Result(HINSTANCE aInstance)
{
    return reinterpret_cast<intptr_t>(aInstance);
}

TEST(KwPlatformShellTest, RecordsCallsWithTheirResults)
{
    KwPlatformShellRecord(true);
    EXPECT_GT(Result(ShellExecuteA(nullptr, "open", "https://example.test/a?b=1&c=2", nullptr, nullptr, 1)), 32);
    EXPECT_GT(Result(ShellExecuteA(nullptr, nullptr, "C:\\docs\\a.pdf", "", nullptr, 1)), 32);
    EXPECT_EQ(SE_ERR_NOASSOC, Result(ShellExecuteA(nullptr, "print", "a.pdf", nullptr, nullptr, 1)));
    EXPECT_EQ(SE_ERR_NOASSOC, Result(ShellExecuteA(nullptr, "open", "IEXPLORE.EXE", "http://x", nullptr, 1)));
    // A file that begins with a dash would read as an option to the opener, and the next one hides
    // a second line behind a valid address; both are denied.
    EXPECT_EQ(SE_ERR_ACCESSDENIED, Result(ShellExecuteA(nullptr, "open", "--help", nullptr, nullptr, 1)));
    EXPECT_EQ(SE_ERR_ACCESSDENIED, Result(ShellExecuteA(nullptr, "open", "http://x\n-y", nullptr, nullptr, 1)));
    EXPECT_EQ(SE_ERR_FNF, Result(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 1)));
    std::vector<CKwShellCall> calls = KwPlatformShellCalls();
    // Five of the seven calls were refused, yet they are listed too, in call order.
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ("open", calls[0].m_Operation);
    EXPECT_EQ("https://example.test/a?b=1&c=2", calls[0].m_File);
    EXPECT_EQ("", calls[1].m_Operation);
    EXPECT_EQ("http://x", calls[3].m_Parameters);
    EXPECT_EQ(SE_ERR_NOASSOC, calls[3].m_Result);
    KwPlatformShellRecord(false);
    EXPECT_TRUE(KwPlatformShellCalls().empty());
}

TEST(KwPlatformShellTest, OpensWithXdgOpenGivingTheFileAsOneArgument)
{
    // An "xdg-open" of the test's own, first on the PATH, writes its arguments one a line.
    std::string dir = KwTestMakeTempDir("kwshell");
    ASSERT_FALSE(dir.empty());
    std::string out = dir + "/args";
    {
        std::ofstream script(dir + "/xdg-open");
        // The script writes to a ".part" file and then renames it, so the polling below finds
        // either nothing or the complete list.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out << ".part'; done\nmv '" << out
               << ".part' '" << out << "'\n";
    }
    chmod((dir + "/xdg-open").c_str(), 0700);
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (dir + ":" + path).c_str(), 1);
    // Full of shell syntax: separators, substitutions and both kinds of quote. Had a shell split
    // it, the script would have logged several lines or altered text.
    const char* url = "http://h.test/x;touch $(echo pwned) `id` 'q' \"d\"&y=1|z";
    EXPECT_GT(Result(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, 1)), 32);
    setenv("PATH", path.c_str(), 1);
    std::string written;
    // The opener is a process of its own, so its output appears some time after the call has
    // returned.
    ASSERT_TRUE(KwTestWaitWhileProgressing(
        [&] {
            written = KwTestReadFile(out);
            return !written.empty();
        },
        [] { return 0LL; }, 30000));
    EXPECT_EQ(std::string(url) + "\n", written);
    EXPECT_FALSE(std::ifstream(dir + "/pwned").good());
    KwTestRemoveTree(dir);
}

} // namespace
