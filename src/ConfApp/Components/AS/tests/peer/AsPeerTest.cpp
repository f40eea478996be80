// Two kwcomphost processes with the application sharing component on the loopback conference server: the
// presenter asks to share, the server grants it, the viewer is told to open its viewer, joins the sharing channel
// and gets a key frame; its engine's picture is the presenter's screen pixel for pixel. A stop closes the viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"

namespace {

class AsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwas-peers-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        ASSERT_TRUE(m_Server.Start({KwTestBuildProgram("kwconfserver")},
                                   CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
        const std::string line = m_Server.ReadLine();
        ASSERT_EQ(0u, line.rfind("PORT ", 0)) << line;
        m_Port = line.substr(5);
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* end : {&m_Presenter, &m_Viewer})
            if (end->m_Process.IsRunning())
                end->m_Process.Finish();
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }
    bool Start(CKwTestComponentHost& aEnd, int aUser)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwas.so";
        start.m_Session = "0x800";
        start.m_Component = 9;
        start.m_Port = m_Port;
        start.m_Conf = "sharing";
        start.m_User = aUser;
        start.m_Name = "user" + std::to_string(aUser);
        start.m_Presenter = aUser == 1;
        start.m_Home = m_Folder + "/user" + std::to_string(aUser);
        std::filesystem::create_directories(start.m_Home);
        return aEnd.Start(start) && aEnd.Until("ATTACHED");
    }
    static bool Read(const std::string& aPath, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels)
    {
        return KwGdiReadPng(aPath, aWidth, aHeight, aPixels);
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
    CKwTestComponentHost m_Presenter, m_Viewer;
};

TEST_F(AsPeerTest, TheViewersPictureIsThePresentersScreen)
{
    ASSERT_TRUE(Start(m_Presenter, 1));
    ASSERT_TRUE(Start(m_Viewer, 2));
    ASSERT_TRUE(m_Presenter.Act("wait 200"));
    ASSERT_TRUE(m_Presenter.Act("share"));
    ASSERT_TRUE(m_Presenter.Act("log AS.CAsMgr::ChangeWorkMode >> SHARE"));
    ASSERT_TRUE(m_Viewer.Act("log AS.CAsMgr::ChangeWorkMode >> BROWSE"));

    // The viewer's picture follows the presenter's screen; a look is the same when both are the same.
    const std::string shown = m_Folder + "/shown.png";
    const std::string screen = m_Folder + "/screen.png";
    bool same = false;
    int width = 0;
    int height = 0;
    for (int look = 0; look < 100 && !same; ++look) {
        ASSERT_TRUE(m_Viewer.Act("wait 100"));
        m_Viewer.m_Process.WriteLine("picture " + shown);
        std::string line;
        ASSERT_TRUE(m_Viewer.m_Process.ReadLine(line, 30000));
        while (line.rfind("DONE picture", 0) != 0 && line.rfind("FAILED picture", 0) != 0)
            ASSERT_TRUE(m_Viewer.m_Process.ReadLine(line, 30000));
        if (line.rfind("FAILED", 0) == 0)
            continue;
        ASSERT_TRUE(m_Presenter.Act("png " + screen + " screen"));
        std::vector<uint32_t> a, b;
        int w2 = 0, h2 = 0;
        ASSERT_TRUE(Read(shown, width, height, a));
        ASSERT_TRUE(Read(screen, w2, h2, b));
        ASSERT_EQ(width, w2);
        ASSERT_EQ(height, h2);
        same = a == b;
    }
    EXPECT_TRUE(same) << "the viewer's picture never matched the presenter's screen";

    // The presenter stops: the viewer's viewer closes.
    ASSERT_TRUE(m_Presenter.Act("unshare"));
    ASSERT_TRUE(m_Viewer.Act("log AS.CAsMgr::ChangeWorkMode >> NONE"));
    ASSERT_TRUE(m_Presenter.Quit());
    ASSERT_TRUE(m_Viewer.Quit());
}

} // namespace
