// WinExec: no shell, no PATH, the tail of the line reaches the child exactly.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "KwPlatformProcess.h"
#include "KwTestTempDir.h"

namespace {

// Starts aLine and gives what the echo program wrote, or "refused" when WinExec refused the line.
std::string StartEcho(const std::string& aLine, const std::string& aEchoFile)
{
    size_t before = KwPlatformStartedProcesses().size();
    UINT result = WinExec(aLine.c_str(), 0 /* SW_HIDE */);
    if (result <= 31) {
        EXPECT_EQ(result, 2u);
        EXPECT_EQ(KwPlatformStartedProcesses().size(), before); // nothing started
        return "refused";
    }
    std::vector<DWORD> started = KwPlatformStartedProcesses();
    EXPECT_EQ(started.size(), before + 1);
    DWORD code = 0;
    EXPECT_TRUE(KwPlatformWaitStartedProcess(started.back(), 60000, &code));
    EXPECT_EQ(code, 7u);
    std::string written = KwTestReadFile(aEchoFile);
    remove(aEchoFile.c_str());
    return written;
}

} // namespace

TEST(KwPlatformWinExecTest, TheLineReachesTheChildVerbatimWithoutShellOrPath)
{
    std::string folder = KwTestMakeTempDir("kwwinexec");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    std::string echo = folder + "/echo.txt";
    setenv("KW_ECHO_FILE", echo.c_str(), 1);
    std::string self = std::string(getenv("KW_TEST_BIN_DIR")) + "/KwTestEchoArgs";
    struct Case
    {
        std::string line;
        std::string expected;
    } cases[] = {
        {"KwTestEchoArgs a b", "[a]\n[b]\ncmd:a b\n"},
        {"KwTestEchoArgs http://h/x /a?x=  C:\\temp\\log file.zip",
         "[http://h/x]\n[/a?x=]\n[]\n[C:\\temp\\log]\n[file.zip]\ncmd:http://h/x /a?x=  C:\\temp\\log file.zip\n"},
        {"KwTestEchoArgs", "cmd:\n"},
        {"KwTestEchoArgs ", "[]\ncmd:\n"}, // one empty argument; the joined line keeps no trailing space
        {"KwTestEchoArgs.exe x", "[x]\ncmd:x\n"},
        {"\"KwTestEchoArgs\" x", "[x]\ncmd:x\n"},
        {"\"" + self + "\" \"quoted arg\"", "[\"quoted]\n[arg\"]\ncmd:\"quoted arg\"\n"},
        {self + " $HOME;touch " + folder + "/pwned|cat>x&`id` *",
         "[$HOME;touch]\n[" + folder + "/pwned|cat>x&`id`]\n[*]\ncmd:$HOME;touch " + folder + "/pwned|cat>x&`id` *\n"},
        {"sh -c \"touch " + folder + "/pwned\"", "refused"}, // not in our folder: PATH is never searched
        {"KwTestEchoArgs a\nb", "refused"},
        {"KwTestEchoArgs a\tb", "refused"},
        {"\"KwTestEchoArgs x", "refused"},
        {"", "refused"},
        {"NoSuchProgram x", "refused"},
        {folder, "refused"}, // a folder is no program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(StartEcho(c.line, echo), c.expected);
    }
    EXPECT_FALSE(KwTestIsScratchFolder(folder + "/pwned") && std::ifstream(folder + "/pwned").good());
    unsetenv("KW_ECHO_FILE");
    EXPECT_TRUE(KwTestRemoveTree(folder));
}
