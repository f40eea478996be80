// CUEditBox: its frame and inner ring (grey while read-only or disabled), the border colour, Ctrl+A from the key
// itself, the masked context menu, hover tracking, and the replacement of a dialog's edit control; a golden
// picture of its looks.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "UEditBox.h"
#include "WideUiTestKit.h"

using namespace WideUiTestKit;

namespace {

constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;

HWND MakeBox(CUEditBox& aBox, CUTestParent& aParent, int aTop, DWORD aStyle = kStyle)
{
    HWND window = aBox.Create(aParent.m_hWnd, RECT{10, aTop, 150, aTop + 24}, reinterpret_cast<LPCWSTR>(u"text"),
                              aStyle, WS_EX_CLIENTEDGE);
    Pump();
    return window;
}

// The ring pixel halfway down the left side, and the frame's corner.
COLORREF Ring(HWND aBox)
{
    return PixelOf(aBox, 1, 12);
}

COLORREF Frame(HWND aBox)
{
    return PixelOf(aBox, 0, 0);
}

std::pair<int, int> Selection(HWND aBox)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(aBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

} // namespace

TEST(CUEditBoxTest, RingIsGreyWhenReadOnlyOrDisabledAndTheFrameTakesItsColour)
{
    CKwTestClockHeld clock;
    CUEditBox normal;
    CUEditBox readOnly;
    CUEditBox disabled;
    CUTestParent parent;
    HWND a = MakeBox(normal, parent, 10);
    HWND b = MakeBox(readOnly, parent, 40, kStyle | ES_READONLY);
    HWND c = MakeBox(disabled, parent, 70, kStyle | WS_DISABLED);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(IsWindowEnabled(b));
    EXPECT_EQ(Ring(a), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Ring(b), CUEditBox::kReadOnlyRing);
    EXPECT_EQ(Ring(c), CUEditBox::kReadOnlyRing);
    EXPECT_EQ(PixelOf(b, 70, 1), CUEditBox::kReadOnlyRing); // the top strip
    EXPECT_EQ(Frame(a), GetSysColor(COLOR_ACTIVEBORDER));

    normal.SetBorderColor(RGB(200, 0, 0));
    EXPECT_EQ(Frame(a), GetSysColor(COLOR_ACTIVEBORDER)); // no repaint of its own
    SendMessageW(a, WM_NCPAINT, 1, 0);
    EXPECT_EQ(Frame(a), RGB(200, 0, 0));
    EXPECT_EQ(PixelOf(a, 139, 23), RGB(200, 0, 0));

    SendMessageW(a, EM_SETREADONLY, TRUE, 0);
    SendMessageW(a, WM_NCPAINT, 1, 0);
    EXPECT_EQ(Ring(a), CUEditBox::kReadOnlyRing);
}

TEST(CUEditBoxTest, CtrlASelectsAllFromTheKeyAndALoneTypes)
{
    CKwTestClockHeld clock;
    CUEditBox box;
    CUTestParent parent;
    HWND window = MakeBox(box, parent, 10);
    box.SetWindowTextU(u"hello");
    SetFocus(window);
    SendMessageW(window, EM_SETSEL, 5, 5);
    // The key alone, as it arrives before any translation into a character.
    KwPlatformInjectKey(VK_CONTROL, true);
    SendMessageW(window, WM_KEYDOWN, 'A', 0);
    KwPlatformInjectKey(VK_CONTROL, false);
    EXPECT_EQ(Selection(window), std::make_pair(0, 5));
    EXPECT_EQ(TextOf(window), u"hello");

    SendMessageW(window, EM_SETSEL, 5, 5);
    Keys({'A'});
    EXPECT_EQ(TextOf(window), u"helloa");
    Keys({VK_CONTROL, 'A'});
    EXPECT_EQ(Selection(window), std::make_pair(0, 6));
    EXPECT_EQ(TextOf(window), u"helloa");
    WCHAR buffer[16] = {};
    EXPECT_EQ(box.GetWindowTextU(buffer, 16), 6);
    EXPECT_EQ(std::u16string(buffer), u"helloa");
}

TEST(CUEditBoxTest, MaskedMenuOnlyFocusesTheBox)
{
    CKwTestClockHeld clock;
    CUEditBox box;
    CUTestParent parent;
    HWND window = MakeBox(box, parent, 10);
    HWND other = parent.Make(u"BUTTON", u"other", 0, RECT{10, 60, 80, 84}, 9);
    POINT p = ToScreen(window, 20, 10);
    // Not masked: the edit's default handling, which hands the request to the parent.
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
    ASSERT_EQ(parent.m_ContextMenus.size(), 1u);
    EXPECT_EQ(parent.m_ContextMenus[0], window);

    box.MaskMenu();
    SetFocus(other);
    EXPECT_EQ(SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y)), 0);
    EXPECT_EQ(parent.m_ContextMenus.size(), 1u); // no menu anywhere
    EXPECT_EQ(GetFocus(), window);
}

TEST(CUEditBoxTest, HoverComesAfterOneMillisecondAndGoesOnLeave)
{
    CKwTestClockHeld clock;
    CUEditBox box;
    CUTestParent parent;
    HWND window = MakeBox(box, parent, 10);
    MouseAt(window, KW_MOUSE_MOVE, 20, 10);
    EXPECT_FALSE(box.IsHover());
    KwPlatformClockAdvance(20); // the 1 ms hover is raised to the timer minimum
    Pump();
    EXPECT_TRUE(box.IsHover());
    COLORREF ring = Ring(window);
    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 140);
    EXPECT_FALSE(box.IsHover());
    EXPECT_EQ(Ring(window), ring); // the look does not change
    // Tracking is asked for again on the next entry.
    MouseAt(window, KW_MOUSE_MOVE, 30, 10);
    KwPlatformClockAdvance(20);
    Pump();
    EXPECT_TRUE(box.IsHover());
}

TEST(CUEditBoxTest, CreateFromWndReplacesADialogsEdit)
{
    CKwTestClockHeld clock;
    CUEditBox box;
    CUTestParent parent;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    HWND old = parent.Make(u"EDIT", u"old", style, RECT{20, 30, 180, 52}, 1005, WS_EX_CLIENTEDGE);
    CWindow oldWindow(old);
    HWND made = box.CreateFromWnd(parent.m_hWnd, oldWindow);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(IsWindow(old)); // hidden, not destroyed
    EXPECT_FALSE(IsWindowVisible(old));
    EXPECT_EQ(GetDlgCtrlID(old), 1005);
    EXPECT_EQ(TextOf(made), u"U_EditBox");
    RECT r{};
    GetWindowRect(made, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(parent.m_hWnd, &corner);
    EXPECT_EQ(corner.x, 20);
    EXPECT_EQ(corner.y, 30);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, 22);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(made, GWL_STYLE)) & ~WS_VISIBLE, style & ~WS_VISIBLE);
    EXPECT_NE(static_cast<DWORD>(GetWindowLongW(made, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, 0u);
    EXPECT_EQ(GetDlgCtrlID(made), static_cast<int>(reinterpret_cast<intptr_t>(&box)));
    box.SetWindowTextU(u"Новое имя");
    EXPECT_EQ(TextOf(made), u"Новое имя");
}

TEST(CUEditBoxTest, LooksMatchTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUEditBox normal;
    CUEditBox readOnly;
    CUEditBox disabled;
    CUEditBox coloured;
    CUTestParent parent(160, 126);
    MakeBox(normal, parent, 6);
    MakeBox(readOnly, parent, 36, kStyle | ES_READONLY);
    MakeBox(disabled, parent, 66, kStyle | WS_DISABLED);
    HWND last = MakeBox(coloured, parent, 96);
    coloured.SetBorderColor(RGB(0, 120, 215));
    coloured.SetWindowTextU(u"own border colour");
    SendMessageW(last, WM_NCPAINT, 1, 0);
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "edit_box"));
}
