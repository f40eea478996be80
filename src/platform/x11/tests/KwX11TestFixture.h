#pragma once
// The presenter's tests: each test runs in its own process with its own Xvfb, the window layer showing its windows
// there (KW_DISPLAY=x11). Under CI, Xvfb and the X tools are required: missing, the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KwGdiPng.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestXvfb.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwX11Presenter.h"

class KwX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "xclip", "import", "compare"}) {
            KW_TEST_REQUIRE_TOOL(tool);
        }
        ASSERT_TRUE(m_Xvfb.Start()) << "Xvfb did not start";
        m_Xvfb.Use(true);
        ASSERT_NE(KwPlatformPresenterOn(), nullptr);
        m_Dir = KwTestMakeTempDir("kwx11");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Dir));
    }
    void TearDown() override
    {
        if (!m_Dir.empty())
            KwTestRemoveTree(m_Dir);
    }

    static CKwX11Presenter& Presenter() { return CKwX11Presenter::Instance(); }
    // Runs the queue until it is idle (paints done and sent), then waits for the server to have done it all.
    static void Settle()
    {
        KwPlatformSettle({}, 5000);
        KwPlatformSettle({}, 5000);
        Presenter().Settle();
    }
    // Pumps until aDone holds, giving the display's events time to come in.
    static bool PumpUntil(const std::function<bool()>& aDone, DWORD aRealMs = 20000)
    {
        return KwPlatformPumpUntil(aDone, aRealMs);
    }

    // How many pixels of the X window differ from the layer's own picture of the window (compare -metric AE);
    // -1 when a picture could not be taken.
    long Differs(HWND aWindow, const std::string& aName)
    {
        Settle();
        xcb_window_t id = Presenter().XWindowOf(aWindow);
        if (id == 0)
            return -1;
        std::string shown = m_Dir + "/" + aName + "-x11.png";
        std::string own = m_Dir + "/" + aName + "-headless.png";
        if (!m_Xvfb.Screenshot(id, shown) || !KwPlatformSaveWindowPng(aWindow, own.c_str()))
            return -1;
        KwTestCommandResult r = m_Xvfb.Run({"sh", "-c", "compare -metric AE '" + shown + "' '" + own + "' null: 2>&1"});
        if (r.status != 0 && r.status != 1)
            return -1;
        return std::stol(r.output);
    }

    // The output of an X tool run against the display.
    std::string Tool(const std::vector<std::string>& aArgv)
    {
        KwTestCommandResult r = m_Xvfb.Run(aArgv);
        EXPECT_EQ(r.status, 0) << aArgv[0] << " failed";
        return r.output;
    }

    CKwTestXvfb m_Xvfb;
    std::string m_Dir;
};

// What the process writes on standard error while the object lives (the presenter's and the layer's lines).
class CKwStderrCapture
{
public:
    explicit CKwStderrCapture(const std::string& aPath) : m_Path(aPath)
    {
        fflush(stderr);
        m_Saved = dup(2);
        int fd = open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~CKwStderrCapture() { Restore(); }
    void Restore()
    {
        if (m_Saved < 0)
            return;
        fflush(stderr);
        dup2(m_Saved, 2);
        close(m_Saved);
        m_Saved = -1;
    }
    std::string Text() const { return KwTestReadFile(m_Path); }
    // How many times aText occurs in what was written.
    size_t Count(const std::string& aText) const
    {
        std::string all = Text();
        size_t n = 0;
        for (size_t at = all.find(aText); at != std::string::npos; at = all.find(aText, at + 1))
            ++n;
        return n;
    }

private:
    std::string m_Path;
    int m_Saved = -1;
};
