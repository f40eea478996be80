// The skinned button: its height and face by the window's height, the faces of its styles (golden), the split
// button's drop area, the toggle, Enter through the dialog code, the hint of a disabled button, and its measuring.
#include <gtest/gtest.h>

#include "CPellamToolTip.h"
#include "CZMBmpButton.h"
#include "DsControlsTestKit.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiText.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"

using namespace DsControlsTestKit;

namespace {

HWND MakeButton(CZMBmpButton& aButton, CDsTestParent& aParent, RECT aRect, const char16_t* aText, int aId, DWORD aStyle)
{
    // The style is set before the window is made, so that creation already runs with it. The tests
    // rely on this order for the height and the face.
    aButton.SetButtonStyle(aStyle);
    return aButton.Create(aParent.m_hWnd, aRect, reinterpret_cast<LPCWSTR>(aText), 0, 0, static_cast<UINT_PTR>(aId));
}

} // namespace

TEST(DsBmpButtonTest, HeightAndFacePatternFollowTheWindowsHeight)
{
    struct CCase
    {
        int m_Height;
        int m_Face;
        int m_NewHeight;
    };
    // The rows 20 and 21 are the two sides of the limit: up to 20 the button becomes 19 high with
    // face 0, from 21 on it becomes 25 high with face 1. The rows 12 and 40 show that smaller
    // windows grow and larger ones shrink to the same two heights.
    const CCase cases[] = {{12, 0, 19}, {20, 0, 19}, {21, 1, 25}, {40, 1, 25}};
    CDsTestParent parent;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Height);
        CZMBmpButton button;
        HWND window = MakeButton(button, parent, RECT{10, 10, 90, 10 + c.m_Height}, u"Go", 500, 3);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(button.GetFaceIndex(), c.m_Face);
        RECT rect{};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.bottom - rect.top, c.m_NewHeight);
        EXPECT_EQ(rect.right - rect.left, 80); // width and place kept
        EXPECT_EQ(rect.left, CDsTestParent::kLeft + 10);
        DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        // The button type must be owner-drawn for the parent to be asked to draw and measure it.
        EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(style & BS_NOTIFY, 0u);
        ASSERT_NE(button.GetToolTipObject(), nullptr);
        EXPECT_NE(GetWindowLongW(button.GetToolTipObject()->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        // The parent is shared by the rows, so each button takes its window away before the next
        // one is made in the same place.
        button.DestroyWindow();
    }
}

TEST(DsBmpButtonTest, StylesDrawTheirFacesAndBitmaps)
{
    // The pointer is parked in the screen's corner, so that no button is drawn as hovered in the
    // golden picture.
    MouseToScreen(0, 0);
    CDsTestParent parent(300, 150);
    HBITMAP blue = MakePicture(16, 12, RGB(40, 90, 200), true);
    HBITMAP green = MakePicture(60, 19, RGB(40, 160, 80), true);
    HBITMAP grey = MakePicture(16, 12, RGB(150, 150, 150), true);
    struct CMade
    {
        DWORD m_Style;
        RECT m_Rect;
        const char16_t* m_Text;
    };
    // The calls below address these rows by index: 0 gets the focus, 1 is disabled, 2 gets an
    // icon, 3 is a checked toggle with a bitmap, 6 has a normal and a disabled bitmap, 8 loses its
    // face patterns. A row put in between shifts them.
    const CMade made[] = {
        {3, {10, 10, 90, 30}, u"Share"},
        {1, {100, 10, 180, 30}, u"Disabled"},
        {2, {190, 10, 290, 40}, u"Icon"},
        {7, {10, 50, 50, 70}, u""},
        {8, {60, 50, 80, 70}, u""},
        {11, {90, 50, 180, 70}, u"Split"},
        {4, {190, 50, 250, 70}, u""},
        {3, {10, 90, 100, 110}, u"A long caption cut off"},
        {3, {140, 90, 230, 115}, u"Gradient"},
    };
    CZMBmpButton buttons[9];
    HWND windows[9] = {};
    for (int i = 0; i < 9; ++i) {
        windows[i] = MakeButton(buttons[i], parent, made[i].m_Rect, made[i].m_Text, 600 + i, made[i].m_Style);
        ASSERT_NE(windows[i], nullptr);
    }
    EnableWindow(windows[1], FALSE);
    buttons[2].SetBmpIcon(blue);
    buttons[3].SetBmpNormal(blue);
    buttons[3].SetCheck(TRUE);
    buttons[6].SetBmpNormal(green);
    buttons[6].SetBmpDisable(grey);
    buttons[8].SetResourceInstance(nullptr); // no face patterns: the gradient
    SetFocus(windows[0]);
    for (HWND w : windows) {
        InvalidateRect(w, nullptr, TRUE);
    }
    // The repaints asked for above happen while the messages are pumped; the pixels read below
    // would be stale without it.
    Pump();
    // The gradient's last row above the border is the darkest grey, its flat part 0xF6.
    RECT rect{};
    GetClientRect(windows[8], &rect);
    // (the right-bottom line of a light face covers the last one).
    EXPECT_EQ(KwTestWindowPixel(windows[8], 4, rect.bottom - 3), RGB(0xCE, 0xCE, 0xCE));
    // In a client area 25 high, the rows read here and below are 15, 13 and 3. The darkening thus
    // begins under row 13, and the face above it is one flat grey.
    EXPECT_EQ(KwTestWindowPixel(windows[8], 4, rect.bottom - 10), RGB(0xF1, 0xF1, 0xF1));
    EXPECT_EQ(KwTestWindowPixel(windows[8], 4, rect.bottom - 12), RGB(0xF6, 0xF6, 0xF6));
    EXPECT_EQ(KwTestWindowPixel(windows[8], 4, 3), RGB(0xF6, 0xF6, 0xF6));
    // A pattern face is not flat.
    EXPECT_NE(KwTestWindowPixel(windows[7], 4, 3), RGB(0xF6, 0xF6, 0xF6));
    // The stretched bitmap leaves its magenta out: the parent shows through the corner.
    EXPECT_EQ(KwTestWindowPixel(windows[6], 40, 14), RGB(40, 160, 80));
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "ds-buttons"));
    // The windows go before the pictures, because the buttons still draw with them until then. The
    // test made the pictures and deletes them itself.
    parent.DestroyWindow();
    for (HBITMAP b : {blue, green, grey}) {
        DeleteObject(b);
    }
}

TEST(DsBmpButtonTest, ClicksReachTheParentByArea)
{
    struct CCase
    {
        const char* m_Name;
        DWORD m_Style;
        int m_X;
        std::vector<std::pair<int, int>> m_Commands;
        BOOL m_Checked;
    };
    // The buttons are 80 wide. Column 68 is the first of the drop area, so it covers the last 12
    // columns, and column 75 lies well inside it. The plain button at the same column 75 shows
    // that the area belongs to the split style and not to the place.
    const CCase cases[] = {
        {"split button body", 11, 20, {{700, BN_CLICKED}}, FALSE},
        {"split button drop area", 11, 75, {{700, CZMBmpButton::kDropCode}}, FALSE},
        {"split button drop area's first column", 11, 68, {{700, CZMBmpButton::kDropCode}}, FALSE},
        {"plain button's right edge", 3, 75, {{700, BN_CLICKED}}, FALSE},
        {"toggle", 7, 20, {{700, BN_CLICKED}}, TRUE},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CDsTestParent parent;
        CZMBmpButton button;
        HWND window = MakeButton(button, parent, RECT{10, 10, 90, 30}, u"Go", 700, c.m_Style);
        // The alert is on in each row, so the expected commands also show that it does not swallow
        // a click.
        button.SetAlert(TRUE);
        ClickAt(window, c.m_X, 8);
        Pump();
        EXPECT_EQ(parent.m_Commands, c.m_Commands);
        EXPECT_EQ(button.GetCheck(), c.m_Checked);
        // A button that kept the mouse capture after the release would take the clicks meant for
        // other windows.
        EXPECT_EQ(GetCapture(), nullptr);
        if (c.m_Style == 7) {
            Advance(1000); // not a double click
            ClickAt(window, c.m_X, 8); // and back
            Pump();
            EXPECT_FALSE(button.GetCheck());
        }
        parent.DestroyWindow();
    }
}

TEST(DsBmpButtonTest, EnterInTheDialogCodeQueryClicksAtOnce)
{
    CDsTestParent parent;
    CZMBmpButton button;
    HWND window = MakeButton(button, parent, RECT{10, 10, 90, 30}, u"Go", 710, 3);
    // The keys are Enter, Execute and the letter A; the first two click and the letter does not.
    for (WPARAM key : {WPARAM{0x0D}, WPARAM{0x2B}, WPARAM{0x41}}) {
        SCOPED_TRACE(key);
        parent.m_Commands.clear();
        MSG msg{window, WM_KEYDOWN, key, 0, 0, {}};
        // The query carries the key message in its last parameter, as the dialog manager sends it.
        // The command is counted right after the call with no messages pumped, so the click must
        // happen inside the query and not be posted.
        LRESULT code = SendMessageW(window, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
        bool clicks = key != 0x41;
        EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, clicks);
        EXPECT_EQ(parent.m_Commands.size(), clicks ? 1u : 0u);
    }
    // The last key asked about was the letter, so the flag set by the earlier keys outlives a
    // query that does not click.
    EXPECT_TRUE(button.IsEnterPressed());
    EXPECT_EQ(SendMessageW(window, WM_CANCELMODE, 0, 0), 0);
}

TEST(DsBmpButtonTest, ADisabledButtonShowsItsHintWhileTheCursorRestsOnIt)
{
    MouseToScreen(0, 0);
    CDsTestParent parent;
    CZMBmpButton button;
    HWND window = MakeButton(button, parent, RECT{10, 10, 90, 30}, u"Go", 720, 3);
    button.SetToolTip("Share the page");
    EnableWindow(window, FALSE);
    Pump();
    // A disabled window gets no mouse messages of its own, so the button has to notice the resting
    // pointer by other means.
    MouseAt(window, KW_MOUSE_MOVE, 30, 8);
    Advance(800);
    ASSERT_NE(button.GetToolTipObject(), nullptr);
    EXPECT_TRUE(button.GetToolTipObject()->IsShown());
    EXPECT_STREQ(button.GetToolTipObject()->GetText(), "Share the page");
    MouseToScreen(0, 0); // off the button: the hint goes
    // The hint does not vanish with the movement itself: time has to pass before the button finds
    // the pointer gone.
    Advance(200);
    EXPECT_FALSE(button.GetToolTipObject()->IsShown());
    // Enabled, the button takes the hover again: no timers run, the hint follows the mouse.
    EnableWindow(window, TRUE);
    MouseAt(window, KW_MOUSE_MOVE, 30, 8);
    Advance(800);
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_TRUE(button.GetToolTipObject()->IsShown());
    MouseToScreen(0, 0);
    Advance(100);
    EXPECT_FALSE(button.IsMouseOver());
    EXPECT_FALSE(button.GetToolTipObject()->IsShown());
}

TEST(DsBmpButtonTest, MeasuringAnswersTheMenuHeightOrOneLineOfTheFont)
{
    auto lineOf = [](HFONT aFont) {
        // A memory device context is enough to measure a font. The old font is selected back
        // before the context is deleted, which also frees the measured font for deletion.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, aFont);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteDC(dc);
        return static_cast<UINT>(metrics.tmHeight);
    };
    // A function and not one shared handle, because the font measured here is deleted while the
    // button under test needs a living one of its own.
    auto bigFont = [] { return CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans"); };
    HFONT big = bigFont();
    const UINT gui = lineOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    const UINT tall = lineOf(big);
    DeleteObject(big);
    ASSERT_GT(tall, gui); // the rows below tell the two fonts apart
    struct CCase
    {
        const char* m_Name;
        UINT m_Type;
        bool m_BigFont;
        UINT m_Height;
    };
    // The menu row gets the big font on purpose: its height must still be the system's menu
    // height. The two button rows differ just in the font, so the answer has to follow it.
    const CCase cases[] = {
        {"menu", ODT_MENU, true, static_cast<UINT>(GetSystemMetrics(SM_CYMENU))},
        {"button, its own font", ODT_BUTTON, false, gui},
        {"button, a font it was given", ODT_BUTTON, true, tall},
    };
    CDsTestParent parent;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CZMBmpButton button;
        HWND window = MakeButton(button, parent, RECT{10, 10, 90, 30}, u"Go", 730, 3);
        if (c.m_BigFont) {
            button.SetButtonFont(bigFont());
        }
        // The sizes start at 0, so a height that is right below was filled in by the button.
        MEASUREITEMSTRUCT item{c.m_Type, 730, 0, 0, 0, 0};
        // Menus are not reflected by the parent; the button is asked itself.
        if (c.m_Type == ODT_MENU) {
            EXPECT_TRUE(SendMessageW(window, OCM_MEASUREITEM, 730, reinterpret_cast<LPARAM>(&item)));
        } else {
            EXPECT_TRUE(SendMessageW(parent.m_hWnd, WM_MEASUREITEM, 730, reinterpret_cast<LPARAM>(&item)));
        }
        EXPECT_EQ(item.itemHeight, c.m_Height);
        button.DestroyWindow();
    }
}
