// Two kwcomphost processes with the application sharing component on the loopback conference server: the
// presenter asks to share, the server grants it, the viewer is told to open its viewer, joins the sharing channel
// and gets a key frame; its engine's picture is the presenter's screen pixel for pixel, headless and under an X
// server. A stop closes the viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestXvfb.h"

namespace {

class AsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwas-peers-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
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

// The same under an X server: the presenter's component shares the display (its host window on it, the root
// painted a known colour, the window moved); the viewer's picture is the server's own root image (xwd -root)
// pixel for pixel, but for the pointer, which the capture draws in and xwd leaves out.
TEST_F(AsPeerTest, UnderXTheViewersPictureIsTheRootWindow)
{
    KW_TEST_REQUIRE_TOOL("Xvfb");
    KW_TEST_REQUIRE_TOOL("xwd");
    KW_TEST_REQUIRE_TOOL("xsetroot");
    KW_TEST_REQUIRE_TOOL("xdotool");
    KW_TEST_REQUIRE_TOOL("convert");
    CKwTestXvfb xvfb;
    ASSERT_TRUE(xvfb.Start(640, 480, 24));
    ASSERT_EQ(0, xvfb.Run({"xsetroot", "-solid", "#336699"}).status);
    m_Presenter.m_Process.SetEnv("DISPLAY", xvfb.Display());
    m_Presenter.m_Process.SetEnv("KW_DISPLAY", "x11");
    m_Viewer.m_Process.SetEnv("KW_DISPLAY", "headless");
    ASSERT_TRUE(Start(m_Presenter, 1));
    ASSERT_TRUE(Start(m_Viewer, 2));
    ASSERT_TRUE(m_Presenter.Act("share"));
    ASSERT_TRUE(m_Viewer.Act("log AS.CAsMgr::ChangeWorkMode >> BROWSE"));
    // The host window (named after its user) moves while the screen is shared.
    ASSERT_EQ(0, xvfb.Run({"xdotool", "search", "--name", "^user1$", "windowmove", "120", "90"}).status);
    const std::string where = xvfb.Run({"xdotool", "getmouselocation", "--shell"}).output;
    const size_t xAt = where.find("X="), yAt = where.find("Y=");
    ASSERT_NE(std::string::npos, xAt) << where;
    ASSERT_NE(std::string::npos, yAt) << where;
    const int px = std::atoi(where.c_str() + xAt + 2), py = std::atoi(where.c_str() + yAt + 2);
    auto pointer = [&](int aX, int aY) { return aX >= px - 32 && aX < px + 32 && aY >= py - 32 && aY < py + 32; };

    const std::string shown = m_Folder + "/shown.png";
    const std::string root = m_Folder + "/root.xwd";
    const std::string rootPng = m_Folder + "/root.png";
    bool same = false;
    for (int look = 0; look < 100 && !same; ++look) {
        ASSERT_TRUE(m_Viewer.Act("wait 100"));
        m_Viewer.m_Process.WriteLine("picture " + shown);
        std::string line;
        do
            ASSERT_TRUE(m_Viewer.m_Process.ReadLine(line, 30000));
        while (line.rfind("DONE picture", 0) != 0 && line.rfind("FAILED picture", 0) != 0);
        if (line.rfind("FAILED", 0) == 0)
            continue;
        const KwTestCommandResult xwd = xvfb.Run({"xwd", "-root", "-silent", "-out", root});
        ASSERT_EQ(0, xwd.status);
        ASSERT_EQ(0, KwTestRunCommand({"convert", "xwd:" + root, "png:" + rootPng}).status);
        std::vector<uint32_t> a, b;
        int w = 0, h = 0, w2 = 0, h2 = 0;
        ASSERT_TRUE(Read(shown, w, h, a));
        ASSERT_TRUE(Read(rootPng, w2, h2, b));
        ASSERT_EQ(640, w);
        ASSERT_EQ(480, h);
        ASSERT_EQ(w, w2);
        ASSERT_EQ(h, h2);
        same = true;
        for (int y = 0; y < h && same; ++y)
            for (int x = 0; x < w && same; ++x)
                same = pointer(x, y) || a[static_cast<size_t>(y) * w + x] == b[static_cast<size_t>(y) * w + x];
    }
    EXPECT_TRUE(same) << "the viewer's picture never matched xwd -root";
    ASSERT_TRUE(m_Presenter.Quit());
    ASSERT_TRUE(m_Viewer.Quit());
}

} // namespace
