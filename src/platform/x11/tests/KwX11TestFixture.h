#pragma once
// The presenter's tests: each test runs in its own process with its own Xvfb, the window layer showing its windows
// there (KW_DISPLAY=x11). Under CI, Xvfb and the X tools are required: missing, the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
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

// A second client of the test's display: what another program sees of the presenter's windows.
class CKwX11Other
{
public:
    explicit CKwX11Other(const std::string& aDisplay) : m_C(xcb_connect(aDisplay.c_str(), nullptr)) {}
    ~CKwX11Other()
    {
        if (m_C != nullptr)
            xcb_disconnect(m_C);
    }
    CKwX11Other(const CKwX11Other&) = delete;
    CKwX11Other& operator=(const CKwX11Other&) = delete;
    bool Ok() const { return m_C != nullptr && xcb_connection_has_error(m_C) == 0; }
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_C)).data->root; }

    // Tries to grab the pointer itself (let go at once when it got it): the grab's status.
    int GrabPointer()
    {
        xcb_grab_pointer_reply_t* reply =
            xcb_grab_pointer_reply(m_C,
                                   xcb_grab_pointer(m_C, 0, Root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                   nullptr);
        if (reply == nullptr)
            return -1;
        int status = reply->status;
        std::free(reply);
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_pointer(m_C, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(m_C, xcb_get_input_focus(m_C), nullptr));
        }
        return status;
    }

    // The root's children, bottom first.
    std::vector<xcb_window_t> Stack()
    {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_C, xcb_query_tree(m_C, Root()), nullptr);
        if (tree == nullptr)
            return out;
        xcb_window_t* children = xcb_query_tree_children(tree);
        out.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        return out;
    }

    // The cursor the server shows now (XFixes GetCursorImage): its size, hot spot and pixels, so two differ when
    // their glyphs do; empty when the extension did not answer.
    std::vector<uint32_t> CursorImage()
    {
        static xcb_extension_t xfixes = {"XFIXES", 0};
        if (!m_XFixes) {
            // Version first: the server answers nothing else of the extension before it.
            uint32_t version[3] = {0, 5, 0};
            std::vector<uint32_t> ignored;
            if (!Ask(&xfixes, 0, version, sizeof version, ignored))
                return {};
            m_XFixes = true;
        }
        uint32_t request[1] = {0};
        std::vector<uint32_t> reply;
        if (!Ask(&xfixes, 4, request, sizeof request, reply) || reply.size() < 8)
            return {};
        // Past the header: x, y (where the pointer is) are left out; width, height, hot spot, then the pixels.
        std::vector<uint32_t> image{reply[3], reply[4]};
        image.insert(image.end(), reply.begin() + 8, reply.end());
        return image;
    }

private:
    // One request of an extension, as xcb's generated code sends it; the whole reply as 32-bit words.
    bool Ask(xcb_extension_t* aExtension, uint8_t aOpcode, void* aRequest, size_t aBytes, std::vector<uint32_t>& aReply)
    {
        struct iovec parts[4];
        parts[2].iov_base = aRequest;
        parts[2].iov_len = aBytes;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t request = {2, aExtension, aOpcode, 0};
        unsigned sequence = xcb_send_request(m_C, XCB_REQUEST_CHECKED, parts + 2, &request);
        xcb_generic_error_t* error = nullptr;
        auto* reply = static_cast<uint32_t*>(xcb_wait_for_reply(m_C, sequence, &error));
        std::free(error);
        if (reply == nullptr)
            return false;
        aReply.assign(reply, reply + 8 + reply[1]);
        std::free(reply);
        return true;
    }

    xcb_connection_t* m_C;
    bool m_XFixes = false;
};
