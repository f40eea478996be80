// The skinned track bar: a click jumps to the clicked place, the parent hears of a change once, and the channel is
// drawn in its two colours.
#include <gtest/gtest.h>

#include "CUTrackBar.h"
#include "KwGdiDraw.h"
#include "UNControlsTestKit.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace CUTrackBarTests {

using namespace KwControlsTestKit;
using namespace UNControlsTestKit;

namespace {

std::vector<CKwLogged> Changes(HWND aParent)
{
    std::vector<CKwLogged> out;
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Window == aParent && e.m_Message == UWM_TRACKBAR_CHANGED) {
            out.push_back(e);
        }
    }
    return out;
}

} // namespace

TEST(CUTrackBarTest, AClickJumpsThereAndTheParentHearsOnlyOfAChange)
{
    CUTrackBar bar; // outlives its window: the parent, made after it, goes first
    CKwParent parent(300, 80);
    CUReflector reflector(parent.Window());
    ASSERT_NE(bar.Create(parent.Window(), RECT{10, 10, 230, 40}, nullptr, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, 21,
                         nullptr),
              nullptr);
    SendMessageW(bar.m_hWnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    Pump();
    RECT channel{};
    SendMessageW(bar.m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int width = channel.right - channel.left;
    ASSERT_GT(width, 0);
    Log().Clear();
    int x = channel.left + width * 3 / 4;
    ClickAt(bar.m_hWnd, x, 15);
    EXPECT_EQ(SendMessageW(bar.m_hWnd, TBM_GETPOS, 0, 0), 100 * (x - channel.left) / width);
    std::vector<CKwLogged> changes = Changes(parent.Window());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].m_WParam, 21u);
    EXPECT_EQ(changes[0].m_LParam, reinterpret_cast<LPARAM>(bar.m_hWnd));
    // The same place again changes nothing, so nothing is posted.
    Log().Clear();
    ClickAt(bar.m_hWnd, x, 15);
    EXPECT_TRUE(Changes(parent.Window()).empty());
    // The focus is handed on to the parent.
    EXPECT_NE(GetFocus(), bar.m_hWnd);
}

TEST(CUTrackBarTest, TheChannelShowsThePositionAsAFilledPart)
{
    CUTrackBar bar; // outlives its window: the parent, made after it, goes first
    CKwParent parent(300, 80);
    CUReflector reflector(parent.Window());
    bar.Create(parent.Window(), RECT{10, 10, 230, 40}, nullptr, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, 21, nullptr);
    SendMessageW(bar.m_hWnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    bar.SetChannelColor(RGB(0, 0, 200));
    bar.SetTrackColor(RGB(0, 200, 0));
    bar.SetPos(50);
    Pump();
    RECT channel{};
    SendMessageW(bar.m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int middle = (channel.top + channel.bottom) / 2;
    HDC dc = GetDC(bar.m_hWnd);
    int filled = channel.left + (channel.right - channel.left) / 4;
    int plain = channel.right - 2;
    COLORREF seenFilled = GetPixel(dc, filled, middle);
    COLORREF seenPlain = GetPixel(dc, plain, middle);
    int thick = 0;
    for (int y = channel.top - 2; y < channel.bottom + 2; ++y) {
        thick += GetPixel(dc, plain, y) == RGB(0, 0, 200) ? 1 : 0;
    }
    ReleaseDC(bar.m_hWnd, dc);
    EXPECT_EQ(seenFilled, RGB(0, 200, 0));
    EXPECT_EQ(seenPlain, RGB(0, 0, 200));
    EXPECT_EQ(thick, 2); // the default thickness
}

// The bar passes the focus to its parent; a dialog hands it back to its first tab stop, the bar, which keeps it.
TEST(CUTrackBarTest, ABarAsTheDialogsFirstTabStopKeepsTheFocus)
{
    WNDCLASSW dialogClass{};
    dialogClass.lpfnWndProc = &DefDlgProcW;
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.lpszClassName = u"UTrackBarTestDialog";
    RegisterClassW(&dialogClass);
    CUTrackBar bar;
    HWND dialog = CreateWindowExW(0, dialogClass.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 80, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(bar.Create(dialog, RECT{10, 10, 230, 40}, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS, 0,
                         21, nullptr),
              nullptr);
    ASSERT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), bar.m_hWnd);
    SetFocus(bar.m_hWnd);
    EXPECT_EQ(GetFocus(), bar.m_hWnd);
    SetFocus(dialog);
    EXPECT_EQ(GetFocus(), bar.m_hWnd);
    DestroyWindow(dialog);
}

} // namespace CUTrackBarTests
