// Two kwcomphost processes with the application sharing component on the loopback conference server: the
// presenter asks to share, the server grants it, the viewer is told to open its viewer, joins the sharing channel
// and gets a key frame; its engine's picture is the presenter's screen pixel for pixel, headless and under an X
// server, and its window shows it. Control offered through the user dialog and taken in the popup carries the
// viewer's click to the presenter. A stop closes the viewer.
#include <gtest/gtest.h>

#include <algorithm>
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

// The viewer's window shows the presenter's picture at its own size; the presenter offers control through the user
// dialog, the viewer accepts in its popup, and the viewer's click on the picture reaches the presenter's window.
TEST_F(AsPeerTest, TheViewerTakesControlAndItsClickReachesThePresenter)
{
    ASSERT_TRUE(Start(m_Presenter, 1));
    ASSERT_TRUE(Start(m_Viewer, 2));
    ASSERT_TRUE(m_Presenter.Act("wait 200"));
    ASSERT_TRUE(m_Presenter.Act("share"));
    ASSERT_TRUE(m_Viewer.Act("log AS.CAsMgr::ChangeWorkMode >> BROWSE"));
    ASSERT_TRUE(m_Viewer.Act("log CAsBrowserView::ChangeImageRect Rect:"));

    // Both screens are the same size: the viewer's full-screen window is the picture.
    const std::string screen = m_Folder + "/viewer-screen.png";
    ASSERT_TRUE(m_Viewer.Act("png " + screen + " screen"));
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Read(screen, width, height, pixels));
    const std::string window = m_Folder + "/viewer-window.png";
    const std::string picture = m_Folder + "/viewer-picture.png";
    bool same = false;
    for (int look = 0; look < 100 && !same; ++look) {
        ASSERT_TRUE(m_Viewer.Act("wait 100"));
        m_Viewer.m_Process.WriteLine("picture " + picture);
        std::string line;
        do
            ASSERT_TRUE(m_Viewer.m_Process.ReadLine(line, 30000));
        while (line.rfind("DONE picture", 0) != 0 && line.rfind("FAILED picture", 0) != 0);
        if (line.rfind("FAILED", 0) == 0)
            continue;
        ASSERT_TRUE(m_Viewer.Act("png " + window + " AsBrowser"));
        std::vector<uint32_t> a, b;
        int w = 0, h = 0, w2 = 0, h2 = 0;
        ASSERT_TRUE(Read(window, w, h, a));
        ASSERT_TRUE(Read(picture, w2, h2, b));
        ASSERT_EQ(width, w) << "the viewer is full screen";
        ASSERT_EQ(height, h);
        same = w == w2 && h == h2 && a == b;
    }
    EXPECT_TRUE(same) << "the viewer's window never showed the picture";

    // The presenter offers control to the one other user through the dialog of its share bar's control button.
    ASSERT_TRUE(m_Presenter.Act("choose 14103 0 1"));
    ASSERT_TRUE(m_Presenter.Act("point " + std::to_string((width - 740) / 2 + 278) + " 12"));
    ASSERT_TRUE(m_Presenter.Act("log AS.CAsMgrWin::NotifyShow nType:2"));
    ASSERT_TRUE(m_Viewer.Act("log AS.CAsMgrWin::NotifyShow nType:3"));
    ASSERT_TRUE(m_Viewer.Act("dialog 1 Remote control"));
    ASSERT_TRUE(m_Presenter.Act("log AS.CAsMgrWin::BeginCtrl"));

    // The viewer clicks into the picture, on the presenter's host window (at the same place of both screens).
    const int x = width / 4;
    const int y = height * 2 / 5;
    ASSERT_TRUE(m_Viewer.Act("point " + std::to_string(x) + " " + std::to_string(y)));
    auto clicked = [&] {
        return std::any_of(m_Presenter.m_Lines.begin(), m_Presenter.m_Lines.end(),
                           [](const std::string& aLine) { return aLine.rfind("CLICKED", 0) == 0; });
    };
    EXPECT_TRUE(m_Presenter.WaitFor(clicked)) << "the viewer's click never reached the presenter";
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

    // The viewer's full screen is larger: its window shows the picture at its own size, centred on the background.
    const std::string viewerScreen = m_Folder + "/viewer-screen.png";
    const std::string window = m_Folder + "/viewer-window.png";
    ASSERT_TRUE(m_Viewer.Act("picture " + shown));
    ASSERT_TRUE(m_Viewer.Act("png " + window + " AsBrowser"));
    std::vector<uint32_t> picture, shownWindow;
    int w = 0, h = 0, ww = 0, wh = 0;
    ASSERT_TRUE(Read(shown, w, h, picture));
    ASSERT_TRUE(Read(window, ww, wh, shownWindow));
    ASSERT_GT(ww, w);
    ASSERT_GT(wh, h);
    const int left = (ww - w) / 2;
    const int top = (wh - h) / 2;
    EXPECT_EQ(0x0076A3u, shownWindow[0] & 0xFFFFFFu) << "the background in the corner";
    EXPECT_EQ(0x0076A3u, shownWindow[static_cast<size_t>(top - 1) * ww + left] & 0xFFFFFFu) << "just above";
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += (shownWindow[static_cast<size_t>(y + top) * ww + x + left] & 0xFFFFFFu) !=
                         (picture[static_cast<size_t>(y) * w + x] & 0xFFFFFFu);
    EXPECT_EQ(0u, differing) << "the picture is not at (" << left << "," << top << ") of the viewer";
    ASSERT_TRUE(m_Presenter.Quit());
    ASSERT_TRUE(m_Viewer.Quit());
}

} // namespace
