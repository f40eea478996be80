// The skinned track bar: a click jumps to the clicked position and posts WM_USER + 16 on release, a press that ends
// where it began posts nothing, SetPos is refused during a drag that moved, and the channel is filled up to the
// position in the fill colour.
#include <gtest/gtest.h>

#include "CPellamTrackBar.h"
#include "KwControlsTrackBar.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

constexpr int kTrackId = 800;

struct CTrackFixture
{
    CTrackFixture()
    {
        m_Window = m_Parent.Make(TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS, RECT{10, 10, 230, 40}, kTrackId);
        EXPECT_TRUE(m_Track.SubclassWindow(m_Window));
        SendMessageW(m_Window, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        Pump();
        SendMessageW(m_Window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&m_Channel));
    }
    ~CTrackFixture() { DestroyWindow(m_Window); }
    CTrackFixture(const CTrackFixture&) = delete;
    CTrackFixture& operator=(const CTrackFixture&) = delete;
    // The client x that a click maps to aPosition at.
    int XOf(int aPosition) const
    {
        const int width = m_Channel.right - m_Channel.left;
        return m_Channel.left + (aPosition * width + 99) / 100;
    }
    int Y() const { return (m_Channel.top + m_Channel.bottom) / 2; }
    size_t Posted() const { return m_Parent.Private(CPellamTrackBar::kPositionMessage).size(); }

    CMeetCtlControllerDouble m_Controller;
    CMeetCtlParent m_Parent;
    HWND m_Window = nullptr;
    CPellamTrackBar m_Track;
    RECT m_Channel{};
};

} // namespace

TEST(CPellamTrackBarTest, ClickJumpsThereAndReleasePostsThePosition)
{
    CTrackFixture f;
    MouseAt(f.m_Window, KW_MOUSE_LEFT_DOWN, f.XOf(70), f.Y());
    EXPECT_EQ(70, f.m_Track.GetPos());
    EXPECT_EQ(0u, f.Posted());
    MouseAt(f.m_Window, KW_MOUSE_LEFT_UP, f.XOf(70), f.Y());
    const std::vector<MSG> posted = f.m_Parent.Private(CPellamTrackBar::kPositionMessage);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(0x410u, posted[0].message);
    EXPECT_EQ(static_cast<WPARAM>(kTrackId), posted[0].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(f.m_Window), posted[0].lParam);
}

TEST(CPellamTrackBarTest, PressEndingWhereItBeganPostsNothing)
{
    CTrackFixture f;
    f.m_Track.SetPos(40);
    RECT thumb{};
    SendMessageW(f.m_Window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int x = f.XOf(40);
    ASSERT_TRUE(x >= thumb.left && x < thumb.right);
    MouseAt(f.m_Window, KW_MOUSE_LEFT_DOWN, x, f.Y());
    EXPECT_EQ(40, f.m_Track.GetPos());
    MouseAt(f.m_Window, KW_MOUSE_LEFT_UP, x, f.Y());
    EXPECT_EQ(0u, f.Posted());
}

TEST(CPellamTrackBarTest, SetPosDuringADragThatMovedIsRefused)
{
    CTrackFixture f;
    f.m_Track.SetPos(40);
    const int x = f.XOf(40);
    MouseAt(f.m_Window, KW_MOUSE_LEFT_DOWN, x, f.Y());
    ASSERT_TRUE(f.m_Track.IsDragging());
    MouseAt(f.m_Window, KW_MOUSE_MOVE, f.XOf(60), f.Y());
    const int dragged = f.m_Track.GetPos();
    EXPECT_NE(40, dragged);
    f.m_Track.SetPos(10);
    EXPECT_EQ(dragged, f.m_Track.GetPos());
    MouseAt(f.m_Window, KW_MOUSE_LEFT_UP, f.XOf(60), f.Y());
    EXPECT_EQ(1u, f.Posted());
    f.m_Track.SetPos(10); // after the drag it is taken again
    EXPECT_EQ(10, f.m_Track.GetPos());
}

TEST(CPellamTrackBarTest, ChannelFilledUpToThePositionAndThumbPictureKeyed)
{
    CTrackFixture f;
    f.m_Track.SetThumbBitmap(kThumbId);
    f.m_Track.SetPos(50);
    InvalidateRect(f.m_Window, nullptr, TRUE);
    const int y = (f.m_Channel.top + f.m_Channel.bottom) / 2;
    EXPECT_EQ(f.m_Track.m_FillColor, PixelOf(f.m_Window, f.m_Channel.left + 2, y));
    EXPECT_EQ(f.m_Track.m_ChannelColor, PixelOf(f.m_Window, f.m_Channel.right - 2, y));
    RECT thumb{};
    SendMessageW(f.m_Window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int cx = (thumb.left + thumb.right) / 2;
    const int cy = (thumb.top + thumb.bottom) / 2;
    EXPECT_EQ(RGB(40, 90, 160), PixelOf(f.m_Window, cx, cy));
}

// The slider passes the focus to its dialog, and the dialog hands it back to its first tab stop: with the slider
// that stop, it keeps the focus instead of passing it round until the stack runs out.
TEST(CPellamTrackBarTest, ASliderAsTheDialogsFirstTabStopKeepsTheFocus)
{
    CMeetCtlControllerDouble controller;
    // A window of the dialog procedure: it hands the focus it gets to its first tab stop.
    WNDCLASSW dialogClass{};
    dialogClass.lpfnWndProc = &DefDlgProcW;
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.lpszClassName = u"PellamTrackBarTestDialog";
    RegisterClassW(&dialogClass);
    HWND dialog = CreateWindowExW(0, dialogClass.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND slider =
        CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 10, 10,
                        220, 30, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTrackId)), nullptr, nullptr);
    ASSERT_NE(slider, nullptr);
    CPellamTrackBar track;
    ASSERT_TRUE(track.SubclassWindow(slider));
    ASSERT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), slider);
    SetFocus(slider);
    EXPECT_EQ(GetFocus(), slider);
    SetFocus(dialog);
    EXPECT_EQ(GetFocus(), slider) << "the dialog hands the focus to its first tab stop";
    DestroyWindow(dialog);
}
