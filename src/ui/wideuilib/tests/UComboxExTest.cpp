// CUComboxEx in a parent that reflects its notifications: the colours it picks at creation (blends, or the plain
// highlight on an 8-bit screen), the frame and arrow colours by hover, focus, drop-down and enabled state, and
// WM_USER + 253 once per entry of the mouse; CUCombox adding UTF-16 strings; a golden picture of the states.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "UComboxEx.h"
#include "WideUiTestKit.h"

using namespace WideUiTestKit;

namespace {

// Counts the private message the combo box sends itself when the mouse comes in.
class CUCountingCombo : public CUComboxEx
{
public:
    BOOL ProcessWindowMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT& aResult,
                              DWORD aMapId) override
    {
        if (aMapId == 0 && aMessage == kMouseEnterMessage) {
            m_Entries.push_back(aLParam);
        }
        return CUComboxEx::ProcessWindowMessage(aWindow, aMessage, aWParam, aLParam, aResult, aMapId);
    }
    std::vector<LPARAM> m_Entries;
};

constexpr int kWidth = 120;

HWND MakeCombo(CUComboxEx& aCombo, CUTestParent& aParent, int aTop, DWORD aStyle = CBS_DROPDOWNLIST)
{
    HWND window = aCombo.Create(aParent.m_hWnd, RECT{10, aTop, 10 + kWidth, aTop + 120}, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | aStyle);
    if (window != nullptr) {
        CUCombox items(window);
        items.AddString(u"Microphone");
        items.AddString(u"Line in");
        SendMessageW(window, CB_SETCURSEL, 0, 0);
    }
    Pump();
    return window;
}

COLORREF FramePixel(HWND aCombo)
{
    return PixelOf(aCombo, 0, 5);
}

COLORREF ArrowPixel(HWND aCombo)
{
    RECT r;
    GetClientRect(aCombo, &r);
    return PixelOf(aCombo, r.right - 3, 3);
}

} // namespace

TEST(CUComboxExTest, FillColoursBlendTheHighlightOrTakeItOnAPaletteScreen)
{
    CKwTestClockHeld clock;
    const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF w = GetSysColor(COLOR_WINDOW);
    auto blend = [](int aH, int aW, int aPercent) { return aH + (aW - aH) * aPercent / 100; };
    struct Case
    {
        int m_bits;
        COLORREF m_focus;
        COLORREF m_dropped;
    };
    const Case cases[] = {
        {32,
         RGB(blend(GetRValue(h), GetRValue(w), 70), blend(GetGValue(h), GetGValue(w), 70),
             blend(GetBValue(h), GetBValue(w), 70)),
         RGB(blend(GetRValue(h), GetRValue(w), 60), blend(GetGValue(h), GetGValue(w), 60),
             blend(GetBValue(h), GetBValue(w), 60))},
        {16,
         RGB(blend(GetRValue(h), GetRValue(w), 70), blend(GetGValue(h), GetGValue(w), 70),
             blend(GetBValue(h), GetBValue(w), 70)),
         RGB(blend(GetRValue(h), GetRValue(w), 60), blend(GetGValue(h), GetGValue(w), 60),
             blend(GetBValue(h), GetBValue(w), 60))},
        {8, h, h},
        {4, h, h},
    };
    for (const Case& c : cases) {
        KwPlatformSetScreenBitsPixel(c.m_bits);
        CUComboxEx combo;
        CUTestParent parent;
        ASSERT_NE(MakeCombo(combo, parent, 10), nullptr);
        EXPECT_EQ(combo.GetHighlight(), h) << c.m_bits;
        EXPECT_EQ(combo.GetFocusFill(), c.m_focus) << c.m_bits;
        EXPECT_EQ(combo.GetDroppedFill(), c.m_dropped) << c.m_bits;
        // The classic highlight RGB(0, 0, 128) against white: 178, 178, 216 and 153, 153, 204.
        if (c.m_bits > 8 && h == RGB(0, 0, 128) && w == RGB(255, 255, 255)) {
            EXPECT_EQ(c.m_focus, RGB(178, 178, 216));
            EXPECT_EQ(c.m_dropped, RGB(153, 153, 204));
        }
    }
    KwPlatformSetScreenBitsPixel(32);
}

TEST(CUComboxExTest, MouseEntrySendsItsMessageOncePerEntryAndLightsTheFrame)
{
    CKwTestClockHeld clock;
    CUCountingCombo combo;
    CUTestParent parent;
    HWND window = MakeCombo(combo, parent, 20);
    ASSERT_NE(window, nullptr);
    WCHAR name[32] = {};
    ASSERT_GT(GetClassNameW(window, name, 32), 0);
    EXPECT_EQ(std::u16string(name), u"Unicode ComboxEx");

    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 140);
    EXPECT_EQ(FramePixel(window), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ArrowPixel(window), GetSysColor(COLOR_BTNFACE));

    MouseAt(window, KW_MOUSE_MOVE, 20, 8);
    MouseAt(window, KW_MOUSE_MOVE, 30, 9);
    MouseAt(window, KW_MOUSE_MOVE, 40, 10);
    ASSERT_EQ(combo.m_Entries.size(), 1u);
    EXPECT_EQ(combo.m_Entries[0], MAKELPARAM(20, 8)); // the mouse message's parameters
    EXPECT_EQ(FramePixel(window), combo.GetHighlight());
    EXPECT_EQ(ArrowPixel(window), combo.GetFocusFill());

    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 140);
    EXPECT_EQ(FramePixel(window), GetSysColor(COLOR_WINDOW));
    MouseAt(window, KW_MOUSE_MOVE, 25, 8);
    EXPECT_EQ(combo.m_Entries.size(), 2u);
}

TEST(CUComboxExTest, FocusDropDownAndDisabledStates)
{
    CKwTestClockHeld clock;
    CUComboxEx combo;
    CUComboxEx editable;
    CUTestParent parent;
    HWND window = MakeCombo(combo, parent, 10);
    HWND withEdit = MakeCombo(editable, parent, 50, CBS_DROPDOWN);
    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 140);

    SetFocus(window);
    Pump();
    EXPECT_EQ(FramePixel(window), combo.GetHighlight());
    EXPECT_EQ(ArrowPixel(window), combo.GetFocusFill());

    // The focus in the edit child of an editable one lights it too.
    HWND edit = GetWindow(withEdit, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    Pump();
    EXPECT_EQ(FramePixel(window), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(FramePixel(withEdit), editable.GetHighlight());

    SendMessageW(window, CB_SHOWDROPDOWN, TRUE, 0);
    combo.Invalidate();
    Pump();
    EXPECT_EQ(FramePixel(window), combo.GetHighlight());
    EXPECT_EQ(ArrowPixel(window), combo.GetDroppedFill());
    SendMessageW(window, CB_SHOWDROPDOWN, FALSE, 0);
    Pump();

    EnableWindow(window, FALSE);
    SetFocus(window);
    combo.Invalidate();
    Pump();
    EXPECT_EQ(FramePixel(window), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ArrowPixel(window), GetSysColor(COLOR_BTNFACE));

    // Over the edit child the frame lights although the combo box itself never sees the mouse.
    MouseAt(edit, KW_MOUSE_MOVE, 5, 5);
    EXPECT_EQ(FramePixel(withEdit), editable.GetHighlight());
}

TEST(CUComboxExTest, AddStringGivesTheIndexOrTheError)
{
    CKwTestClockHeld clock;
    CUTestParent parent;
    HWND window = parent.Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST, RECT{10, 10, 120, 100}, 1);
    CUCombox items(window);
    EXPECT_EQ(items.AddString(u"中文"), 0);
    EXPECT_EQ(items.AddString(u"second"), 1);
    WCHAR text[16] = {};
    SendMessageW(window, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"中文");
    CUCombox none;
    EXPECT_EQ(none.m_hWnd, nullptr);
}

TEST(CUComboxExTest, StatesMatchTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUComboxEx idle;
    CUComboxEx hovered;
    CUComboxEx focused;
    CUComboxEx disabled;
    CUTestParent parent(140, 130);
    MakeCombo(idle, parent, 6);
    HWND hover = MakeCombo(hovered, parent, 36);
    HWND focus = MakeCombo(focused, parent, 66, CBS_DROPDOWN);
    HWND off = MakeCombo(disabled, parent, 96);
    EnableWindow(off, FALSE);
    SetFocus(GetWindow(focus, GW_CHILD));
    MouseAt(hover, KW_MOUSE_MOVE, 30, 8);
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "combo_box"));
}
