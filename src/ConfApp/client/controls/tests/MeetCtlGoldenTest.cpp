// One picture of the family in its states, kept for a person to look at: bitmap buttons normal, hovered, checked,
// disabled with and without a disabled picture (grey caption), a hold button; a label, a colour static, a checked
// check box, a flat edit, a frameless edit box and a flat combo box with the focus (hot).
#include <gtest/gtest.h>

#include "CColorLabel.h"
#include "CColorStatic.h"
#include "CFlatComboBox.h"
#include "CFlatEdit.h"
#include "CPellamBmpButton.h"
#include "CPellamCheckBox.h"
#include "CPellamEditBox.h"
#include "CPellamHoldButton.h"
#include "KwControlsStandard.h"
#include "KwUserImages.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

// Puts one control of each kind into a single parent, brings each into the state it should show,
// and compares the parent's picture with the stored one named meetctl-family. Order matters: the
// pointer is parked first, the click on the check box comes before the focus and the hover, and
// the hover is the last mouse input before the repaint. Fonts, colours and bitmaps are set
// explicitly on most controls. At the end the windows are destroyed before the objects attached to
// them and before the check box's bitmaps.
TEST(MeetCtlGoldenTest, TheFamilyInItsStates)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent(330, 150);
    MouseToScreen(0, 0);

    CPellamBmpButton buttons[5];
    const char* captions[5] = {"", "", "", "", "Join"};
    HWND windows[5] = {};
    for (int i = 0; i < 5; ++i) {
        // 48 wide every 56 pixels, so neighbours stand 8 apart; the fifth button runs from 234 to
        // 282 and fits the parent's 330.
        windows[i] = parent.Make("BUTTON", captions[i], BS_PUSHBUTTON, RECT{10 + i * 56, 10, 58 + i * 56, 30}, 700 + i);
        ASSERT_TRUE(buttons[i].SubclassWindow(windows[i]));
        buttons[i].SetFont(controller.m_hFont);
    }
    buttons[0].SetBitmaps(kNormalId, kPressedId, kHoverId);
    buttons[1].SetBitmaps(kNormalId, kPressedId, kHoverId);
    buttons[2].SetBitmaps(kNormalId, kPressedId, kHoverId);
    buttons[2].SetCheckMode(TRUE);
    buttons[2].SetCheck(TRUE);
    buttons[3].SetBitmaps(kNormalId, kPressedId, kHoverId, kDisabledId);
    EnableWindow(windows[3], FALSE);
    // No disabled picture here, unlike the button before it, so this one shows the normal picture
    // with its caption in grey.
    buttons[4].SetBitmaps(kNormalId, kPressedId, kHoverId);
    EnableWindow(windows[4], FALSE);
    HWND holdWindow = parent.Make("BUTTON", "", BS_PUSHBUTTON, RECT{10, 40, 58, 60}, 710);
    CPellamHoldButton hold;
    ASSERT_TRUE(hold.SubclassWindow(holdWindow));
    hold.SetBitmaps(kNormalId, kPressedId, kHoverId);

    HWND labelWindow = parent.Make("STATIC", "Label", SS_CENTER, RECT{66, 40, 146, 60}, 711);
    CColorLabel label;
    ASSERT_TRUE(label.SubclassWindow(labelWindow));
    label.SetFont(controller.m_hFont);
    label.SetTextColor(RGB(255, 255, 255));
    label.SetFillColor(RGB(0, 102, 204));
    label.SetBkColor(RGB(0, 102, 204));

    HWND staticWindow = parent.Make("STATIC", "", SS_LEFT, RECT{154, 40, 320, 60}, 712);
    CColorStatic colour;
    ASSERT_TRUE(colour.SubclassWindow(staticWindow));
    colour.SetFont(controller.m_hFont, FALSE);
    colour.SetBkColor(RGB(224, 232, 243), FALSE);
    colour.SetTextColor(RGB(153, 0, 0), FALSE);
    colour.SetText("Colour static", TRUE);

    HWND checkWindow = parent.Make("BUTTON", "Checked", BS_OWNERDRAW, RECT{10, 70, 160, 92}, 713);
    CPellamCheckBox check;
    ASSERT_TRUE(check.SubclassWindow(checkWindow));
    check.m_hFont = controller.m_hFont;
    // The strip is loaded twice because each field needs a bitmap of its own: both are deleted at
    // the end, and one shared handle would be deleted twice.
    check.m_hChecked = LoadBitmapA(controller.m_hResources, MAKEINTRESOURCEA(kStripId));
    check.m_hUnchecked = LoadBitmapA(controller.m_hResources, MAKEINTRESOURCEA(kStripId));
    check.m_nBoxWidth = 64;
    check.m_bFrame = TRUE;
    check.m_FillColor = RGB(255, 255, 255);
    // Checks the box by a real click; x = 120 is to the right of the 64-pixel picture, on the text
    // side.
    KwControlsTestKit::ClickAt(checkWindow, 120, 10);

    HWND editWindow = parent.Make("EDIT", "Flat edit", WS_BORDER, RECT{170, 70, 320, 92}, 714);
    CFlatEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(editWindow));
    edit.SetBorderColor(RGB(149, 167, 192));
    SendMessageW(editWindow, WM_SETFONT, reinterpret_cast<WPARAM>(controller.m_hFont), TRUE);

    CPellamEditBox box;
    HWND boxWindow = box.Create(parent.m_hWnd, RECT{10, 102, 160, 122}, reinterpret_cast<LPCWSTR>(u"Edit box"),
                                WS_CHILD | WS_VISIBLE);
    SendMessageW(boxWindow, WM_SETFONT, reinterpret_cast<WPARAM>(controller.m_hFont), TRUE);

    HWND comboWindow = parent.Make("COMBOBOX", "", CBS_DROPDOWNLIST, RECT{170, 100, 320, 124}, 715);
    CFlatComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(comboWindow));
    SetFocus(comboWindow); // hot
    MouseAt(windows[1], KW_MOUSE_MOVE, 20, 10); // hovered

    for (HWND w : {windows[0], windows[1], windows[2], windows[3], windows[4], holdWindow, labelWindow, staticWindow,
                   checkWindow, editWindow, boxWindow, comboWindow}) {
        InvalidateRect(w, nullptr, TRUE);
    }
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "meetctl-family"));

    combo.UnsubclassWindow();
    // Without this call the parent would be destroyed last, after the control objects declared
    // below it, and its children would outlive the objects that handle their messages.
    parent.DestroyWindow(); // the children go while their objects live
    DeleteObject(check.m_hChecked);
    DeleteObject(check.m_hUnchecked);
}
