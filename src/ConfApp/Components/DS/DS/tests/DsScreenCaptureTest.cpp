// Sharing a region of the screen as injected input: a drag over a known window yields the BMP file of what lay
// under it, small or clicked selections are refused and keep the capture open, a selection pushed past the
// desktop's edge is cut there, a right click or Escape cancels, and the tip window gets out of the cursor's way.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CScreenCapture.h"
#include "DsControlsTestKit.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

using namespace DsControlsTestKit;

namespace {

constexpr COLORREF kLeftColour = RGB(220, 40, 40);
constexpr COLORREF kRightColour = RGB(40, 60, 210);

class CRecordingSink : public IScreenCaptureSink
{
public:
    int OnCaptureFinish(const uint8_t* aBmp, uint32_t aLength) override
    {
        ++m_nCalls;
        m_bNull = aBmp == nullptr;
        m_Bytes.assign(aBmp, aBmp + aLength);
        return 7;
    }
    int m_nCalls = 0;
    bool m_bNull = false;
    std::vector<uint8_t> m_Bytes;
};

uint32_t U32(const std::vector<uint8_t>& aBytes, size_t aAt)
{
    uint32_t v = 0;
    std::memcpy(&v, aBytes.data() + aAt, 4);
    return v;
}

// A window of two colours, left and right of x = 410 on the screen, away from the tip window at 20, 20.
class DsScreenCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MouseToScreen(0, 0);
        m_pBackground = new CDsTestParent(60, 40);
        m_pBackground->MoveWindow(390, 290, 60, 40);
        m_pBackground->m_React = [this](UINT aMessage, WPARAM, LPARAM, LRESULT*) {
            if (aMessage != WM_PAINT)
                return false;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(m_pBackground->m_hWnd, &paint);
            RECT left{0, 0, 20, 40};
            RECT right{20, 0, 60, 40};
            HBRUSH a = CreateSolidBrush(kLeftColour);
            HBRUSH b = CreateSolidBrush(kRightColour);
            FillRect(dc, &left, a);
            FillRect(dc, &right, b);
            DeleteObject(a);
            DeleteObject(b);
            EndPaint(m_pBackground->m_hWnd, &paint);
            return true;
        };
        m_pBackground->Invalidate();
        Pump();
        ::GetClientRect(GetDesktopWindow(), &m_Desktop);
    }
    void TearDown() override
    {
        if (CScreenCapture::IsCaptureActive())
            CScreenCapture::UnRegSink(&m_Sink);
        Escape();
        delete m_pBackground;
        Pump();
    }
    // A capture for the sink, its window found on the screen; the clock is held from here on.
    HWND Start()
    {
        EXPECT_EQ(CScreenCapture::NewInstance(&m_Sink), 1);
        Pump();
        m_hCapture = FindWindowW(reinterpret_cast<LPCWSTR>(u"CScreenCapture"), nullptr);
        EXPECT_NE(m_hCapture, nullptr);
        return m_hCapture;
    }
    void Drag(int aX0, int aY0, int aX1, int aY1)
    {
        KwPlatformInjectMouse(KW_MOUSE_MOVE, aX0, aY0);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, aX0, aY0);
        KwPlatformInjectMouse(KW_MOUSE_MOVE, (aX0 + aX1) / 2, (aY0 + aY1) / 2);
        KwPlatformInjectMouse(KW_MOUSE_MOVE, aX1, aY1);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, aX1, aY1);
        Pump();
    }
    void KeyUp(UINT aKey)
    {
        if (m_hCapture != nullptr && IsWindow(m_hCapture))
            SendMessageW(m_hCapture, WM_KEYUP, aKey, 0);
        Pump();
    }
    // Enter, then the save timer's 200 ms on the held clock.
    void Save()
    {
        KeyUp(VK_RETURN);
        Advance(250);
    }
    void Escape()
    {
        if (m_hCapture != nullptr && IsWindow(m_hCapture))
            KeyUp(VK_ESCAPE);
        Pump();
    }
    bool Open() const { return m_hCapture != nullptr && IsWindow(m_hCapture) != 0; }

    CDsTestParent* m_pBackground = nullptr;
    CRecordingSink m_Sink;
    HWND m_hCapture = nullptr;
    RECT m_Desktop{0, 0, 0, 0};
};

TEST_F(DsScreenCaptureTest, ATenByFiveRegionIsTheBmpFileOfWhatLayUnderIt)
{
    Start();
    // A second capture while one runs changes nothing.
    EXPECT_EQ(CScreenCapture::NewInstance(&m_Sink), 0);
    CKwTestClockHeld clock;
    // 12 by 7 with the outline: 10 by 5 inside it, from x = 400 (the colours' edge is at x = 410).
    Drag(399, 299, 411, 306);
    Save();
    ASSERT_EQ(m_Sink.m_nCalls, 1);
    ASSERT_FALSE(m_Sink.m_bNull);
    const std::vector<uint8_t>& b = m_Sink.m_Bytes;
    ASSERT_EQ(b.size(), 54u + 160u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 214u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 10u);
    EXPECT_EQ(U32(b, 22), 5u);
    EXPECT_EQ(U32(b, 34), 160u);
    // Rows of 32 bytes, bottom-up, blue green red: columns 0..9 are x = 400..409, all of the left colour but none
    // of the right.
    for (int row = 0; row < 5; ++row)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* p = b.data() + 54 + row * 32 + x * 3;
            EXPECT_EQ(RGB(p[2], p[1], p[0]), kLeftColour) << row << "," << x;
        }
    EXPECT_FALSE(CScreenCapture::IsCaptureActive());
    Pump();
    EXPECT_FALSE(Open());
    // Other programs read the file.
    std::string folder = KwTestMakeTempDir("kwds-capture-");
    std::string path = folder + "/region.bmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    if (KwTestUseTool("file")) {
        KwTestCommandResult r = KwTestRunCommand({"file", "-b", path});
        EXPECT_NE(r.output.find("PC bitmap"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("10 x 5 x 24"), std::string::npos) << r.output;
    }
    if (KwTestUseTool("identify")) {
        KwTestCommandResult r = KwTestRunCommand({"identify", "-format", "%w %h", path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "10 5");
    }
    KwTestRemoveTree(folder);
}

TEST_F(DsScreenCaptureTest, SelectionsTooSmallKeepTheCaptureOpen)
{
    struct Row
    {
        const char* m_Name;
        int m_Width; // of the drag
        int m_Height;
        uint32_t m_Saved; // the picture's width (and height); 0: refused
    };
    const Row rows[] = {{"a click without moving", 0, 0, 0}, {"2 by 2", 2, 2, 0}, {"3 by 3", 3, 3, 1}};
    for (const Row& r : rows) {
        m_Sink = CRecordingSink();
        Start();
        CKwTestClockHeld clock;
        Drag(420, 300, 420 + r.m_Width, 300 + r.m_Height);
        Save();
        if (r.m_Saved == 0) {
            EXPECT_EQ(m_Sink.m_nCalls, 0) << r.m_Name;
            EXPECT_TRUE(Open()) << r.m_Name;
            // The tip is back, and Escape cancels.
            HWND tip = GetWindow(m_hCapture, GW_CHILD);
            EXPECT_TRUE(tip != nullptr && IsWindowVisible(tip)) << r.m_Name;
            Escape();
            EXPECT_EQ(m_Sink.m_nCalls, 1) << r.m_Name;
            EXPECT_TRUE(m_Sink.m_bNull) << r.m_Name;
        } else {
            ASSERT_EQ(m_Sink.m_nCalls, 1) << r.m_Name;
            ASSERT_GE(m_Sink.m_Bytes.size(), 54u) << r.m_Name;
            EXPECT_EQ(U32(m_Sink.m_Bytes, 18), r.m_Saved) << r.m_Name;
            EXPECT_EQ(U32(m_Sink.m_Bytes, 22), r.m_Saved) << r.m_Name;
            EXPECT_EQ(m_Sink.m_Bytes.size(), 54u + 4u) << r.m_Name;
        }
        Pump();
        EXPECT_FALSE(Open()) << r.m_Name;
        EXPECT_FALSE(CScreenCapture::IsCaptureActive()) << r.m_Name;
    }
}

TEST_F(DsScreenCaptureTest, ASelectionPushedPastTheDesktopsEdgeIsCutThere)
{
    Start();
    CKwTestClockHeld clock;
    const int w = m_Desktop.right;
    const int h = m_Desktop.bottom;
    Drag(w - 9, h - 9, w - 1, h - 1);
    // Four pixels right and down by the arrow keys: the selection now runs three pixels past both edges.
    for (int i = 0; i < 4; ++i) {
        KeyUp(VK_RIGHT);
        KeyUp(VK_DOWN);
    }
    Save();
    ASSERT_EQ(m_Sink.m_nCalls, 1);
    // w - 5 .. w cut, less the outline: w - 4 .. w - 1.
    EXPECT_EQ(U32(m_Sink.m_Bytes, 18), 3u);
    EXPECT_EQ(U32(m_Sink.m_Bytes, 22), 3u);
}

TEST_F(DsScreenCaptureTest, ARightClickCancelsAndTheTipGetsOutOfTheWay)
{
    HWND capture = Start();
    CKwTestClockHeld clock;
    HWND tip = GetWindow(capture, GW_CHILD);
    ASSERT_NE(tip, nullptr);
    RECT at;
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, 20);
    const int tipWidth = at.right - at.left;
    // Near it (within 50 pixels, but not over it): it jumps to the right; near it there: back.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.right + 20, 60);
    Pump();
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, m_Desktop.right - tipWidth - 20);
    EXPECT_EQ(at.top, 20);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.left - 30, 60);
    Pump();
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, 20);
    // The colour under the cursor in the tip's label.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 400, 300);
    Pump();
    HWND label = GetWindow(tip, GW_CHILD);
    ASSERT_NE(label, nullptr);
    char text[256] = {};
    GetWindowTextA(label, text, sizeof(text));
    EXPECT_STREQ(text, "Red 220, green 40, blue 40");
    // A selection, then a right click: the sink hears the cancel.
    Drag(395, 295, 440, 320);
    KwPlatformInjectMouse(KW_MOUSE_RIGHT_DOWN, 400, 300);
    KwPlatformInjectMouse(KW_MOUSE_RIGHT_UP, 400, 300);
    Pump();
    EXPECT_EQ(m_Sink.m_nCalls, 1);
    EXPECT_TRUE(m_Sink.m_bNull);
    EXPECT_FALSE(Open());
}

TEST_F(DsScreenCaptureTest, ASinkThatWentAwayIsNotCalled)
{
    Start();
    CKwTestClockHeld clock;
    CScreenCapture::UnRegSink(&m_Sink);
    EXPECT_FALSE(CScreenCapture::IsCaptureActive());
    Drag(399, 299, 411, 306);
    Save();
    EXPECT_EQ(m_Sink.m_nCalls, 0);
    Pump();
    EXPECT_FALSE(Open());
}

} // namespace
