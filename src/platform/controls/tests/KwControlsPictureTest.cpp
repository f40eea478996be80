// Panels with one control of each kind, compared with their golden pictures: normal, pressed, focused, checked,
// disabled and selected in the first; the common controls, a hot flat button under the pointer with its tip shown,
// a focused rich edit and disabled controls in the second.
#include <gtest/gtest.h>

#include "KwControlsListView.h"
#include "KwControlsReBar.h"
#include "KwControlsRichEdit.h"
#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwControlsToolTips.h"
#include "KwControlsTrackBar.h"
#include "KwControlsTreeView.h"
#include "KwGdiBlit.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"

using namespace KwControlsTestKit;

// Builds a panel of controls in fixed states, sends one mouse press, lets the windows paint and
// compares the panel's window DC with a stored picture. States are set by messages rather than by
// clicks wherever possible, so the picture depends on few steps. The order matters at the end: the
// press comes last before painting, and the release only after the comparison.
TEST(KwControlsPictureTest, APanelOfControlsMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock; // no caret blinking, no tips
    CKwParent parent(320, 220);
    parent.EraseInFaceColour();
    parent.Make(WC_STATICA, u"Name:", 0, RECT{10, 12, 60, 28}, 1);
    HWND edit = parent.Make(WC_EDITA, u"Ada", WS_BORDER | ES_AUTOHSCROLL, RECT{62, 10, 160, 30}, 2);
    HWND pressed = parent.Make(WC_BUTTONA, u"Pressed", BS_PUSHBUTTON, RECT{170, 8, 240, 32}, 3);
    HWND focused = parent.Make(WC_BUTTONA, u"OK", BS_DEFPUSHBUTTON, RECT{245, 8, 310, 32}, 4);
    HWND check = parent.Make(WC_BUTTONA, u"Check", BS_AUTOCHECKBOX, RECT{10, 38, 80, 56}, 5);
    parent.Make(WC_BUTTONA, u"Radio", BS_AUTORADIOBUTTON, RECT{85, 38, 150, 56}, 6);
    HWND disabled = parent.Make(WC_BUTTONA, u"Off", BS_PUSHBUTTON | WS_DISABLED, RECT{160, 36, 220, 58}, 7);
    HWND list = parent.Make(WC_LISTBOXA, u"", WS_BORDER, RECT{10, 64, 90, 120}, 8);
    // The list has no LBS_SORT, so the strings stay in the order they are added and index 1 below
    // selects "green".
    for (const char16_t* t : {u"red", u"green", u"blue"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // A combo box's rectangle counts its dropped list too: 64 to 150 here. The closed field is
    // much lower, which leaves room for the scroll bar at 96.
    HWND combo = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST, RECT{100, 64, 200, 150}, 9);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Small"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    HWND bar = parent.Make(WC_SCROLLBARA, u"", SBS_HORZ, RECT{100, 96, 200, 113}, 10);
    // The range goes in before the position: a scroll bar control starts with an empty range, and
    // a position of 3 would be cut to 0 in it. FALSE puts off the redraw to the next call.
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    HWND track = parent.Make(TRACKBAR_CLASSA, u"", TBS_AUTOTICKS, RECT{210, 64, 310, 94}, 11);
    // The range is left at the trackbar's default of 0 to 100, so a tick every 10 and the thumb at
    // 60 put the thumb on a tick. The frequency counts only with TBS_AUTOTICKS.
    SendMessageW(track, TBM_SETTICFREQ, 10, 0);
    SendMessageW(track, TBM_SETPOS, TRUE, 60);
    // LVS_SHOWSELALWAYS keeps the selected row drawn as selected although the list view does not
    // have the focus.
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
        // An index past the end appends, so 9 serves both rows: "a.txt" becomes item 0 and "b.png"
        // item 1.
        item.iItem = 9;
        item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(t));
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    // The state mask names the bits to change; without it the selected bit in state would be
    // ignored. The index travels in wParam, so this selects "b.png".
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
    // The same structure is used again with only parent and text changed. The handle returned for
    // "Root" makes "Leaf" its child.
    insert.hParent = root;
    insert.item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Leaf"));
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    // Expanding has to wait until the leaf is in, as an item without children has nothing to
    // expand.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));

    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_FALSE(IsWindowEnabled(disabled));
    SetFocus(focused);
    (void)edit;
    MouseAt(pressed, KW_MOUSE_LEFT_DOWN, 10, 10); // held down while the picture is taken
    Pump();
    HDC dc = GetWindowDC(parent.Window());
    // The controls begin at x 10 and y 8 at the nearest, so pixel 4, 4 shows bare panel. A failure
    // here points to the erasing rather than to a control, and the picture is still compared
    // afterwards.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(dc, 4, 4)) << "the panel between the controls is erased";
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/panel.png", dc));
    ReleaseDC(parent.Window(), dc);
    // Ends the press begun above, so that the left button is not still down when the test is over.
    MouseAt(pressed, KW_MOUSE_LEFT_UP, 10, 10);
}

// Lays a rebar, a rich edit, flat buttons and disabled controls out from the rebar's measured
// height, then brings up a tip by moving the mouse and advancing the held clock. The result is
// copied from the screen, not from the panel's DC, because the tip is a separate popup window.
TEST(KwControlsPictureTest, APanelOfTheCommonControlsWithAHotButtonAndItsTipMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock;
    CKwParent parent(320, 170);
    parent.EraseInFaceColour();
    // A rebar of two bands: a titled one holding an edit, and one holding a combo box.
    HWND bar = parent.Make(REBARCLASSNAMEA, u"", RBS_VARHEIGHT | RBS_BANDBORDERS, RECT{0, 0, 320, 10}, 1);
    // The sizes of this edit and the combo box below are only placeholders; the bands they are put
    // in decide where they go.
    HWND find = parent.Make(WC_EDITA, u"word", WS_BORDER, RECT{0, 0, 10, 10}, 2);
    HWND pick = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST, RECT{0, 0, 10, 80}, 3);
    SendMessageW(pick, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"All"));
    SendMessageW(pick, CB_SETCURSEL, 0, 0);
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    // The mask says which fields the rebar reads. RBBIM_STYLE with a style of zero asks for a
    // plain band.
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_TEXT | RBBIM_STYLE;
    band.lpText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Find"));
    band.hwndChild = find;
    band.cxMinChild = 80;
    band.cyMinChild = 20;
    band.cx = 170;
    SendMessageW(bar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    // Without RBBIM_TEXT the second band gets no title, although lpText still points to "Find".
    // The minimum child size of 80 by 20 carries over from the first band.
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE;
    band.hwndChild = pick;
    band.cx = 140;
    SendMessageW(bar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    // Asked only when both bands are in, since they decide the height. What follows is placed
    // relative to top and moves with it.
    int top = static_cast<int>(SendMessageW(bar, RB_GETBARHEIGHT, 0, 0)) + 6;

    // A rich edit of runs in their fonts and colours, focused with a selection.
    HWND rich = parent.Make("RichEdit20W", u"Bold red big\r\nplain line", ES_MULTILINE | WS_BORDER,
                            RECT{10, top, 200, top + 58}, 4);
    // Selects a range and formats it. The mask picks the values that count, so callers pass 0 for
    // the others. The selection stays on the range, which is why the final one is set after the
    // last call.
    auto format = [&](LONG aFrom, LONG aTo, DWORD aMask, DWORD aEffects, COLORREF aColour, LONG aHeight) {
        CHARRANGE range{aFrom, aTo};
        SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATW cf{};
        cf.cbSize = sizeof(cf);
        cf.dwMask = aMask;
        cf.dwEffects = aEffects;
        cf.crTextColor = aColour;
        cf.yHeight = aHeight;
        SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    };
    format(0, 4, CFM_BOLD, CFE_BOLD, 0, 0);
    // Passing no effects leaves CFE_AUTOCOLOR out; with it set, the automatic colour would win
    // over the red.
    format(5, 8, CFM_COLOR, 0, RGB(200, 0, 0), 0);
    // Heights are in twips, 20 to a point: 280 is 14 points.
    format(9, 12, CFM_SIZE, 0, 0, 280);
    // The line break counts as one character, at 12, so "plain" runs from 13 to 18.
    CHARRANGE selection{13, 18};
    SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));

    // Flat buttons, one of them under the pointer with a tip; disabled controls beside them.
    HWND hot = parent.Make(WC_BUTTONA, u"Hot", BS_PUSHBUTTON | BS_FLAT, RECT{210, top, 310, top + 24}, 5);
    parent.Make(WC_BUTTONA, u"Flat", BS_PUSHBUTTON | BS_FLAT, RECT{210, top + 60, 310, top + 84}, 6);
    HWND off = parent.Make(WC_BUTTONA, u"Off", BS_AUTOCHECKBOX | WS_DISABLED, RECT{10, top + 66, 80, top + 84}, 7);
    // A disabled control refuses the user's input but still obeys messages, so it can be checked,
    // filled and positioned here.
    SendMessageW(off, BM_SETCHECK, BST_CHECKED, 0);
    HWND gone = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST | WS_DISABLED, RECT{90, top + 64, 200, top + 150}, 8);
    SendMessageW(gone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"None"));
    SendMessageW(gone, CB_SETCURSEL, 0, 0);
    HWND track = parent.Make(TRACKBAR_CLASSA, u"", TBS_AUTOTICKS | WS_DISABLED, RECT{210, top + 92, 310, top + 122}, 9);
    SendMessageW(track, TBM_SETTICFREQ, 20, 0);
    SendMessageW(track, TBM_SETPOS, TRUE, 30);
    parent.Make(WC_STATICA, u"Disabled", WS_DISABLED, RECT{10, top + 96, 80, top + 112}, 10);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                               parent.Window(), nullptr, nullptr, nullptr);
    // The tip is due after 100 milliseconds, and the clock is advanced by 150 below, past that
    // delay.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    TOOLINFOW info = KwSubclassedTool(parent.Window(), hot, u"A hot button");
    // The tool has to be known to the tip before the mouse moves over the button, or that move
    // would start nothing.
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));

    // The rich edit lacks ES_NOHIDESEL, so its selection shows only while it has the focus.
    SetFocus(rich);
    MouseAt(hot, KW_MOUSE_MOVE, 20, 8);
    KwPlatformClockAdvance(150);
    Pump();
    ASSERT_TRUE(KwPlatformToolTipShown(tip));
    // The screen over the panel: the tip is a window of its own above it.
    RECT panel{};
    GetWindowRect(parent.Window(), &panel);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen and not the memory DC, which begins with a one-pixel monochrome
    // bitmap and would give a picture without colours.
    HBITMAP picture = CreateCompatibleBitmap(screen, panel.right - panel.left, panel.bottom - panel.top);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, panel.right - panel.left, panel.bottom - panel.top, screen, panel.left, panel.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // The bitmap is taken out of the DC before it is compared and deleted: a bitmap can be in only
    // one DC at a time, and one still selected cannot be deleted.
    SelectObject(memory, old);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/panel-common.png", picture));
    DeleteObject(picture);
    DeleteDC(memory);
    DestroyWindow(tip);
    Log().SetReact(nullptr);
}
