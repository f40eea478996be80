// A panel with one control of each kind, normal, pressed with the focus, checked, disabled and selected, compared with
// its golden picture.
#include <gtest/gtest.h>

#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwControlsTrackBar.h"
#include "KwControlsTreeView.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"

using namespace KwControlsTestKit;

TEST(KwControlsPictureTest, APanelOfControlsMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock; // no caret blinking, no tips
    CKwParent parent(320, 220);
    parent.Make(WC_STATICA, u"Name:", 0, RECT{10, 12, 60, 28}, 1);
    HWND edit = parent.Make(WC_EDITA, u"Ada", WS_BORDER | ES_AUTOHSCROLL, RECT{62, 10, 160, 30}, 2);
    HWND pressed = parent.Make(WC_BUTTONA, u"Pressed", BS_PUSHBUTTON, RECT{170, 8, 240, 32}, 3);
    HWND focused = parent.Make(WC_BUTTONA, u"OK", BS_DEFPUSHBUTTON, RECT{245, 8, 310, 32}, 4);
    HWND check = parent.Make(WC_BUTTONA, u"Check", BS_AUTOCHECKBOX, RECT{10, 38, 80, 56}, 5);
    parent.Make(WC_BUTTONA, u"Radio", BS_AUTORADIOBUTTON, RECT{85, 38, 150, 56}, 6);
    HWND disabled = parent.Make(WC_BUTTONA, u"Off", BS_PUSHBUTTON | WS_DISABLED, RECT{160, 36, 220, 58}, 7);
    HWND list = parent.Make(WC_LISTBOXA, u"", WS_BORDER, RECT{10, 64, 90, 120}, 8);
    for (const char16_t* t : {u"red", u"green", u"blue"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    HWND combo = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST, RECT{100, 64, 200, 150}, 9);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Small"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    HWND bar = parent.Make(WC_SCROLLBARA, u"", SBS_HORZ, RECT{100, 96, 200, 113}, 10);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    HWND track = parent.Make(TRACKBAR_CLASSA, u"", TBS_AUTOTICKS, RECT{210, 64, 310, 94}, 11);
    SendMessageW(track, TBM_SETTICFREQ, 10, 0);
    SendMessageW(track, TBM_SETPOS, TRUE, 60);
    HWND view = parent.Make(WC_LISTVIEWA, u"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, RECT{10, 126, 160, 210}, 12);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 70;
    column.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"File"));
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Size"));
    SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    for (const char16_t* t : {u"a.txt", u"b.png"}) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = 9;
        item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(t));
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    HWND tree = parent.Make(WC_TREEVIEWA, u"", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER,
                            RECT{170, 126, 310, 210}, 13);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Root"));
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    insert.hParent = root;
    insert.item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Leaf"));
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));

    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_FALSE(IsWindowEnabled(disabled));
    SetFocus(focused);
    (void)edit;
    MouseAt(pressed, KW_MOUSE_LEFT_DOWN, 10, 10); // held down while the picture is taken
    Pump();
    HDC dc = GetWindowDC(parent.Window());
    EXPECT_TRUE(KwTestMatchesGolden(KW_CONTROLS_TEST_SOURCE_DIR "/golden/panel.png", dc));
    ReleaseDC(parent.Window(), dc);
    MouseAt(pressed, KW_MOUSE_LEFT_UP, 10, 10);
}
