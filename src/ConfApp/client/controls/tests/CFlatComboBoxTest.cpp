// The flat combo box: its fills from the highlight and window colours (and on an 8-bit screen), the edit child of a
// dropdown taken and none for a drop-down list, the hot look on hover and never while disabled.
#include <gtest/gtest.h>

#include "CFlatComboBox.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

constexpr RECT kComboRect{10, 10, 130, 34};

// The drop-down button's fill, inside its border.
COLORREF ButtonFill(HWND aCombo)
{
    InvalidateRect(aCombo, nullptr, TRUE);
    RECT r{};
    GetClientRect(aCombo, &r);
    HDC dc = GetDC(aCombo);
    Pump();
    const COLORREF c = GetPixel(dc, r.right - 3, r.bottom - 3);
    ReleaseDC(aCombo, dc);
    return c;
}

} // namespace

TEST(CFlatComboBoxTest, FillsBlendTheHighlightTowardTheWindowColour)
{
    EXPECT_EQ(RGB(178, 178, 216), CFlatComboBox::BlendColor(RGB(0, 0, 128), RGB(255, 255, 255), 70));
    EXPECT_EQ(RGB(153, 153, 204), CFlatComboBox::BlendColor(RGB(0, 0, 128), RGB(255, 255, 255), 60));
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND window = parent.Make("COMBOBOX", "", CBS_DROPDOWN, kComboRect, 600);
    CFlatComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(window));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(highlight, combo.m_clrBorder);
    EXPECT_EQ(CFlatComboBox::BlendColor(highlight, GetSysColor(COLOR_WINDOW), 70), combo.GetHotFill());
    EXPECT_EQ(CFlatComboBox::BlendColor(highlight, GetSysColor(COLOR_WINDOW), 60), combo.GetDroppedFill());
    combo.UnsubclassWindow();
    DestroyWindow(window);

    KwPlatformSetScreenBitsPixel(8);
    HWND palette = parent.Make("COMBOBOX", "", CBS_DROPDOWN, kComboRect, 601);
    CFlatComboBox paletted;
    ASSERT_TRUE(paletted.SubclassWindow(palette));
    KwPlatformSetScreenBitsPixel(32);
    EXPECT_EQ(highlight, paletted.GetHotFill());
    EXPECT_EQ(highlight, paletted.GetDroppedFill());
    paletted.UnsubclassWindow();
    DestroyWindow(palette);
}

TEST(CFlatComboBoxTest, DropdownTakesItsEditAndAListHasNone)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND dropdown = parent.Make("COMBOBOX", "", CBS_DROPDOWN, kComboRect, 600);
    CFlatComboBox withEdit;
    ASSERT_TRUE(withEdit.SubclassWindow(dropdown));
    EXPECT_EQ(GetWindow(dropdown, GW_CHILD), withEdit.GetEditWindow());
    EXPECT_NE(nullptr, withEdit.GetEditWindow());
    HWND list = parent.Make("COMBOBOX", "", CBS_DROPDOWNLIST, RECT{10, 50, 130, 74}, 601);
    CFlatComboBox withoutEdit;
    ASSERT_TRUE(withoutEdit.SubclassWindow(list));
    EXPECT_EQ(nullptr, withoutEdit.GetEditWindow());
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ButtonFill(list));
    withEdit.UnsubclassWindow();
    withoutEdit.UnsubclassWindow();
    DestroyWindow(dropdown);
    DestroyWindow(list);
}

TEST(CFlatComboBoxTest, HoverIsHotAndADisabledControlNeverIs)
{
    CKwTestClockHeld clock;
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND window = parent.Make("COMBOBOX", "", CBS_DROPDOWNLIST, kComboRect, 600);
    CFlatComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(window));
    MouseToScreen(0, 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ButtonFill(window));
    MouseAt(window, KW_MOUSE_MOVE, 20, 10);
    EXPECT_TRUE(combo.IsHot());
    EXPECT_EQ(combo.GetHotFill(), ButtonFill(window));
    EnableWindow(window, FALSE);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ButtonFill(window));
    EnableWindow(window, TRUE);
    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 120);
    EXPECT_FALSE(combo.IsHot());
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ButtonFill(window));
    combo.UnsubclassWindow();
    DestroyWindow(window);
}
