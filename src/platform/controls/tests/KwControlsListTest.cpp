// "LISTBOX", "COMBOBOX" and "SCROLLBAR" through their messages, clicks and keys, with what the parent hears.
#include <gtest/gtest.h>

#include <tuple>

#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"

using namespace KwControlsTestKit;

namespace {

using CKwRows = std::vector<std::pair<int, int>>;

// The message is a parameter, so one helper serves list boxes and combos; the result is the index
// the control gave the new item, or its error code. The text travels as a pointer in lParam.
LRESULT Add(HWND aWindow, UINT aMessage, const char16_t* aText)
{
    return SendMessageW(aWindow, aMessage, 0, reinterpret_cast<LPARAM>(aText));
}

// The get-text messages carry no buffer size, so an item read through here must stay under 64
// units with its terminator. The zeroed buffer gives an empty string if the control writes
// nothing.
std::u16string ItemText(HWND aWindow, UINT aMessage, int aIndex)
{
    char16_t buffer[64] = {};
    SendMessageW(aWindow, aMessage, static_cast<WPARAM>(aIndex), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

} // namespace

// Everything down to the silent-selection check goes through messages; after that the list is
// driven by mouse and keys, and each change of selection must reach the parent as one
// LBN_SELCHANGE.
TEST(KwControlsListBoxTest, ItemsSortFindAndSelectWithoutNotifyingUnlessTheUserActs)
{
    CKwParent parent;
    HWND list = parent.Make(WC_LISTBOXA, u"", LBS_NOTIFY | LBS_SORT | WS_VSCROLL, RECT{10, 10, 110, 80}, 40);
    // With LBS_SORT the returned index is the sorted place: pear goes to 0, Apple then takes 0 and
    // pushes pear to 1, fig lands between them at 1.
    EXPECT_EQ(Add(list, LB_ADDSTRING, u"pear"), 0);
    EXPECT_EQ(Add(list, LB_ADDSTRING, u"Apple"), 0);
    EXPECT_EQ(Add(list, LB_ADDSTRING, u"fig"), 1);
    // LB_INSERTSTRING bypasses the sort, so the order is now Apple, kiwi, fig, pear; the indexes
    // checked below count on it.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"kiwi")), 1) << "insert keeps its place";
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(list, LB_GETTEXT, 2), u"fig");
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 3, 0), 4);
    // There is no buffer behind this call, so the index must be refused before any text is copied.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 9, 0), LB_ERR);
    // A start of -1 searches from the first row. LB_FINDSTRING matches a prefix and ignores case,
    // so "P" finds pear at 3; the exact form below needs the whole text but ignores case too.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"P")), 3);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"APPLE")), 0);
    SendMessageW(list, LB_SETITEMDATA, 2, 0x1234);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 0x1234);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "out of range clears";
    EXPECT_TRUE(parent.Commands().empty()) << "programmatic selection is silent";

    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Row 1 begins one row height down because the list is not scrolled and its rows start at the
    // top of the client area.
    EXPECT_EQ(row.top, height);
    // The keys below go to the focused window. The log is cleared after the focus change, so that
    // only the selection notices are left to compare.
    SetFocus(list);
    Log().Clear();
    ClickAt(list, 5, row.top + 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    Key(VK_END);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    // The click picks row 1, Down moves to 2 and End to 3: three changes, three notices, and
    // nothing else for the parent.
    EXPECT_EQ(parent.Commands(), (CKwRows{{40, LBN_SELCHANGE}, {40, LBN_SELCHANGE}, {40, LBN_SELCHANGE}}));
    // The return value is the number of rows left. Row 3 was the selected one, so the list ends
    // with no selection rather than moving it to a neighbour.
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 3, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the selected item went";
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
    // The bar counts rows from 0, so three remaining rows give a maximum of 2.
    EXPECT_EQ(si.nMax, 2);
}

// The scroll bar's codes move the top row by a line, a page of whole rows, to either end or to the thumb, inside the
// rows there are; the codes that move nothing leave it.
TEST(KwControlsListBoxTest, ScrollCodesMoveTheTopRowInsideTheList)
{
    CKwParent parent;
    HWND list = parent.Make(WC_LISTBOXA, u"", LBS_NOTIFY | WS_VSCROLL, RECT{10, 10, 110, 80}, 41);
    for (int i = 0; i < 20; ++i)
        Add(list, LB_ADDSTRING, u"row");
    RECT client{};
    GetClientRect(list, &client);
    // The division drops a row that is only partly visible, because a page is made of whole rows.
    const int page = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(page, 0);
    // Below 10, a page down from row 1 stays short of the last possible top row, so it is not cut
    // off: a page of 9 gives 10 against 20 - 9 = 11.
    ASSERT_LT(page, 10);
    const struct
    {
        // This is the whole wParam: the scroll code in the low word and, for SB_THUMBPOSITION, the
        // wanted row in the high word.
        WPARAM code;
        int top;
    } steps[] = {
        {SB_LINEDOWN, 1},         {SB_PAGEDOWN, 1 + page},
        {SB_ENDSCROLL, 1 + page}, {SB_BOTTOM, 20 - page},
        {SB_LINEDOWN, 20 - page}, {SB_TOP, 0},
        {SB_LINEUP, 0},           {MAKEWPARAM(SB_THUMBPOSITION, 7), 7},
        {SB_PAGEUP, 7 - page},
    };
    // The steps share one list, and each starts where the one before left it, so their order
    // matters. With a page of 4 the top row goes 1, 5, 5, 16, 16, 0, 0, 7, 3.
    for (const auto& step : steps) {
        SendMessageW(list, WM_VSCROLL, step.code, 0);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), step.top) << "code " << LOWORD(step.code);
    }
}

TEST(KwControlsListBoxTest, MultipleSelectionAndOwnerDrawnRows)
{
    CKwParent parent;
    HWND multi = parent.Make(WC_LISTBOXA, u"", LBS_MULTIPLESEL, RECT{10, 10, 110, 80}, 41);
    for (const char16_t* t : {u"a", u"b", u"c"}) {
        Add(multi, LB_ADDSTRING, t);
    }
    // An lParam of -1 applies the change to every row; with an index, as in the next call, it
    // touches that row alone, which takes the count from 3 to 2.
    SendMessageW(multi, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 3);
    SendMessageW(multi, LB_SETSEL, FALSE, 1);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
    // LB_SETCURSEL belongs to single-selection lists, so a multiple-selection list answers with an
    // error.
    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);

    int measured = 0;
    std::vector<UINT> drawn;
    // The handler has to be in place before the owner-drawn list is made, since the list asks for
    // its row height while it is being created.
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow != parent.Window()) {
            return false;
        }
        if (aMessage == WM_MEASUREITEM) {
            ++measured;
            reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam)->itemHeight = 20;
            *aResult = TRUE;
            return true;
        }
        if (aMessage == WM_DRAWITEM) {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
            EXPECT_EQ(item->CtlType, static_cast<UINT>(ODT_LISTBOX));
            EXPECT_EQ(item->rcItem.bottom - item->rcItem.top, 20);
            // Index and selection are packed into one number: row 1 drawn selected is recorded as
            // 0x101, row 0 drawn plain as 0.
            drawn.push_back(item->itemID | (item->itemState & ODS_SELECTED ? 0x100u : 0u));
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    HWND owner = parent.Make(WC_LISTBOXA, u"", LBS_OWNERDRAWFIXED, RECT{120, 10, 220, 80}, 42);
    EXPECT_EQ(measured, 1) << "a fixed row height is asked once";
    // Without LBS_HASSTRINGS the lParam is stored as the item's value and is not read as a text
    // pointer, so small numbers such as 7 are valid here.
    SendMessageW(owner, LB_ADDSTRING, 0, 7);
    SendMessageW(owner, LB_ADDSTRING, 0, 8);
    EXPECT_EQ(SendMessageW(owner, LB_GETITEMDATA, 1, 0), 8) << "without LBS_HASSTRINGS the item is its data";
    SendMessageW(owner, LB_SETCURSEL, 1, 0);
    // Painting comes through the message queue, so the WM_DRAWITEM calls are complete only after
    // the pump. The two searches allow rows to be drawn more than once and in different states.
    Pump();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0u), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0x101u), drawn.end());
    // The handler refers to locals of this test. They are destroyed before parent, which was
    // declared first, so the handler must be gone before the test ends.
    Log().SetReact(nullptr);
}

// The combo is set up by messages, then opened and closed by a click, a choice and a key. The
// exact list of notices is compared, so a swapped, extra or lost one fails.
TEST(KwControlsComboBoxTest, ADropDownListOpensChoosesAndClosesInTheSystemsOrder)
{
    CKwParent parent(300, 250);
    HWND combo = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST, RECT{10, 10, 130, 150}, 50);
    ASSERT_NE(combo, nullptr);
    for (const char16_t* t : {u"Camera", u"Microphone", u"Speaker"}) {
        Add(combo, CB_ADDSTRING, t);
    }
    RECT rect{};
    GetWindowRect(combo, &rect);
    // An index of -1 asks for the height of the field; 0, used further down, asks for a row of the
    // dropped list. The 140 pixels passed at creation include the list and so are not the window's
    // height.
    int field = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(rect.bottom - rect.top, field) << "the window keeps its field's height";
    EXPECT_EQ(GetWindow(combo, GW_CHILD), nullptr) << "a drop-down list has no edit";
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(TextOf(combo), u"Microphone");
    EXPECT_EQ(ItemText(combo, CB_GETLBTEXT, 2), u"Speaker");
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"speaker")),
              2);
    // Work still queued from the set-up is finished before the log is cleared, so that the notices
    // compared below begin with the click.
    Pump();
    Log().Clear();
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_EQ(info.hwndCombo, combo);
    EXPECT_EQ(info.hwndItem, nullptr) << "a drop-down list has no edit";
    EXPECT_EQ(info.hwndList, nullptr) << "closed";
    ClickAt(combo, 20, 5);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    // The list's handle is reported only while the list is open; the same query gave null just
    // before the click.
    ASSERT_NE(info.hwndList, nullptr);
    char listClass[32] = {};
    GetClassNameA(info.hwndList, listClass, sizeof(listClass));
    EXPECT_STREQ(listClass, "ComboLBox");
    info.cbSize = 0;
    EXPECT_FALSE(GetComboBoxInfo(combo, &info)) << "a wrong size is refused";
    int item = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // The list lies under the field: the third row is chosen.
    POINT at{rect.left + 20, rect.bottom + 2 * item + item / 2};
    // The points are screen coordinates, because the list lies outside the combo's own window. Two
    // and a half rows below the field is the middle of row 2: with rows of 16 that is 40 pixels.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    Pump();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // Opening gives the first two notices and the choice gives the other three. CBN_SELCHANGE
    // comes last, after the list has closed, so a parent that handles it finds the list shut.
    EXPECT_EQ(
        parent.Commands(),
        (CKwRows{{50, CBN_SETFOCUS}, {50, CBN_DROPDOWN}, {50, CBN_SELENDOK}, {50, CBN_CLOSEUP}, {50, CBN_SELCHANGE}}));
    Log().Clear();
    // With the list closed, the arrow key changes the selection directly, from 2 to 1, and tells
    // the parent only of the change.
    Key(VK_UP);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Escape closes the list with CBN_SELENDCANCEL in place of CBN_SELENDOK, and no CBN_SELCHANGE
    // follows because nothing was chosen.
    Key(VK_ESCAPE);
    EXPECT_EQ(parent.Commands(),
              (CKwRows{{50, CBN_SELCHANGE}, {50, CBN_DROPDOWN}, {50, CBN_SELENDCANCEL}, {50, CBN_CLOSEUP}}));
}

// The height a combo is given, made or moved, is its field's and its dropped list's; the field keeps its own.
TEST(KwControlsComboBoxTest, AGivenHeightIsTheFieldAndTheDroppedListsTogether)
{
    enum class EKwResize
    {
        None,
        Move,
        Place,
        // A height is passed here but SWP_NOSIZE tells the window to ignore it, so the combo must
        // keep the height it was made with.
        PlaceNoSize
    };
    struct CKwCase
    {
        const char* m_Name;
        DWORD m_Style;
        EKwResize m_Resize;
        int m_Given; // the height a resize gives
        int m_Whole; // the field and the list together after it
    };
    // The expected whole is the last height that took effect. Creation gives 150 - 10 = 140; the
    // 60 in the last case comes with SWP_NOSIZE, so 140 stands.
    const CKwCase cases[] = {
        {"as made", CBS_DROPDOWNLIST, EKwResize::None, 0, 140},
        {"MoveWindow", CBS_DROPDOWNLIST, EKwResize::Move, 200, 200},
        {"SetWindowPos", CBS_DROPDOWN, EKwResize::Place, 90, 90},
        {"a move alone", CBS_DROPDOWN, EKwResize::PlaceNoSize, 60, 140},
    };
    CKwParent parent(300, 300);
    int id = 60;
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        HWND combo = parent.Make(WC_COMBOBOXA, u"", c.m_Style, RECT{10, 10, 130, 150}, id++);
        ASSERT_NE(combo, nullptr);
        // Thirty rows are more than the dropped list has room for, so its height comes from the
        // given size and not from a short content.
        for (int i = 0; i < 30; ++i) {
            Add(combo, CB_ADDSTRING, u"row");
        }
        int field = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        switch (c.m_Resize) {
        case EKwResize::None:
            break;
        case EKwResize::Move:
            MoveWindow(combo, 20, 20, 120, c.m_Given, TRUE);
            break;
        case EKwResize::Place:
            // SWP_NOMOVE makes the zero position meaningless; only the size is applied.
            SetWindowPos(combo, nullptr, 0, 0, 120, c.m_Given, SWP_NOMOVE | SWP_NOZORDER);
            break;
        case EKwResize::PlaceNoSize:
            SetWindowPos(combo, nullptr, 30, 30, 120, c.m_Given, SWP_NOSIZE | SWP_NOZORDER);
            break;
        }
        RECT rect{};
        GetWindowRect(combo, &rect);
        EXPECT_EQ(rect.bottom - rect.top, field);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), field);
        RECT dropped{};
        // This rectangle covers the field and the list together and can be read while the list is
        // still closed.
        SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.bottom - dropped.top, c.m_Whole);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        // The open list holds the mouse capture, which gives the test its handle.
        HWND list = GetCapture();
        ASSERT_NE(list, nullptr);
        RECT shown{};
        GetWindowRect(list, &shown);
        // What the field does not use goes to the list: a whole of 140 with a field of 24 would
        // leave 116.
        EXPECT_EQ(shown.bottom - shown.top, c.m_Whole - field);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        // Each case closes and destroys its combo, so an open list or the capture cannot carry
        // over into the next one.
        DestroyWindow(combo);
    }
}

// WS_VSCROLL gives the dropped list a bar, which scrolls its rows; the field has none beside it.
TEST(KwControlsComboBoxTest, ScrollBarStyleIsTheDroppedListsNotTheFields)
{
    CKwParent parent(300, 300);
    HWND plain = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST, RECT{10, 10, 130, 110}, 70);
    HWND barred = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{150, 10, 270, 110}, 71);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(barred, nullptr);
    for (HWND combo : {plain, barred}) {
        // Both combos get the same sixteen rows, more than fit into the height left for the list,
        // so the style is the only difference between them.
        for (const char16_t* t : {u"r0", u"r1", u"r2", u"r3", u"r4", u"r5", u"r6", u"r7", u"r8", u"r9", u"r10", u"r11",
                                  u"r12", u"r13", u"r14", u"r15"}) {
            Add(combo, CB_ADDSTRING, t);
        }
    }
    RECT plainClient{};
    RECT barredClient{};
    GetClientRect(plain, &plainClient);
    GetClientRect(barred, &barredClient);
    EXPECT_EQ(barredClient.right, plainClient.right) << "no bar beside the field";
    EXPECT_EQ(barredClient.bottom, plainClient.bottom);
    // The style given at creation is taken off the combo itself; it shows up on the list window
    // once that opens.
    EXPECT_FALSE(GetWindowLongW(barred, GWL_STYLE) & WS_VSCROLL);

    SendMessageW(plain, CB_SHOWDROPDOWN, TRUE, 0);
    // The plain combo's list overflows as well, yet without the style it gets no bar.
    EXPECT_FALSE(GetWindowLongW(GetCapture(), GWL_STYLE) & WS_VSCROLL);
    SendMessageW(plain, CB_SHOWDROPDOWN, FALSE, 0);

    Pump();
    Log().Clear();
    SendMessageW(barred, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    RECT frame{};
    RECT client{};
    GetWindowRect(list, &frame);
    GetClientRect(list, &client);
    // The 2 is a border of one pixel on the left and one on the right; the rest of the loss in
    // width is the bar.
    EXPECT_EQ(client.right, frame.right - frame.left - 2 - GetSystemMetrics(SM_CXVSCROLL));
    int item = static_cast<int>(SendMessageW(barred, CB_GETITEMHEIGHT, 0, 0));
    // Two lines down by the bar's lower arrow, then the top row shown is chosen.
    POINT arrow{frame.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2,
                frame.bottom - 1 - GetSystemMetrics(SM_CYVSCROLL) / 2};
    // Each press and release is pumped before the next, so the two clicks count as two separate
    // line steps.
    for (int i = 0; i < 2; ++i) {
        KwPlatformInjectMouse(KW_MOUSE_MOVE, arrow.x, arrow.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, arrow.x, arrow.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, arrow.x, arrow.y);
        Pump();
    }
    EXPECT_TRUE(SendMessageW(barred, CB_GETDROPPEDSTATE, 0, 0)) << "a press on the bar keeps the list";
    // The dropped list scrolls in pixels, so two lines are two row heights; the plain list box
    // above counts its bar in rows.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 2 * item);
    // One pixel skips the border and half a row reaches the middle of the first visible row. After
    // two lines of scrolling that is row 2, the selection expected below.
    POINT top{frame.left + 10, frame.top + 1 + item / 2};
    KwPlatformInjectMouse(KW_MOUSE_MOVE, top.x, top.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, top.x, top.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, top.x, top.y);
    Pump();
    EXPECT_FALSE(SendMessageW(barred, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(barred, CB_GETCURSEL, 0, 0), 2);
}

// The edit child and the combo must act as one control: text set on either side shows in both, and
// the parent hears the combo's notices under the combo's id.
TEST(KwControlsComboBoxTest, ADropDownComboTypesInItsEditChildAndPrintsItselfIntoADc)
{
    CKwParent parent;
    HWND combo = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWN, RECT{10, 10, 130, 150}, 51);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    char name[16] = {};
    GetClassNameA(edit, name, 16);
    EXPECT_STREQ(name, "Edit");
    EXPECT_EQ(GetDlgCtrlID(edit), 1001);
    Add(combo, CB_ADDSTRING, u"one");
    Add(combo, CB_ADDSTRING, u"two");
    Log().Clear();
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(TextOf(edit), u"two");
    EXPECT_TRUE(parent.Commands().empty()) << "the combo's own edit changes stay quiet";
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), edit) << "the focus goes on to the edit";
    // The caret goes behind "two" with nothing selected, so the typed letter is appended and does
    // not replace the text.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    Type("s");
    EXPECT_EQ(TextOf(combo), u"twos");
    // CBN_EDITUPDATE precedes CBN_EDITCHANGE, and the focus is told once although it passes
    // through the combo to the edit.
    EXPECT_EQ(parent.Commands(), (CKwRows{{51, CBN_SETFOCUS}, {51, CBN_EDITUPDATE}, {51, CBN_EDITCHANGE}}));

    // WM_PRINTCLIENT paints the field and its button into any DC, as a parent that draws the combo asks.
    RECT client{};
    GetClientRect(combo, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours read below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, client.right, client.bottom};
    // On a black ground, the system colours found below can only have been painted by the combo.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SendMessageW(combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    int button = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(GetPixel(memory, 0, 0), GetSysColor(COLOR_BTNSHADOW)) << "the sunken edge";
    EXPECT_EQ(GetPixel(memory, 5, client.bottom / 2), GetSysColor(COLOR_WINDOW)) << "the field";
    EXPECT_EQ(GetPixel(memory, client.right - button + 2, 4), GetSysColor(COLOR_BTNFACE)) << "the button";
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// The control reports what the user does and leaves its position alone; the position changes only
// when the owner sets it.
TEST(KwControlsScrollBarTest, TheBarTellsItsParentAndTheParentMovesIt)
{
    CKwParent parent;
    HWND bar = parent.Make(WC_SCROLLBARA, u"", SBS_HORZ, RECT{10, 10, 210, 27}, 60);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    // SetScrollPos returns the position before the call: 0 here, then 4 in the second call even
    // though the 40 asked for is cut to 10.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 4, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, TRUE), 4);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10) << "kept inside the range";
    // The mask leaves out the range, so 0 to 10 stays. The last position is maximum - page + 1 =
    // 10 - 5 + 1 = 6, which cuts the requested 8.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 5, 8, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 6) << "a page of 5 ends the range at 6";
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    std::vector<std::pair<WORD, WORD>> told;
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT*) {
        if (aWindow == parent.Window() && aMessage == WM_HSCROLL) {
            EXPECT_EQ(reinterpret_cast<HWND>(aLParam), bar);
            told.emplace_back(LOWORD(aWParam), HIWORD(aWParam));
        }
        return false;
    });
    ClickAt(bar, 3, 8); // the left arrow
    ClickAt(bar, 195, 8); // the right arrow
    // A press gives its line code and the release gives SB_ENDSCROLL. The high word is 0 because
    // only the thumb codes carry a position.
    EXPECT_EQ(told, (std::vector<std::pair<WORD, WORD>>{
                        {SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}, {SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3) << "the bar does not move itself";
    // The thumb dragged to the far end tracks, then gives its position.
    told.clear();
    si.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &si);
    // The arithmetic repeats the bar's layout for a width of 200. The track is 200 - 34 = 166, the
    // thumb 166 * 5 / 11 = 75 for a page of 5 in 11 positions, and at position 3 of 6 it starts at
    // 17 + 91 * 3 / 6 = 62.
    int arrow = 17;
    int track = 200 - 2 * arrow;
    int thumb = track * 5 / 11;
    int thumbStart = arrow + (track - thumb) * 3 / 6;
    MouseAt(bar, KW_MOUSE_LEFT_DOWN, thumbStart + 2, 8);
    // At the far end the thumb starts at 200 - 17 - 75 = 108. It was gripped 2 pixels in, so 110
    // would be exact; the further 30 go past the end and must still give position 6.
    MouseAt(bar, KW_MOUSE_MOVE, 200 - arrow - thumb + 2 + 30, 8);
    MouseAt(bar, KW_MOUSE_LEFT_UP, 200 - arrow - thumb + 2 + 30, 8);
    // The checks index back from the end, so three entries must exist. Counting from the end also
    // leaves free how many track notices come before.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told[told.size() - 3], (std::pair<WORD, WORD>{SB_THUMBTRACK, 6}));
    EXPECT_EQ(told[told.size() - 2], (std::pair<WORD, WORD>{SB_THUMBPOSITION, 6}));
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &si);
    // The track position is still 6 after the release, although no one has moved the bar from 3.
    EXPECT_EQ(si.nTrackPos, 6);
    Log().SetReact(nullptr);

    // A window's own bars keep their values per window and bar.
    SCROLLINFO window{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 99, 0, 42, 0};
    // Only the horizontal bar is set, so the vertical one must still read 0.
    SetScrollInfo(parent.Window(), SB_HORZ, &window, TRUE);
    EXPECT_EQ(GetScrollPos(parent.Window(), SB_HORZ), 42);
    EXPECT_EQ(GetScrollPos(parent.Window(), SB_VERT), 0);
    int low = -1;
    int high = -1;
    GetScrollRange(parent.Window(), SB_HORZ, &low, &high);
    EXPECT_EQ(high, 99);
}

// The parent supplies the heights and paints the items. One handler serves both combos in turn,
// first with fixed and then with variable row heights, and records what it was asked.
TEST(KwControlsComboBoxTest, OwnerDrawnCombosAskTheParentForHeightsAndDrawings)
{
    CKwParent parent(300, 250);
    // (item, item state, rectangle height, item data) of each WM_DRAWITEM; (item) of each WM_MEASUREITEM.
    using CKwDrawn = std::tuple<int, UINT, int, ULONG_PTR>;
    std::vector<int> measured;
    std::vector<CKwDrawn> drawn;
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow != parent.Window()) {
            return false;
        }
        if (aMessage == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
            EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_COMBOBOX));
            // The field is measured with an item id of -1, which is easier to compare as a signed
            // number.
            int id = static_cast<int>(m->itemID);
            measured.push_back(id);
            // The field is 24 in both combos. Rows of combo 52 are 18; the other combo's grow with
            // the index, giving 12, 16 and 20.
            m->itemHeight = id == -1 ? 24 : m->CtlID == 52 ? 18 : 12 + 4 * id;
            *aResult = TRUE;
            return true;
        }
        if (aMessage == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
            EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
            EXPECT_EQ(GetDlgCtrlID(d->hwndItem), static_cast<int>(d->CtlID));
            drawn.emplace_back(static_cast<int>(d->itemID), d->itemState, d->rcItem.bottom - d->rcItem.top,
                               d->itemData);
            // The colour shows the selected state, so a single pixel later tells whether the item
            // was painted and in which state.
            HBRUSH brush = CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(0, 200, 0));
            FillRect(d->hDC, &d->rcItem, brush);
            DeleteObject(brush);
            *aResult = TRUE;
            return true;
        }
        return false;
    });

    // The rows of the dropped list drawn (the field is drawn again as the list opens).
    auto rows = [&] {
        // The lambda reads the shared record when it is called, so clearing drawn before an action
        // limits the result to that action.
        std::vector<CKwDrawn> out;
        for (const CKwDrawn& d : drawn) {
            if (!(std::get<1>(d) & ODS_COMBOBOXEDIT)) {
                out.push_back(d);
            }
        }
        return out;
    };

    // Fixed: the field and the rows are asked once; without CBS_HASSTRINGS the items are their data.
    HWND fixed = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, RECT{10, 10, 130, 150}, 52);
    // Both questions are asked during creation, before there are any items: first the field, then
    // one row to stand for all.
    EXPECT_EQ(measured, (std::vector<int>{-1, 0}));
    RECT rect{};
    GetWindowRect(fixed, &rect);
    // The window is the measured 24 plus 6 pixels of edge around it.
    EXPECT_EQ(rect.bottom - rect.top, 24 + 6);
    EXPECT_EQ(SendMessageW(fixed, CB_GETITEMHEIGHT, 0, 0), 18);
    for (LPARAM data : {7, 8, 9}) {
        SendMessageW(fixed, CB_ADDSTRING, 0, data);
    }
    EXPECT_EQ(measured.size(), 2u) << "fixed rows are not asked again";
    EXPECT_EQ(SendMessageW(fixed, CB_GETITEMDATA, 1, 0), 8);
    ULONG_PTR data = 0;
    // For items without strings this message copies the item's value into the buffer and returns
    // its size in bytes, so the buffer must hold a ULONG_PTR.
    EXPECT_EQ(SendMessageW(fixed, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(&data)),
              static_cast<LRESULT>(sizeof(ULONG_PTR)));
    EXPECT_EQ(data, 9u);
    SendMessageW(fixed, CB_SETCURSEL, 1, 0);

    // The field is the parent's to draw, in any DC.
    RECT client{};
    GetClientRect(fixed, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    drawn.clear();
    SendMessageW(fixed, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    // One call for the field only: item 1, not selected because the combo has no focus, 24 high,
    // with its value 8.
    EXPECT_EQ(drawn, (std::vector<CKwDrawn>{{1, ODS_COMBOBOXEDIT, 24, 8}}));
    EXPECT_EQ(GetPixel(memory, 6, client.bottom / 2), RGB(0, 200, 0));
    SetFocus(fixed);
    // Cleared after the focus change, so that the record holds just the print that follows. With
    // the focus, the same item is now drawn selected.
    drawn.clear();
    SendMessageW(fixed, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    EXPECT_EQ(drawn, (std::vector<CKwDrawn>{{1, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS, 24, 8}}));
    EXPECT_EQ(GetPixel(memory, 6, client.bottom / 2), RGB(0, 0, 200));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);

    // The dropped list's rows too, the chosen one selected; a click on the third row chooses it.
    drawn.clear();
    SendMessageW(fixed, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    EXPECT_EQ(rows(), (std::vector<CKwDrawn>{{0, 0, 18, 7}, {1, ODS_SELECTED | ODS_FOCUS, 18, 8}, {2, 0, 18, 9}}));
    // Rows are 18 high, so 36 + 9 pixels below the field is the middle of the third. The rectangle
    // read after creation still holds, as the combo has not moved.
    POINT at{rect.left + 20, rect.bottom + 2 * 18 + 9};
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    Pump();
    EXPECT_EQ(SendMessageW(fixed, CB_GETCURSEL, 0, 0), 2);

    // Variable: each row is asked as it comes, and the list lays its rows out by their own heights.
    measured.clear();
    // With variable heights a row can only be measured once it exists, so creation asks for the
    // field alone and each added string asks for its own index.
    HWND variable = parent.Make(WC_COMBOBOXA, u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                                RECT{150, 10, 270, 150}, 53);
    for (const char16_t* t : {u"a", u"bb", u"ccc"}) {
        Add(variable, CB_ADDSTRING, t);
    }
    EXPECT_EQ(measured, (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_EQ(SendMessageW(variable, CB_GETITEMHEIGHT, 2, 0), 20);
    EXPECT_EQ(ItemText(variable, CB_GETLBTEXT, 1), u"bb");
    GetWindowRect(variable, &rect);
    drawn.clear();
    SendMessageW(variable, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    EXPECT_EQ(rows(), (std::vector<CKwDrawn>{{0, 0, 12, 0}, {1, 0, 16, 0}, {2, 0, 20, 0}}));
    // The third row covers 28 to 48 pixels below the field, after rows of 12 and 16. The point at
    // 31 is just inside it, so it hits row 2 only if the two heights above were used.
    at = POINT{rect.left + 20, rect.bottom + 12 + 16 + 3};
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    Pump();
    EXPECT_EQ(SendMessageW(variable, CB_GETCURSEL, 0, 0), 2);

    // Removed items are told with their data.
    std::vector<std::pair<UINT, ULONG_PTR>> deleted;
    // This replaces the drawing handler and only listens: it returns false and leaves the result
    // untouched.
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT*) {
        if (aWindow == parent.Window() && aMessage == WM_DELETEITEM) {
            const auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(aLParam);
            EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
            deleted.emplace_back(d->itemID, d->itemData);
        }
        return false;
    });
    SendMessageW(fixed, CB_DELETESTRING, 0, 0);
    SendMessageW(fixed, CB_RESETCONTENT, 0, 0);
    Log().SetReact(nullptr);
    // Deleting row 0 reports value 7 and moves 8 and 9 to rows 0 and 1. The reset then reports
    // from the last row back: 9 at 1, then 8 at 0.
    EXPECT_EQ(deleted, (std::vector<std::pair<UINT, ULONG_PTR>>{{0, 7}, {1, 9}, {0, 8}}));
}

// These bars belong to the window's frame and have no window of their own, so the tests read the
// frame's pixels and inject the mouse at screen points.
TEST(KwControlsScrollBarTest, AWindowsOwnBarsAreDrawnInItsFrameAndTellItWhatThePressDoes)
{
    HWND window =
        CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "bars", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                        60, 50, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A range of 0 to 99 with a page of 10 ends at position 99 - 10 + 1 = 90, the figure the drag
    // below is measured against.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &si, TRUE);
    Pump();
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200 - bar);
    EXPECT_EQ(client.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));

    // Drawn in the frame: the up arrow's glyph in the button at the top of the vertical bar.
    HDC dc = GetWindowDC(window);
    int glyph = 0;
    for (int y = 0; y < bar; ++y) {
        for (int x = client.right; x < client.right + bar; ++x) {
            glyph += GetPixel(dc, x, y) == GetSysColor(COLOR_BTNTEXT) ? 1 : 0;
        }
    }
    ReleaseDC(window, dc);
    EXPECT_GT(glyph, 0);

    std::vector<std::pair<WORD, WORD>> told;
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT*) {
        if (aWindow == window && aMessage == WM_VSCROLL) {
            EXPECT_EQ(aLParam, 0) << "a window bar, no control";
            told.emplace_back(LOWORD(aWParam), HIWORD(aWParam));
        }
        return false;
    });
    // The window stands at (60, 50) on the screen, so those offsets turn window positions into
    // screen points; this is the middle of the vertical bar.
    int x = 60 + client.right + bar / 2;
    auto press = [&](int aY) {
        KwPlatformInjectMouse(KW_MOUSE_MOVE, x, 50 + aY);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, x, 50 + aY);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, x, 50 + aY);
        Pump();
    };
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, 52)), HTVSCROLL);
    press(2); // the up arrow
    press(client.bottom - 2); // the down arrow
    // With position 0 the thumb is at the top of the track, so three quarters of the way down is
    // past it and means a page down.
    press(client.bottom * 3 / 4); // the track under the thumb
    using CKwTold = std::vector<std::pair<WORD, WORD>>;
    EXPECT_EQ(told, (CKwTold{{SB_LINEUP, 0},
                             {SB_ENDSCROLL, 0},
                             {SB_LINEDOWN, 0},
                             {SB_ENDSCROLL, 0},
                             {SB_PAGEDOWN, 0},
                             {SB_ENDSCROLL, 0}}));

    // The thumb (at the top, position 0) dragged down: SB_THUMBTRACK with the track position, then its end.
    told.clear();
    // With bars of 17 the client height is 133, the track 99 and the thumb 9. That leaves 90
    // pixels of travel for 90 positions, so a drag of half the travel gives 45.
    int track = client.bottom - 2 * bar;
    int thumb = std::max(8, track * 10 / 100);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, x, 50 + bar + thumb / 2);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, x, 50 + bar + thumb / 2);
    Pump();
    KwPlatformInjectMouse(KW_MOUSE_MOVE, x, 50 + bar + thumb / 2 + (track - thumb) / 2);
    Pump();
    // Read while the button is still down: the drag shows in nTrackPos while nPos stays where the
    // window put it. Rounding of the halves is why the check allows a difference of 1.
    SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &got);
    EXPECT_EQ(got.nPos, 0) << "the window moves it, not the bar";
    EXPECT_NEAR(got.nTrackPos, 45, 1) << "half of the way to 90";
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, x, 50 + bar + thumb / 2 + (track - thumb) / 2);
    Pump();
    Log().SetReact(nullptr);
    EXPECT_EQ(told, (CKwTold{{SB_THUMBTRACK, static_cast<WORD>(got.nTrackPos)},
                             {SB_THUMBPOSITION, static_cast<WORD>(got.nTrackPos)},
                             {SB_ENDSCROLL, 0}}));
    // The window was made directly and not through CKwParent, so the test destroys it itself.
    DestroyWindow(window);
}

// Items without strings have no text to sort by, so the control asks the parent with
// WM_COMPAREITEM. The list box and the combo must place the same values alike.
TEST(KwControlsListBoxTest, SortedItemsWithoutStringsTakeThePlacesTheParentsComparisonsGive)
{
    // Each case names its class together with that class's own message numbers, so that one loop
    // body can drive both controls.
    struct CKwCase
    {
        const char* m_Class;
        DWORD m_Style;
        UINT m_Type;
        UINT m_Add;
        UINT m_Insert;
        UINT m_Data;
    };
    const CKwCase cases[] = {
        {WC_LISTBOXA, LBS_SORT | LBS_OWNERDRAWFIXED, ODT_LISTBOX, LB_ADDSTRING, LB_INSERTSTRING, LB_GETITEMDATA},
        {WC_COMBOBOXA, CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWFIXED, ODT_COMBOBOX, CB_ADDSTRING, CB_INSERTSTRING,
         CB_GETITEMDATA},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Class);
        CKwParent parent(300, 250);
        HWND list = parent.Make(c.m_Class, u"", c.m_Style, RECT{10, 10, 130, 150}, 60);
        int asked = 0;
        Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
            if (aWindow != parent.Window() || aMessage != WM_COMPAREITEM) {
                return false;
            }
            const auto* compare = reinterpret_cast<const COMPAREITEMSTRUCT*>(aLParam);
            EXPECT_EQ(compare->CtlType, c.m_Type);
            EXPECT_EQ(compare->CtlID, 60u);
            EXPECT_EQ(aWParam, 60u);
            EXPECT_EQ(compare->hwndItem, list);
            EXPECT_EQ(compare->itemID2, static_cast<UINT>(-1)) << "the new item has no index yet";
            // The control is queried from inside its own insertion: the item it compares against
            // must already be readable at the index it names.
            EXPECT_EQ(SendMessageW(list, c.m_Data, compare->itemID1, 0), static_cast<LRESULT>(compare->itemData1));
            ++asked;
            // Tens compare; items of the same ten are equal.
            ULONG_PTR a = compare->itemData1 / 10;
            // Dropping the last digit makes 20 and 21 equal, which is what shows where an equal
            // item goes.
            ULONG_PTR b = compare->itemData2 / 10;
            *aResult = a < b ? -1 : a > b ? 1 : 0;
            return true;
        });
        // The rows grow as 30; 10 30; 10 30 40; 10 20 30 40; 10 20 21 30 40; 5 10 20 21 30 40.
        // Adding 21 gives 2, behind its equal 20.
        const struct
        {
            ULONG_PTR m_Data;
            LRESULT m_Place;
        } adds[] = {{30, 0}, {10, 0}, {40, 2}, {20, 1}, {21, 2}, {5, 0}};
        for (const auto& add : adds) {
            EXPECT_EQ(SendMessageW(list, c.m_Add, 0, static_cast<LPARAM>(add.m_Data)), add.m_Place) << add.m_Data;
        }
        EXPECT_GT(asked, 0);
        asked = 0;
        // The value 99 would sort last, so its staying at 1 and the count of 0 questions show that
        // the insertion never consults the parent.
        EXPECT_EQ(SendMessageW(list, c.m_Insert, 1, 99), 1) << "an insertion goes where it is asked";
        EXPECT_EQ(asked, 0);
        std::vector<ULONG_PTR> order;
        for (int i = 0; i < 7; ++i) {
            order.push_back(static_cast<ULONG_PTR>(SendMessageW(list, c.m_Data, static_cast<WPARAM>(i), 0)));
        }
        EXPECT_EQ(order, (std::vector<ULONG_PTR>{5, 99, 10, 20, 21, 30, 40})) << "an equal item goes after its equals";
        // The handler refers to this round's parent, list and counter, so it is removed before
        // they go out of scope.
        Log().SetReact(nullptr);
    }
}

// The expected counts depend on exact times, so the clock is moved by hand. The same steps run for
// a window's own bar and for a scroll bar control.
TEST(KwControlsScrollBarTest, AHeldArrowRepeatsOnTheClockWhileThePointerStaysOnIt)
{
    CKwTestClockHeld clock;
    int thickness = GetSystemMetrics(SM_CXVSCROLL);
    for (bool control : {false, true}) {
        SCOPED_TRACE(control ? "control" : "window bar");
        CKwParent parent(200, 150);
        HWND window = parent.Window();
        // A control tells its parent and a frame bar tells its own window; the second branch
        // changes this to the new popup.
        HWND target = window; // who is told
        // The down arrow's and the track's screen points.
        POINT arrow{};
        POINT track{};
        if (control) {
            HWND bar = parent.Make(WC_SCROLLBARA, u"", SBS_VERT, RECT{10, 10, 10 + thickness, 130}, 20);
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
            SetScrollInfo(bar, SB_CTL, &si, TRUE);
            // The control is 120 high, so 2 pixels above its end is inside the lower arrow, and 90
            // is on the track above that arrow for the usual bar widths.
            arrow = ToScreen(bar, thickness / 2, 120 - 2);
            track = ToScreen(bar, thickness / 2, 90);
        } else {
            window = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "bars", WS_POPUP | WS_VISIBLE | WS_VSCROLL,
                                     60, 50, 200, 150, nullptr, nullptr, nullptr, nullptr);
            target = window;
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
            SetScrollInfo(window, SB_VERT, &si, TRUE);
            RECT client{};
            GetClientRect(window, &client);
            arrow = POINT{60 + client.right + thickness / 2, 50 + client.bottom - 2};
            track = POINT{arrow.x, 50 + client.bottom * 3 / 4};
        }
        Pump();
        int downs = 0;
        Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM, LRESULT*) {
            if (aWindow == target && aMessage == WM_VSCROLL && LOWORD(aWParam) == SB_LINEDOWN) {
                ++downs;
            }
            return false;
        });
        // The clock is advanced first and the pump follows, so that a repeat which has come due is
        // delivered before the count is read.
        auto wait = [](int aMs) {
            KwPlatformClockAdvance(aMs);
            Pump();
        };
        KwPlatformInjectMouse(KW_MOUSE_MOVE, arrow.x, arrow.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, arrow.x, arrow.y);
        Pump();
        EXPECT_EQ(downs, 1) << "the press";
        // The press itself counts as the first line. At 399 ms nothing repeats, 1 ms more makes
        // 400 and gives the second, then every 50 ms gives another. With the pointer on the track
        // a 50 ms wait adds nothing, and back on the arrow the repeats go on.
        const struct
        {
            int m_Wait;
            POINT m_At;
            int m_Downs;
        } steps[] = {{399, arrow, 1}, {1, arrow, 2}, {50, arrow, 3}, {50, arrow, 4}, {50, track, 4}, {50, arrow, 5}};
        for (const auto& step : steps) {
            KwPlatformInjectMouse(KW_MOUSE_MOVE, step.m_At.x, step.m_At.y);
            wait(step.m_Wait);
            EXPECT_EQ(downs, step.m_Downs) << "after " << step.m_Wait;
        }
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, arrow.x, arrow.y);
        Pump();
        // If the repeat were still running, 500 ms at 50 ms each would add about ten more lines.
        wait(500);
        EXPECT_EQ(downs, 5) << "the release ends it";
        Log().SetReact(nullptr);
        // Only the popup needs this; in the other case window is the one that parent holds.
        if (!control) {
            DestroyWindow(window);
        }
    }
}

// The window starts without WS_VSCROLL, so the bar's presence comes from SetScrollInfo alone.
// Three things must agree after each step: the style bit, the client width and the answer to a
// press.
TEST(KwControlsScrollBarTest, AWindowsBarsShowAndHideWithTheirRangeOrAreDisabledInstead)
{
    HWND window = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "bars", WS_POPUP | WS_VISIBLE, 60, 50, 200, 150,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    int thickness = GetSystemMetrics(SM_CXVSCROLL);
    // Whether a press on the bar's down arrow tells the window anything: the bar is there and enabled.
    auto answers = [&] {
        int told = 0;
        Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
            told += aWindow == window && aMessage == WM_VSCROLL ? 1 : 0;
            return false;
        });
        // There is no horizontal bar, so the vertical one reaches the bottom of the window and its
        // down arrow is in the corner. When the bar is hidden the press lands in the client area
        // and no WM_VSCROLL comes.
        POINT p{60 + 200 - thickness / 2, 50 + 150 - 2};
        KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, p.x, p.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, p.x, p.y);
        Pump();
        Log().SetReact(nullptr);
        return told > 0;
    };
    // The steps build on one another: a value outside the mask keeps what an earlier step gave it,
    // so the fifth step, which sets only the range, still has the page of 10.
    const struct
    {
        // SIF_DISABLENOSCROLL is what separates disabled from hidden: the same range of 0 to 9
        // with a page of 10 hides the bar without it and keeps a dead bar with it.
        UINT m_Mask;
        int m_Max;
        UINT m_Page;
        bool m_Shown;
        bool m_Enabled;
    } steps[] = {
        {SIF_RANGE | SIF_PAGE, 99, 10, true, true}, // more than a page: shown
        {SIF_RANGE | SIF_PAGE, 9, 10, false, false}, // all in one page: hidden
        {SIF_POS, 9, 10, false, false}, // a position alone changes nothing
        {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 9, 10, true, false}, // shown, disabled
        {SIF_RANGE, 50, 10, true, true}, // scrolls again: enabled
        {SIF_RANGE | SIF_PAGE, 0, 0, false, false}, // a range of one position
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_Max);
        SCOPED_TRACE(step.m_Mask);
        // All fields are filled on every step, but only those named in the mask count; the
        // position of 1 matters in the SIF_POS step alone.
        SCROLLINFO si{sizeof(SCROLLINFO), step.m_Mask, 0, step.m_Max, step.m_Page, 1, 0};
        SetScrollInfo(window, SB_VERT, &si, TRUE);
        Pump();
        RECT client{};
        GetClientRect(window, &client);
        bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0;
        EXPECT_EQ(shown, step.m_Shown);
        // Showing the bar takes its width from the client area, and hiding it gives the full 200
        // back.
        EXPECT_EQ(client.right, step.m_Shown ? 200 - thickness : 200);
        EXPECT_EQ(answers(), step.m_Enabled);
    }
    DestroyWindow(window);
}
