// "ToolbarWindow32" through its messages and the pointer: the button table and its layout, the state messages,
// clicks giving the command, drop-down arrows giving TBN_DROPDOWN, and the custom-draw erase stage.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "KwControlsTestKit.h"
#include "KwControlsToolBar.h"
#include "KwGdiImageLists.h"

using namespace KwControlsTestKit;

namespace {

// CCS_NORESIZE and CCS_NOPARENTALIGN keep the bar at the rectangle given to Make, so the fixed
// click and pixel positions in the tests stay true. TBSTYLE_CUSTOMERASE makes the bar send
// NM_CUSTOMDRAW while erasing, which the pre-erase test depends on.
constexpr DWORD kStyle = TBSTYLE_FLAT | TBSTYLE_CUSTOMERASE | TBSTYLE_TRANSPARENT | CCS_NORESIZE | CCS_NOPARENTALIGN;

TBBUTTON Entry(int aImage, int aCommand, BYTE aStyle, BYTE aState = TBSTATE_ENABLED, DWORD_PTR aData = 0)
{
    // Zeroed first, so the fields not set below, the string among them, stay 0.
    TBBUTTON b{};
    b.iBitmap = aImage;
    b.idCommand = aCommand;
    b.fsState = aState;
    b.fsStyle = aStyle;
    b.dwData = aData;
    return b;
}

// A 30 x 30 image list of two solid pictures: red, then blue.
HIMAGELIST SolidImages()
{
    // Two images to start with; the order of the colours below fixes the indices that Entry uses,
    // 0 for red and 1 for blue.
    HIMAGELIST list = ImageList_Create(30, 30, ILC_COLOR32, 2, 1);
    HDC screen = GetDC(nullptr);
    for (COLORREF color : {RGB(200, 0, 0), RGB(0, 0, 200)}) {
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 30, 30);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 30, 30};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The bitmap has to leave the DC before ImageList_Add, which needs a bitmap that is not
        // selected anywhere.
        SelectObject(dc, old);
        DeleteDC(dc);
        // The list copies the pixels, so the bitmap can be deleted at once.
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

// A tool bar of 30-pixel pictures in 36 x 36 buttons: a plain button (1), a check button (2), a separator, a
// drop-down button (3) and a whole drop-down button (4).
class KwControlsToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bar = m_Parent.Make(TOOLBARCLASSNAMEA, u"", kStyle, RECT{0, 0, 300, 40}, 300);
        ASSERT_NE(m_Bar, nullptr);
        SendMessageW(m_Bar, TB_BUTTONSTRUCTSIZE, 20, 0);
        // A mask of 0 applies the value to all extended styles, so the same call with 0 later
        // takes the arrows away again.
        SendMessageW(m_Bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        m_Images = SolidImages();
        // The bar only refers to the list and does not own it; the fixture keeps the handle and
        // destroys it in TearDown.
        SendMessageW(m_Bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_Images));
        SendMessageW(m_Bar, TB_SETBITMAPSIZE, 0, MAKELONG(30, 30));
        SendMessageW(m_Bar, TB_SETBUTTONSIZE, 0, MAKELONG(36, 36));
        // The separator's image field is its width, and 0 gives the default of 8 pixels. The data
        // 7 on command 3 comes back in the drop-down test.
        TBBUTTON table[] = {Entry(0, 1, BTNS_BUTTON), Entry(1, 2, BTNS_CHECK), Entry(0, 0, BTNS_SEP),
                            Entry(0, 3, BTNS_DROPDOWN, TBSTATE_ENABLED, 7),
                            Entry(1, 4, BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)};
        ASSERT_TRUE(SendMessageW(m_Bar, TB_ADDBUTTONSW, 5, reinterpret_cast<LPARAM>(table)));
        // Messages from creating and first painting the bar are run and then dropped, so
        // Commands() sees just what a test causes.
        Pump();
        Log().Clear();
    }
    void TearDown() override
    {
        // The bar goes first because it still refers to the image list.
        DestroyWindow(m_Bar);
        ImageList_Destroy(m_Images);
    }
    // Takes an index, not a command, and gives client coordinates of the bar. A refused index
    // records a test failure and returns an empty rectangle.
    RECT Item(int aIndex)
    {
        RECT r{};
        EXPECT_TRUE(SendMessageW(m_Bar, TB_GETITEMRECT, static_cast<WPARAM>(aIndex), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Takes a command, not an index. The cast cuts the answer to a byte, so the -1 for an unknown
    // command would read as 255 here.
    BYTE State(int aCommand) { return static_cast<BYTE>(SendMessageW(m_Bar, TB_GETSTATE, aCommand, 0)); }

    CKwParent m_Parent{400, 200};
    HWND m_Bar = nullptr;
    HIMAGELIST m_Images = nullptr;
};

} // namespace

TEST_F(KwControlsToolBarTest, ButtonsLayOutLeftToRightWithArrowsAndSeparators)
{
    EXPECT_EQ(SendMessageW(m_Bar, TB_BUTTONCOUNT, 0, 0), 5);
    // (index, left, right): buttons 36, separator 8, a drop-down with its arrow 36 + 14.
    const std::vector<std::tuple<int, int, int>> rows = {
        {0, 0, 36}, {1, 36, 72}, {2, 72, 80}, {3, 80, 130}, {4, 130, 180}};
    for (const auto& [index, left, right] : rows) {
        RECT r = Item(index);
        EXPECT_EQ(r.left, left) << index;
        EXPECT_EQ(r.right, right) << index;
        EXPECT_EQ(r.top, 0) << index;
        EXPECT_EQ(r.bottom, 36) << index;
    }
    // The width is the sum of the items: 36 + 36 + 8 + 50 + 50 = 180.
    SIZE max{};
    ASSERT_TRUE(SendMessageW(m_Bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max)));
    EXPECT_EQ(max.cx, 180);
    EXPECT_EQ(max.cy, 36);
    RECT none{};
    // Valid indices are 0 to 4, so 5 is the first one refused.
    EXPECT_FALSE(SendMessageW(m_Bar, TB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&none)));

    // Without the arrows' extended style only the whole drop-down keeps its arrow.
    SendMessageW(m_Bar, TB_SETEXTENDEDSTYLE, 0, 0);
    EXPECT_EQ(Item(3).right - Item(3).left, 36);
    EXPECT_EQ(Item(4).right - Item(4).left, 50);

    // Inserting, reading back and deleting keep the table in order.
    TBBUTTON first = Entry(1, 9, BTNS_BUTTON, TBSTATE_ENABLED, 42);
    ASSERT_TRUE(SendMessageW(m_Bar, TB_INSERTBUTTONW, 0, reinterpret_cast<LPARAM>(&first)));
    TBBUTTON got{};
    ASSERT_TRUE(SendMessageW(m_Bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.idCommand, 9);
    EXPECT_EQ(got.dwData, 42u);
    // The insertion at 0 moved each later button up by one, so command 3 went from index 3 to 4.
    EXPECT_EQ(SendMessageW(m_Bar, TB_COMMANDTOINDEX, 3, 0), 4);
    ASSERT_TRUE(SendMessageW(m_Bar, TB_DELETEBUTTON, 0, 0));
    // With the inserted button gone there are five again, and index 5 is out of range once more.
    EXPECT_FALSE(SendMessageW(m_Bar, TB_DELETEBUTTON, 5, 0));
    EXPECT_FALSE(SendMessageW(m_Bar, TB_GETBUTTON, 5, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(SendMessageW(m_Bar, TB_BUTTONCOUNT, 0, 0), 5);
}

TEST_F(KwControlsToolBarTest, StateMessagesFindButtonsByCommand)
{
    // (message, command, on, answer, state bits afterwards)
    const std::vector<std::tuple<UINT, int, BOOL, LRESULT, BYTE>> rows = {
        {TB_ENABLEBUTTON, 1, FALSE, TRUE, 0},
        {TB_ENABLEBUTTON, 1, TRUE, TRUE, TBSTATE_ENABLED},
        {TB_PRESSBUTTON, 1, TRUE, TRUE, TBSTATE_ENABLED | TBSTATE_PRESSED},
        {TB_CHECKBUTTON, 1, TRUE, TRUE, TBSTATE_ENABLED | TBSTATE_PRESSED | TBSTATE_CHECKED},
        {TB_PRESSBUTTON, 1, FALSE, TRUE, TBSTATE_ENABLED | TBSTATE_CHECKED},
        {TB_CHECKBUTTON, 1, FALSE, TRUE, TBSTATE_ENABLED},
    };
    // The rows build on each other: each starts from the state the one before left, so their order
    // matters. Checking while pressed, for example, must keep the pressed bit.
    for (const auto& [message, command, on, answer, state] : rows) {
        EXPECT_EQ(SendMessageW(m_Bar, message, command, MAKELONG(on, 0)), answer) << message;
        EXPECT_EQ(State(command), state) << message;
    }
    // A command no button has is answered FALSE and changes nothing (the enable-all walk meets such ids).
    for (int command : {5, 28}) {
        EXPECT_FALSE(SendMessageW(m_Bar, TB_ENABLEBUTTON, command, FALSE)) << command;
        // Asked directly rather than through State(), whose cast would hide the -1.
        EXPECT_EQ(SendMessageW(m_Bar, TB_GETSTATE, command, 0), -1) << command;
    }
    // Button 2 was not named by any row, so it must still be enabled and unchecked.
    EXPECT_TRUE(SendMessageW(m_Bar, TB_ISBUTTONENABLED, 2, 0));
    EXPECT_FALSE(SendMessageW(m_Bar, TB_ISBUTTONCHECKED, 2, 0));
}

TEST_F(KwControlsToolBarTest, ClicksGiveCommandsAndArrowsGiveDropDowns)
{
    using CKwDrop = std::tuple<int, int, int>; // (item, button's left, button's data)
    // The rows are taken while the bar is sending, since the header and the button record are
    // valid just for that time.
    CKwNotes<CKwDrop> drops(m_Parent.Window(), [](const NMHDR* aHeader, CKwDrop& aRow) {
        if (aHeader->code != TBN_DROPDOWN) {
            return false;
        }
        const auto* nm = reinterpret_cast<const NMTOOLBARW*>(aHeader);
        aRow = CKwDrop(nm->iItem, nm->rcButton.left, static_cast<int>(nm->tbButton.dwData));
        return true;
    });
    ClickAt(m_Bar, 18, 18); // plain button
    ClickAt(m_Bar, 50, 18); // check button: checks
    ClickAt(m_Bar, 100, 18); // drop-down's face: a command
    // Button 3 spans 80 to 130: its face is 80 to 116 and its arrow 116 to 130, so 100 and 125
    // fall on different parts.
    ClickAt(m_Bar, 125, 18); // drop-down's arrow
    ClickAt(m_Bar, 140, 18); // whole drop-down
    ClickAt(m_Bar, 76, 18); // separator
    ClickAt(m_Bar, 250, 18); // past the buttons
    MouseAt(m_Bar, KW_MOUSE_LEFT_DOWN, 18, 18); // down on one, up on another: no command
    EXPECT_EQ(State(1), TBSTATE_ENABLED | TBSTATE_PRESSED);
    // The release lands on button 2 but must not toggle it, or the last click below would leave it
    // checked.
    MouseAt(m_Bar, KW_MOUSE_LEFT_UP, 50, 18);
    EXPECT_EQ(State(1), TBSTATE_ENABLED);
    SendMessageW(m_Bar, TB_ENABLEBUTTON, 1, FALSE);
    ClickAt(m_Bar, 18, 18); // disabled
    ClickAt(m_Bar, 50, 18); // check button again: unchecks

    // Command 2 appears twice, for the checking and the unchecking click. The 3 comes from the
    // face alone; the arrow and the whole drop-down notify instead of sending a command.
    EXPECT_EQ(m_Parent.Commands(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {2, 0}}));
    EXPECT_EQ(drops.Rows(), (std::vector<CKwDrop>{{3, 80, 7}, {4, 130, 0}}));
    EXPECT_EQ(State(2), TBSTATE_ENABLED);
}

TEST_F(KwControlsToolBarTest, PreEraseSkipLeavesTheParentsFillAndButtonsDrawOverIt)
{
    const COLORREF fill = RGB(201, 215, 234);
    std::vector<DWORD> stages;
    CKwNotes<DWORD> notes(m_Parent.Window(), [](const NMHDR* aHeader, DWORD& aRow) {
        if (aHeader->code != NM_CUSTOMDRAW) {
            return false;
        }
        aRow = reinterpret_cast<const NMCUSTOMDRAW*>(aHeader)->dwDrawStage;
        return true;
    });
    notes.Answer([fill](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        // The pointer is formed before the message is known but read only after the WM_NOTIFY
        // test, as other messages carry something else in aLParam. The code is tested before the
        // draw stage, since other notifications have other structures.
        const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(aLParam);
        if (aMessage != WM_NOTIFY || draw->hdr.code != NM_CUSTOMDRAW || draw->dwDrawStage != CDDS_PREERASE) {
            return false;
        }
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(draw->hdc, &draw->rc, brush);
        DeleteObject(brush);
        *aResult = CDRF_SKIPDEFAULT;
        // Together with CDRF_SKIPDEFAULT this stops the bar from erasing over the fill. Other
        // stages get false, so the buttons are drawn as usual.
        return true;
    });
    SendMessageW(m_Bar, TB_CHECKBUTTON, 2, TRUE);
    SendMessageW(m_Bar, TB_ENABLEBUTTON, 4, FALSE);
    // Drawing happens inside this constructor, so the answer and the button states must be set
    // before it. There is no Pump in between, because a queued paint could add stages to the rows.
    CKwPrinted printed(m_Bar);
    EXPECT_EQ(notes.Rows(), (std::vector<DWORD>{CDDS_PREERASE, CDDS_PREPAINT}));
    EXPECT_EQ(printed.At(250, 20), fill) << "past the buttons";
    // A 30-pixel picture centred in a 36-pixel button leaves 3 pixels on each side, so (2, 2) is
    // just outside it.
    EXPECT_EQ(printed.At(2, 2), fill) << "a flat button's margin";
    EXPECT_EQ(printed.At(18, 18), RGB(200, 0, 0)) << "button 1's picture";
    EXPECT_EQ(printed.At(55, 20), RGB(0, 0, 200)) << "the checked button's picture, one pixel down";
    EXPECT_EQ(printed.At(36, 0), GetSysColor(COLOR_BTNSHADOW)) << "the checked button's sunken edge";
    // The arrow's strip runs from 116 to 130, and 123 is its middle.
    EXPECT_EQ(printed.At(123, 18), GetSysColor(COLOR_BTNTEXT)) << "the drop-down's arrow";
    // The disabled button's picture is greyed: every other pixel the face colour.
    EXPECT_EQ(printed.At(150, 18), GetSysColor(COLOR_BTNFACE));
    // Button 4 starts at 130 and its picture at 133, so 150 and 151 are neighbours inside the
    // picture, one greyed and one still blue.
    EXPECT_EQ(printed.At(151, 18), RGB(0, 0, 200));
}
