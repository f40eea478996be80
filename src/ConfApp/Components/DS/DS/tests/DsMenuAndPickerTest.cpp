// The bitmap menu (the resource popup without its first item, owner-drawn pictures, the list emptied after), the
// trimmed colour chooser, and the dialog button drawn from the resource pictures.
#include <gtest/gtest.h>

#include "CDsBmpButton.h"
#include "CDsColorDialog.h"
#include "DsBitmapMenu.h"
#include "DsControlsTestKit.h"
#include "DsLibrary.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserOwnerDraw.h"
#include "KwUserPickers.h"

using namespace DsControlsTestKit;

// Shows the menu three times, empty, with two pictures and empty again, then calls the drawing
// function directly on a canvas where single pixels can be read.
TEST(DsBitmapMenuTest, PicturesReplaceTheResourcePopupsFirstItem)
{
    CDsTestParent parent;
    std::vector<std::pair<UINT, RECT>> drawn;
    std::vector<SIZE> measured;
    // Owner-drawn items are measured and drawn by the menu's owner, so the parent passes both
    // messages on to the bitmap menu's functions and notes what went through.
    parent.m_React = [&](UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage == WM_MEASUREITEM) {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
            *aResult = OnBitmapMenuMeasureItem(item);
            // Read after the call, because that is what fills in the width and height.
            measured.push_back(SIZE{static_cast<LONG>(item->itemWidth), static_cast<LONG>(item->itemHeight)});
            return true;
        }
        if (aMessage == WM_DRAWITEM) {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
            drawn.emplace_back(item->itemState, item->rcItem);
            *aResult = OnBitmapMenuDrawItem(item);
            return true;
        }
        return false;
    };
    // An empty list: the popup shows without its first item.
    KwPlatformMenuClearRecords();
    // The answer is queued ahead of the call, since a popup with TPM_RETURNCMD does not return
    // until it has been answered. A command of 0 means nothing was chosen.
    KwPlatformMenuPushCommand(0);
    EXPECT_FALSE(ShowBitmapMenu(TPM_RETURNCMD, 10, 10, parent.m_hWnd));
    std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].m_Items.empty());
    // Two pictures, the second checked: owner-drawn items of the width of the first picture + 3.
    HBITMAP red = MakePicture(40, 14, RGB(200, 30, 30));
    HBITMAP blue = MakePicture(40, 14, RGB(30, 30, 200));
    AddBitmapMenuItem(red, FALSE, 501);
    AddBitmapMenuItem(blue, TRUE, 502);
    KwPlatformMenuAnswer answer;
    answer.m_Command = 502;
    // Holds the answer back until both items have been painted; otherwise the menu could close
    // before there is anything in drawn to check.
    answer.m_Ready = [&] { return drawn.size() >= 2; };
    KwPlatformMenuPushAnswer(answer);
    EXPECT_EQ(ShowBitmapMenu(TPM_RETURNCMD, 10, 10, parent.m_hWnd), 502);
    records = KwPlatformMenuRecords();
    // Records pile up from the clearing above, so the empty popup is still the first and this one
    // is at index 1.
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].m_Items.size(), 2u);
    EXPECT_EQ(records[1].m_Items[0].m_Id, 501u);
    EXPECT_EQ(records[1].m_Items[0].m_State, MF_OWNERDRAW);
    EXPECT_EQ(records[1].m_Items[1].m_State, MF_OWNERDRAW | MF_CHECKED);
    ASSERT_EQ(measured.size(), 2u);
    // The picture is 40 wide, plus 3 gives 43; the height is the picture's own 14.
    EXPECT_EQ(measured[0].cx, 43);
    EXPECT_EQ(measured[0].cy, 14);
    // At least two and not exactly two, because an item may be painted more than once.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].first & ODS_CHECKED, ODS_CHECKED);
    // The second item starts one item height, 14, below the first.
    EXPECT_EQ(drawn[1].second.top - drawn[0].second.top, 14);
    // The list went with the menu: the next one is empty again.
    KwPlatformMenuPushCommand(0);
    ShowBitmapMenu(TPM_RETURNCMD, 10, 10, parent.m_hWnd);
    EXPECT_TRUE(KwPlatformMenuRecords().back().m_Items.empty());
    // The drawing: the picture 7 right of and 1 below the item's corner, nothing for a greyed item.
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 60, 20);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 60, 20};
    // White everywhere first, so that a pixel the drawing left alone can be told from a painted
    // one.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The item carries its picture as a bitmap handle in the last field. The greyed state comes
    // first, while the canvas is still blank, so the white pixel at (10, 5) shows that nothing was
    // painted.
    DRAWITEMSTRUCT item{ODT_MENU,
                        0,
                        501,
                        ODA_DRAWENTIRE,
                        ODS_GRAYED,
                        nullptr,
                        dc,
                        RECT{0, 0, 60, 20},
                        reinterpret_cast<ULONG_PTR>(red)};
    EXPECT_TRUE(OnBitmapMenuDrawItem(&item));
    EXPECT_EQ(GetPixel(dc, 10, 5), RGB(255, 255, 255));
    item.itemState = ODS_SELECTED;
    EXPECT_TRUE(OnBitmapMenuDrawItem(&item));
    // Three pixels pin the offset: (7, 1) is the picture's first pixel, (6, 5) lies just left of
    // it and (7, 0) just above.
    EXPECT_EQ(GetPixel(dc, 6, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(200, 30, 30));
    EXPECT_EQ(GetPixel(dc, 7, 0), RGB(255, 255, 255));
    // The canvas has to be out of the DC before it is deleted, as a selected bitmap cannot be.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
    ReleaseDC(nullptr, screen);
    // The handler refers to drawn and measured, which are declared after the parent and so
    // destroyed before it. Clearing it keeps messages sent while the parent closes from reaching
    // them.
    parent.m_React = nullptr;
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(DsColorDialogTest, TheChooserKeepsItsGridAndButtonsAboveTheAnchor)
{
    CDsTestParent parent;
    KwPlatformPickerClearRecords();
    KwPlatformPickerAnswer answer;
    answer.m_Kind = KW_PICKER_COLOR;
    answer.m_Color = RGB(10, 20, 30);
    // Queued before DoModal, which returns only after the dialog has been answered.
    KwPlatformPickerPushAnswer(answer);
    CDsColorDialog dialog(RGB(255, 0, 0), CC_FULLOPEN, parent.m_hWnd);
    dialog.SetAnchor(300, 400);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
    std::vector<KwPlatformPickerRecord> records = KwPlatformPickerRecords();
    ASSERT_EQ(records.size(), 1u);
    const KwPlatformPickerRecord& r = records[0];
    // The caller asked for CC_FULLOPEN only. The hook and the starting colour flags are added by
    // the dialog class, and the hook is what lets it rearrange the controls.
    EXPECT_EQ(r.m_Flags & (CC_ENABLEHOOK | CC_RGBINIT | CC_FULLOPEN), CC_ENABLEHOOK | CC_RGBINIT | CC_FULLOPEN);
    ASSERT_TRUE(r.m_bHooked);
    EXPECT_TRUE(r.m_bTopmost);
    EXPECT_EQ(r.m_DialogRect.left, 300);
    // The anchor is the bottom left corner: the dialog's top lies one client height above y = 400,
    // so a client height of 150 would put it at 250.
    EXPECT_EQ(r.m_DialogRect.top, 400 - r.m_ClientSize.cy);
    for (const KwPlatformPickerItem& item : r.m_Items) {
        SCOPED_TRACE(item.m_Id);
        // Only the grid of basic colours, OK and Cancel stay visible; every other control the
        // dialog lists has to be hidden.
        bool kept = item.m_Id == COLOR_BOX1 || item.m_Id == IDOK || item.m_Id == IDCANCEL;
        EXPECT_EQ(item.m_bVisible, kept);
        if (item.m_Id == IDOK || item.m_Id == IDCANCEL) {
            // OK moves to x = 30 and Cancel to x = 115, both 25 above the client area's bottom
            // edge, so their place follows the trimmed height.
            EXPECT_EQ(item.m_Rect.left, item.m_Id == IDOK ? 30 : 115);
            EXPECT_EQ(item.m_Rect.top, r.m_ClientSize.cy - 25);
        }
    }
}

TEST(DsBmpButtonTest, TheDialogButtonShowsItsPictureByState)
{
    // Parks the mouse away from the button, so that it starts in its normal state.
    MouseToScreen(0, 0);
    CDsTestParent parent;
    HWND window = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 55, 20,
                                  parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
    CDsBmpButton button;
    ASSERT_TRUE(button.SubclassWindow(window));
    // The window was created as a plain push button; subclassing has to switch its type to
    // owner-drawn, or the pictures would never be asked for.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK, BS_OWNERDRAW);
    // The order of the arguments is normal, pushed, over: 2202 shows while the button is pressed
    // and 2201 while the mouse is on it.
    button.SetBitmaps(2200, 2202, 2201);
    ASSERT_NE(button.GetBmpNormal(), nullptr);
    // The pictures' middles (left of the caption): normal, over, pushed.
    auto middle = [&] {
        // Forces a repaint and lets it run, so the pixel read afterwards shows the button's
        // present state.
        InvalidateRect(window, nullptr, FALSE);
        Pump();
        return KwTestWindowPixel(window, 6, 10);
    };
    // Loaded apart from the button and in the order normal, over, pushed, which is how the checks
    // below index the expected colours.
    HBITMAP pictures[3] = {LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(2200)),
                           LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(2201)),
                           LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(2202))};
    COLORREF expected[3] = {};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (int i = 0; i < 3; ++i) {
        HGDIOBJ old = SelectObject(dc, pictures[i]);
        // The same point that middle reads in the window, so the colours can be compared directly.
        expected[i] = GetPixel(dc, 6, 10);
        SelectObject(dc, old);
        DeleteObject(pictures[i]);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Normal and over have to differ at this point, or the hover check below would pass without
    // any change of picture.
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(middle(), expected[0]);
    MouseAt(window, KW_MOUSE_MOVE, 6, 10);
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_EQ(middle(), expected[1]);
    MouseAt(window, KW_MOUSE_LEFT_DOWN, 6, 10);
    EXPECT_EQ(middle(), expected[2]);
    MouseAt(window, KW_MOUSE_LEFT_UP, 6, 10);
    MouseAt(window, KW_MOUSE_MOVE, 7, 10); // the press ended the tracking: a move starts it again
    // Leaving the button has to end the hover state. It also brings the normal picture back into
    // use, which the blank check below relies on.
    MouseToScreen(0, 0);
    EXPECT_FALSE(button.IsMouseOver());
    // A missing picture is a blank in the fill colour.
    button.SetBmpNormal(nullptr, FALSE);
    button.SetFillColor(RGB(0, 0, 15));
    EXPECT_EQ(middle(), RGB(0, 0, 15));
    // The button object is destroyed before the parent, while the window still exists, so it has
    // to let go of the window first.
    button.UnsubclassWindow();
}
