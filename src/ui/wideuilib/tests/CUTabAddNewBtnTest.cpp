// The tab strip's add-new button: the bitmap of each state from the library's resources, the framed face with its
// text when a bitmap is missing, and a held press that follows the pointer up to a click told to the parent.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwTestClockHeld.h"
#include "internal/CUTabAddNewBtn.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace CUTabAddNewBtnTests {

using namespace KwControlsTestKit;

namespace {

// The faces of kwcomptres's bitmaps 200 to 203 (normal, pressed, hover, disabled), away from their frame and cross.
constexpr COLORREF kNormal = RGB(220, 232, 248);
constexpr COLORREF kPressed = RGB(150, 180, 225);
constexpr COLORREF kHover = RGB(250, 230, 150);
constexpr COLORREF kDisabled = RGB(225, 225, 225);

COLORREF Face(HWND aButton, int aX = 4, int aY = 4)
{
    HDC dc = GetDC(aButton);
    COLORREF c = GetPixel(dc, aX, aY);
    ReleaseDC(aButton, dc);
    return c;
}

// How many pixels of the button are of the colour.
int Count(HWND aButton, COLORREF aColor)
{
    RECT r{};
    GetClientRect(aButton, &r);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            n += Face(aButton, x, y) == aColor ? 1 : 0;
        }
    }
    return n;
}

// A button of the given bitmaps under a logging parent, placed at (20, 20) and aSize square.
struct CUButton
{
    CUButton(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled, int aSize = 18)
        : m_Button(aNormal, aPressed, aHover, aDisabled)
    {
        m_Button.Create(m_Parent.Window());
        SetWindowPos(Window(), nullptr, 20, 20, aSize, aSize, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        Log().Clear();
    }
    HWND Window() const { return m_Button.m_hWnd; }

    CKwParent m_Parent;
    CUTabAddNewBtn m_Button;
};

} // namespace

TEST(CUTabAddNewBtnTest, EachStateShowsItsBitmapAndAPressFollowsThePointer)
{
    CKwTestClockHeld clock;
    CUButton button(200, 201, 202, 203);
    HWND w = button.Window();
    EXPECT_EQ(TextOf(w), u"Scroll");
    MouseAt(button.m_Parent.Window(), KW_MOUSE_MOVE, 5, 5);
    EXPECT_EQ(Face(w), kNormal);
    MouseAt(w, KW_MOUSE_MOVE, 9, 9);
    EXPECT_TRUE(button.m_Button.IsHover());
    EXPECT_EQ(Face(w), kHover);
    MouseAt(w, KW_MOUSE_LEFT_DOWN, 9, 9);
    EXPECT_EQ(Face(w), kPressed);
    MouseAt(w, KW_MOUSE_MOVE, 40, 9); // still held, off the button: not pressed
    EXPECT_NE(Face(w), kPressed);
    MouseAt(w, KW_MOUSE_MOVE, 9, 9); // back on it
    EXPECT_EQ(Face(w), kPressed);
    MouseAt(w, KW_MOUSE_LEFT_UP, 9, 9);
    EXPECT_EQ(Face(w), kHover);
    std::vector<std::pair<int, int>> commands = button.m_Parent.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, LOWORD(GetDlgCtrlID(w)));
    EXPECT_EQ(commands[0].second, BN_CLICKED);
    // A quick second click (the held clock keeps it within the double-click time) is a click as well.
    ClickAt(w, 9, 9);
    EXPECT_EQ(button.m_Parent.Commands().size(), 2u);
    // Let go off the button: no click.
    Log().Clear();
    MouseAt(w, KW_MOUSE_LEFT_DOWN, 9, 9);
    MouseAt(w, KW_MOUSE_MOVE, 40, 9);
    MouseAt(w, KW_MOUSE_LEFT_UP, 40, 9);
    EXPECT_TRUE(button.m_Parent.Commands().empty());
    // Losing the focus while held lets the capture go.
    MouseAt(w, KW_MOUSE_LEFT_DOWN, 9, 9);
    EXPECT_EQ(GetCapture(), w);
    SetFocus(button.m_Parent.Window());
    Pump();
    EXPECT_NE(GetCapture(), w);
    EXPECT_NE(Face(w), kPressed);
    MouseAt(w, KW_MOUSE_LEFT_UP, 9, 9);
    EXPECT_TRUE(button.m_Parent.Commands().empty());
    // Disabled, and the pointer gone.
    MouseAt(button.m_Parent.Window(), KW_MOUSE_MOVE, 5, 5);
    EXPECT_FALSE(button.m_Button.IsHover());
    EnableWindow(w, FALSE);
    Pump();
    EXPECT_EQ(Face(w), kDisabled);
}

TEST(CUTabAddNewBtnTest, ABitmapIsStretchedToTheButton)
{
    CUButton button(200, 0, 0, 0, 36);
    EXPECT_EQ(Face(button.Window(), 8, 8), kNormal);
    EXPECT_EQ(Face(button.Window(), 1, 20), RGB(70, 110, 170)); // the frame, two pixels wide now
    EXPECT_EQ(Face(button.Window(), 17, 10), RGB(40, 80, 150)); // the cross
}

TEST(CUTabAddNewBtnTest, AMissingBitmapGivesAFramedFaceWithTheText)
{
    // Only the normal bitmap: hover falls back to it, a press has nothing and draws the face.
    {
        CUButton button(200, 0, 0, 0, 60);
        HWND w = button.Window();
        MouseAt(w, KW_MOUSE_MOVE, 30, 10);
        EXPECT_EQ(Face(w), kNormal);
        MouseAt(w, KW_MOUSE_LEFT_DOWN, 30, 10);
        EXPECT_EQ(Face(w, 0, 0), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(Face(w, 59, 59), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(Face(w, 2, 2), GetSysColor(COLOR_BTNFACE));
        EXPECT_GT(Count(w, RGB(0, 0, 0)), 10);
        MouseAt(w, KW_MOUSE_LEFT_UP, 30, 10);
    }
    // No bitmaps at all; disabled, the text is grey.
    CUButton button(0, 0, 0, 0, 60);
    HWND w = button.Window();
    EXPECT_EQ(Face(w, 0, 30), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(Count(w, RGB(0, 0, 0)), 10);
    EXPECT_EQ(Count(w, RGB(128, 128, 128)), 0);
    EnableWindow(w, FALSE);
    Pump();
    EXPECT_EQ(Count(w, RGB(0, 0, 0)), 0);
    EXPECT_GT(Count(w, RGB(128, 128, 128)), 10);
}

} // namespace CUTabAddNewBtnTests
