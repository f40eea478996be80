// kwcomphost as its users meet it: the usage and loading errors with their exit codes, and a script on a
// component (the media player's, on the loopback conference server) whose failed steps say so and whose
// pictures and log waits are real.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestFolders.h"
#include "KwTestTempDir.h"

namespace {

TEST(KwCompHostTest, UsageAndLoadingErrorsEndWithTwo)
{
    struct Case
    {
        const char* m_what;
        std::vector<std::string> m_args;
        const char* m_line; // what it says first, "" for nothing
    };
    const std::string none = KwTestBuildProgram("libQuenSessionCommon.so");
    const std::vector<Case> cases = {
        {"no arguments", {}, ""},
        {"no session", {"--library", none, "--controller", "127.0.0.1:1"}, ""},
        {"an option without its value", {"--library", none, "--session", "0x200", "--controller"}, ""},
        {"a bad size", {"--library", none, "--session", "0x200", "--controller", "127.0.0.1:1", "--size", "0x5"}, ""},
        {"an unknown option", {"--library", none, "--session", "0x200", "--controller", "127.0.0.1:1", "--x", "1"}, ""},
        {"a library without the entry points",
         {"--library", none, "--session", "0x200", "--controller", "127.0.0.1:1"},
         "FAILED load"},
        {"no library file",
         {"--library", "/nonexistent/libnothing.so", "--session", "0x200", "--controller", "127.0.0.1:1"},
         "FAILED load"},
    };
    for (const Case& c : cases) {
        CKwTestProcess host;
        std::vector<std::string> args = {KwTestBuildProgram("kwcomphost")};
        args.insert(args.end(), c.m_args.begin(), c.m_args.end());
        ASSERT_TRUE(host.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT)) << c.m_what;
        const std::string said = host.ReadAll();
        ASSERT_TRUE(host.Wait(30000)) << c.m_what;
        EXPECT_EQ(2, host.ExitCode()) << c.m_what;
        EXPECT_EQ(0u, said.rfind(c.m_line, 0)) << c.m_what << ": " << said;
    }
}

class KwCompHostScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwcomphost-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
    }
    void TearDown() override
    {
        if (m_Host.m_Process.IsRunning())
            m_Host.m_Process.Finish();
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
    CKwTestComponentHost m_Host;
};

TEST_F(KwCompHostScriptTest, StepsSayDoneOrFailedAndLeaveTheirFiles)
{
    CKwTestComponentHost::CStart start;
    start.m_Library = "libkwmp.so";
    start.m_Session = "0x200";
    start.m_Component = 9;
    start.m_Port = m_Port;
    start.m_Presenter = true;
    start.m_Home = m_Folder + "/home";
    std::filesystem::create_directories(start.m_Home);
    ASSERT_TRUE(m_Host.Start(start));
    ASSERT_TRUE(m_Host.Until("ATTACHED"));

    // A step that cannot be done says FAILED, and the host goes on.
    for (const char* step : {"click 99999", "press #99999", "snap x.ppm #99999", "frobnicate"}) {
        m_Host.m_Process.WriteLine(step);
        EXPECT_TRUE(m_Host.Until("FAILED")) << step;
        EXPECT_EQ(0u, m_Host.m_Lines.back().rfind("FAILED", 0)) << step;
    }
    // The component's own log line, written when it was told who it is.
    ASSERT_TRUE(m_Host.Act("log CMPSession::SetUserInfo"));

    const std::string png = m_Folder + "/host.png";
    const std::string ppm = m_Folder + "/host.ppm";
    ASSERT_TRUE(m_Host.Act("png " + png));
    ASSERT_TRUE(m_Host.Act("snap " + ppm + " ~0"));
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(KwGdiReadPng(png, width, height, pixels));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_GT(std::filesystem::file_size(ppm), 15u);

    ASSERT_TRUE(m_Host.Quit());
    ASSERT_TRUE(m_Host.m_Process.Wait(30000));
    EXPECT_EQ(0, m_Host.m_Process.ExitCode());
}

// Input into a window by id, a key, a press on a control and a message box answered from the script, on a
// component of the test's own: what the component saw comes back as its notice.
TEST_F(KwCompHostScriptTest, TypedTextKeysAndAnsweredBoxesReachTheComponent)
{
    CKwTestComponentHost::CStart start;
    start.m_Library = "libKwCompHostTestComponent.so";
    start.m_Session = "0x200";
    start.m_Component = 9;
    start.m_Port = m_Port;
    start.m_Home = m_Folder + "/home";
    std::filesystem::create_directories(start.m_Home);
    ASSERT_TRUE(m_Host.Start(start));
    ASSERT_TRUE(m_Host.Until("ATTACHED"));

    ASSERT_TRUE(m_Host.Act("type #101 hello"));
    ASSERT_TRUE(m_Host.Act("key 8")); // a backspace: "hell"
    ASSERT_TRUE(m_Host.Act("box 6")); // the next box says yes
    ASSERT_TRUE(m_Host.Act("click 102"));
    ASSERT_TRUE(m_Host.Act("wait 50"));
    ASSERT_TRUE(m_Host.Act("box 7")); // and the one after, no
    ASSERT_TRUE(m_Host.Act("click 102"));
    ASSERT_TRUE(m_Host.Act("wait 50"));
    std::vector<std::string> notices;
    for (const std::string& line : m_Host.m_Lines)
        if (line.rfind("NOTIFY ", 0) == 0)
            notices.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"NOTIFY kind=6004", "NOTIFY kind=7004"}), notices);
    ASSERT_TRUE(m_Host.Quit());
}

} // namespace
