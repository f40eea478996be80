// confhost as a person's machine runs it: the program in a host folder of its own beside the meeting parameter
// file the web page wrote, the loopback conference server in its own process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace {

class ConfHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwconfhost");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
    }
    void TearDown() override
    {
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }

    // A host folder with the program and the parameter file of a user: the program's path.
    std::string HostFolder(const std::string& aName, int aUser)
    {
        const std::string folder = m_Folder + "/" + aName;
        std::filesystem::create_directories(folder);
        const std::string program = folder + "/confhost";
        std::filesystem::copy_file(KwTestBuildProgram("confhost"), program);
        std::ofstream(folder + "/Vantorel.ini")
            << "[ConfNook]\r\nMeetingNo=host-meeting\r\nUserInfoName=" << aName << "\r\nUserID=" << aUser
            << "\r\nSiteID=1\r\nControllerList=127.0.0.1:" << m_Port << "\r\n";
        return program;
    }

    // The program's lines until it ends.
    static std::vector<std::string> Lines(CKwTestProcess& aHost)
    {
        std::vector<std::string> lines;
        std::string line;
        while (aHost.ReadLine(line)) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
};

TEST_F(ConfHostTest, HostedMeetingIsShotAndEndsAtTheLeaveRequest)
{
    const std::string shot = m_Folder + "/meeting.png";
    CKwTestProcess host;
    ASSERT_TRUE(host.Start({HostFolder("Ada", 11), "--hosted", "--shot", shot, "--leave", "0"},
                           CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    const std::vector<std::string> expected = {"confhost: meeting window shown", "confhost: meeting entered",
                                               "confhost: shot " + shot,         "confhost: leaving",
                                               "confhost: leave asked",          "confhost: left, result 1"};
    EXPECT_EQ(expected, Lines(host));
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(0, host.ExitCode());
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(KwGdiReadPng(shot, width, height, pixels));
    EXPECT_GE(width, 800); // the frame is never smaller
    EXPECT_GE(height, 600);
    EXPECT_FALSE(std::filesystem::exists(m_Folder + "/Ada/Vantorel.ini"));
}

TEST_F(ConfHostTest, SecondClientOfTheLoginEndsAtTheNameAndTheFirstRunsOn)
{
    CKwTestProcess first;
    ASSERT_TRUE(first.Start({HostFolder("Ada", 21), "--hosted", "--leave", "600000"},
                            CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    EXPECT_EQ("confhost: meeting window shown", first.ReadLine());
    CKwTestProcess second;
    second.SetEnv("KW_MESSAGEBOX_ANSWERS", "ok");
    ASSERT_TRUE(second.Start({HostFolder("Bob", 22)}, CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    EXPECT_EQ(std::vector<std::string>{"confhost: the client did not start"}, Lines(second));
    ASSERT_TRUE(second.Wait(30000));
    EXPECT_EQ(1, second.ExitCode());
    EXPECT_TRUE(first.IsRunning());
    // Bob's file is still there for a later start.
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/Bob/Vantorel.ini"));
    first.Stop();
}

} // namespace
