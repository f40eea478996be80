// The sender program as its starters run it: by WinExec under the name "kwQuenSend", against the recording server,
// on a clock a hundred times faster (twenty attempts ten seconds apart take about two seconds).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "KwPlatformProcess.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"

namespace {

class QuenSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwquensend");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        // The single-instance name and the hand-over's socket stay in this test's folder.
        setenv("XDG_RUNTIME_DIR", m_Folder.c_str(), 1);
        setenv("KW_CLOCK_SPEED", "100", 1);
        mkdir((m_Folder + "/server").c_str(), 0700);
    }
    void TearDown() override { KwTestRemoveTree(m_Folder); }

    std::string MakeFile(const std::string& aName, const std::string& aBytes)
    {
        std::string path = m_Folder + "/" + aName;
        std::ofstream(path, std::ios::binary) << aBytes;
        return path;
    }

    // Starts the sender with aTail after its name; its process id, 0 when WinExec refused.
    DWORD Start(const std::string& aTail)
    {
        if (WinExec(("kwQuenSend " + aTail).c_str(), 0 /* SW_HIDE */) <= 31)
            return 0;
        return KwPlatformStartedProcesses().back();
    }

    static DWORD ExitCode(DWORD aProcess)
    {
        DWORD code = 999;
        EXPECT_TRUE(KwPlatformWaitStartedProcess(aProcess, 120000, &code));
        return code;
    }

    static bool Exists(const std::string& aPath) { return std::ifstream(aPath).good(); }

    std::string m_Folder;
    CKwTestRecordingServer m_Server;
};

} // namespace

TEST_F(QuenSendTest, PostsTheFileAtOnceDeletesItAndExitsWithOne)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 200, "body": "ok"}})"), 0);
    std::string bytes("PK\x03\x04 archive\0bytes", 18);
    std::string file = MakeFile("log 1.zip", bytes); // a space in the name: the rest of the line is the name
    DWORD process = Start(m_Server.Url("/") + " /a?x= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/a?x=1&");
    EXPECT_NE(requests[0].raw.find("\r\nContent-Type:application/octet-stream\r\n"), std::string::npos)
        << requests[0].raw;
    EXPECT_EQ(requests[0].body, bytes);
    EXPECT_FALSE(Exists(file));
}

// Only an answer of 2xx says the site took the file: a 500 is a failed attempt, and the next one, ten seconds
// later, carries the next count.
TEST_F(QuenSendTest, AServerErrorIsAFailedAttemptAndTheFileStaysUntilPosted)
{
    ASSERT_NE(
        m_Server.Start(m_Folder + "/server",
                       R"({"routes": {"/up": [{"status": 500, "body": "busy"}, {"status": 200, "body": "ok"}]}})"),
        0);
    std::string file = MakeFile("log.zip", "zip");
    DWORD process = Start(m_Server.Url("/") + " /up?n= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/up?n=1&");
    EXPECT_EQ(requests[1].target, "/up?n=2&");
    EXPECT_EQ(requests[1].body, "zip");
    EXPECT_FALSE(Exists(file));
}

// Twenty refusals end the job; the refused file is kept for a later send.
TEST_F(QuenSendTest, TwentyFailedAttemptsEndTheJobAndKeepTheFile)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 503, "body": "no"}})"), 0);
    std::string file = MakeFile("log.zip", "zip");
    DWORD process = Start(m_Server.Url("/") + " /r?a= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 20u);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].target, "/r?a=" + std::to_string(i + 1) + "&");
    EXPECT_TRUE(Exists(file));
}

// A second start while the first still sends: it hands its job over and ends with 0; the first posts its own file,
// then the handed-over one, and ends.
TEST_F(QuenSendTest, ASecondStartHandsItsJobToTheRunningOne)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server",
                             R"({"routes": {"/first": {"status": 200, "body": "ok", "mode": "slow", "piece": 1,
                                 "delay_ms": 700}}, "default": {"status": 200, "body": "ok"}})"),
              0);
    std::string first = MakeFile("first.zip", "one");
    std::string second = MakeFile("second.zip", "two");
    DWORD running = Start(m_Server.Url("/") + " /first?f= " + first);
    ASSERT_NE(running, 0u);
    ASSERT_TRUE(m_Server.WaitForRequests(1));
    DWORD another = Start(m_Server.Url("/") + " /second?s= " + second);
    ASSERT_NE(another, 0u);
    EXPECT_EQ(ExitCode(another), 0u);
    EXPECT_EQ(ExitCode(running), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/first?f=1&");
    EXPECT_EQ(requests[1].target, "/second?s=1&");
    EXPECT_EQ(requests[1].body, "two");
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}
