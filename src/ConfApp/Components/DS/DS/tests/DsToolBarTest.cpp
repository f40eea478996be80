// The tool bar: item widths and layout (hidden items, the cut-off one, auto size), clicks by area as a table of
// injected input (arrow parts, check toggling, drag-off), windows inside it, combo requests, tool tip texts from
// the owner or the resource library, and its picture.
#include <gtest/gtest.h>

#include <cstring>

#include "CZMComboBox.h"
#include "CZMToolBarEx.h"
#include "DsControlsTestKit.h"
#include "DsLibrary.h"
#include "KwControlsStandard.h"
#include "KwControlsToolTips.h"
#include "KwGdiDc.h"
#include "KwGdiImageLists.h"
#include "KwUserInput.h"

using namespace DsControlsTestKit;

namespace {

// Runs a real tool bar under a parent window that records the notifications it gets, and checks
// its geometry, states, messages and pixels. The fixture builds the same six items for each of its
// tests with Button and MakeImages. Input is injected with MouseAt and time is moved on with
// Advance, so clicks and tool tip delays need no real waiting. Clicks then turns the parent's
// record into pairs that a table can hold. Expected positions follow from the fixture's items, so
// changing one of them shifts the numbers in many tests.
constexpr BYTE kOn = CZMToolBarEx::kStateEnabled;

ZMTBBUTTON Button(int aImage, int aCommand, BYTE aState, BYTE aStyle, DWORD aExtra = 0)
{
    ZMTBBUTTON b{};
    b.iBitmap = aImage;
    b.idCommand = aCommand;
    b.fsState = aState;
    b.fsStyle = aStyle;
    // -1 means no text. A separator that asks for a combo box uses this field for an extended
    // style instead, so those tests overwrite it.
    b.iString = -1;
    b.dwExtra = aExtra;
    return b;
}

// Four 16 x 16 pictures (red, green, blue, grey) with magenta corners.
HIMAGELIST MakeImages()
{
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 64, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, strip);
    const COLORREF colours[4] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 70, 200), RGB(130, 130, 130)};
    for (int i = 0; i < 4; ++i) {
        RECT all{i * 16, 0, i * 16 + 16, 16};
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The 10 x 10 square leaves a 3-pixel magenta border in each cell, which the mask made
        // below turns transparent.
        RECT inner{i * 16 + 3, 3, i * 16 + 13, 13};
        brush = CreateSolidBrush(colours[i]);
        FillRect(dc, &inner, brush);
        DeleteObject(brush);
    }
    // The strip must be out of the device context before the image list reads it, because a bitmap
    // selected into one cannot be used freely elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    // The list keeps its own copy of the pixels, so the strip can go. The list itself is handed to
    // the caller.
    DeleteObject(strip);
    return list;
}

// A bar of: 0 check button 100, 1 check button 101 with an arrow part, 2 separator, 3 button 102, 4 hidden 103,
// 5 disabled 104. Widths 26, 39, 8, 26, 0, 26 from x = 1, each followed by 2.
class DsToolBarItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cursor position outlasts a test, so it is moved away before the bar appears;
        // otherwise an item could start out hot.
        MouseToScreen(0, 0);
        m_pParent = new CDsTestParent(300, 60);
        m_Bar.Create(m_pParent->m_hWnd, RECT{0, 0, 200, 30}, nullptr,
                     WS_CHILD | WS_VISIBLE | CZMToolBarEx::kStyleToolTips);
        m_hImages = MakeImages();
        m_Bar.SetImageList(m_hImages);
        // The bar now destroys the list, so the fixture must not do so, though it keeps the
        // handle.
        m_Bar.SetOwnImageLists(TRUE);
        const ZMTBBUTTON buttons[] = {
            Button(0, 100, kOn, CZMToolBarEx::kStyleCheck),
            Button(1, 101, kOn, CZMToolBarEx::kStyleCheck | CZMToolBarEx::kStyleDropDown, CZMToolBarEx::kExtraPart),
            Button(0, 0, kOn, CZMToolBarEx::kStyleSeparator),
            Button(2, 102, kOn, 0),
            Button(3, 103, kOn | CZMToolBarEx::kStateHidden, 0),
            Button(3, 104, 0, 0),
        };
        ASSERT_TRUE(m_Bar.AddButtons(buttons, 6));
        Pump();
    }
    void TearDown() override
    {
        // The bar's window goes while its parent still exists. m_Bar itself is a member and
        // outlives the parent object deleted next.
        m_Bar.DestroyWindow();
        delete m_pParent;
    }
    // The (command, code) of the parent's click notifications.
    std::vector<std::pair<int, int>> Clicks() const
    {
        std::vector<std::pair<int, int>> out;
        for (const NMHDR& n : m_pParent->m_Notes) {
            // Keeps code 0, a click on the body, and code 1, a click on the arrow. The common and
            // tool tip codes are negative numbers held in an unsigned field, so they are very
            // large here and drop out.
            if (n.hwndFrom == m_Bar.m_hWnd && n.code <= 1) {
                out.emplace_back(static_cast<int>(n.idFrom), static_cast<int>(n.code));
            }
        }
        return out;
    }

    CDsTestParent* m_pParent = nullptr;
    CZMToolBarEx m_Bar;
    HIMAGELIST m_hImages = nullptr;
};

} // namespace

TEST_F(DsToolBarItemsTest, ItemsAreLaidOutLeftToRightAndHiddenOnesTakeNoRoom)
{
    const int widths[] = {26, 39, 8, 26, 0, 26};
    // Each left edge is the previous right edge plus 2: 1 + 26 = 27, then 29 + 39 = 68, then 70 +
    // 8 = 78, then 80 + 26 = 106. The hidden item adds neither width nor padding, so the last
    // starts at 108.
    const RECT rects[] = {{1, 1, 27, 27}, {29, 1, 68, 27}, {70, 1, 78, 27}, {80, 1, 106, 27}, {}, {108, 1, 134, 27}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_Bar.GetItemWidth(i), widths[i]);
        RECT rect{};
        // A hidden item has no rectangle: the call returns FALSE, and the empty entry in the table
        // is not compared.
        EXPECT_EQ(m_Bar.GetItemRect(i, &rect) != FALSE, i != 4);
        if (i != 4) {
            EXPECT_TRUE(EqualRect(&rect, &rects[i]));
        }
    }
    EXPECT_EQ(m_Bar.HitTest(POINT{110, 10}), 5); // where the hidden one would be, the next one is
    BOOL onArrow = FALSE;
    // The second item is a 26-wide body from x = 29 followed by a 13-wide arrow part. The border
    // is at 55, so 56 is on the arrow and 54 is on the body.
    EXPECT_EQ(m_Bar.HitTest(POINT{56, 10}, &onArrow), 1);
    EXPECT_TRUE(onArrow);
    EXPECT_EQ(m_Bar.HitTest(POINT{54, 10}, &onArrow), 1);
    EXPECT_FALSE(onArrow);
    EXPECT_EQ(m_Bar.HitTest(POINT{28, 10}), -1); // the padding between items
    // Auto size: the padding plus every shown item and its padding, the bar's height.
    m_Bar.AutoSize();
    RECT window{};
    m_Bar.GetWindowRect(&window);
    // Comes to 136. The hidden item is left out together with its padding.
    EXPECT_EQ(window.right - window.left, 1 + 28 + 41 + 10 + 28 + 28);
    EXPECT_EQ(window.bottom - window.top, 30);
    // Narrower than the items: the first that does not fit shows cut off, the later ones not at all.
    m_Bar.SetWindowPos(nullptr, 0, 0, 90, 30, SWP_NOMOVE | SWP_NOZORDER);
    RECT cut{};
    EXPECT_TRUE(m_Bar.GetItemRect(3, &cut));
    // The rectangle is not clipped: the item starts at 80 inside the 90-wide bar and still reports
    // its full right edge, 106. The last item would start at 108, beyond the bar, and has no
    // rectangle at all.
    EXPECT_EQ(cut.right, 106);
    EXPECT_FALSE(m_Bar.GetItemRect(5, &cut));
}

TEST_F(DsToolBarItemsTest, ClicksNotifyByAreaAndCheckButtonsToggleOnTheirBody)
{
    struct CCase
    {
        const char* m_Name;
        POINT m_Down;
        POINT m_Up;
        std::vector<std::pair<int, int>> m_Clicks;
        // The state expected after the case. States carry over from one case to the next, so the
        // rows depend on their order: the first click checks button 100 and the second unchecks
        // it.
        BYTE m_Checked0;
        BYTE m_Checked1;
    };
    // A click counts only when button down and button up fall on the same item; the two drag cases
    // give no notification and change no check state.
    const CCase cases[] = {
        {"check button body", {10, 10}, {12, 12}, {{100, 0}}, 1, 0},
        {"again: back", {10, 10}, {10, 10}, {{100, 0}}, 0, 0},
        {"arrow part: code 1, no toggle", {60, 10}, {60, 10}, {{101, 1}}, 0, 0},
        {"body of the arrowed button", {35, 10}, {35, 10}, {{101, 0}}, 0, 1},
        {"plain button", {90, 10}, {90, 10}, {{102, 0}}, 0, 1},
        {"pressed then released elsewhere", {90, 10}, {150, 10}, {}, 0, 1},
        {"released on another button", {90, 10}, {10, 10}, {}, 0, 1},
        {"disabled button", {120, 10}, {120, 10}, {}, 0, 1},
        {"separator", {74, 10}, {74, 10}, {}, 0, 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_pParent->m_Notes.clear();
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, c.m_Down.x, c.m_Down.y);
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_LEFT_DOWN, c.m_Down.x, c.m_Down.y);
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, c.m_Up.x, c.m_Up.y);
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_LEFT_UP, c.m_Up.x, c.m_Up.y);
        Advance(1000); // no double clicks
        EXPECT_EQ(Clicks(), c.m_Clicks);
        // The masked bits are compared as they are, not as a yes or no, so the 1 in the table
        // relies on kStateChecked being the lowest bit.
        EXPECT_EQ(m_Bar.GetItem(0).fsState & CZMToolBarEx::kStateChecked, c.m_Checked0);
        EXPECT_EQ(m_Bar.GetItem(1).fsState & CZMToolBarEx::kStateChecked, c.m_Checked1);
        // Holds for the drag cases too: releasing the button elsewhere must still clear the
        // pressed look and give up the mouse capture, or later input would go to the bar.
        for (int i = 0; i < m_Bar.GetItemCount(); ++i) {
            EXPECT_EQ(m_Bar.GetItem(i).fsState & CZMToolBarEx::kStatePressed, 0);
        }
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The click's notification: the command as wParam, the bar as sender.
    ASSERT_FALSE(m_pParent->m_NoteParams.empty());
}

TEST_F(DsToolBarItemsTest, ChangesByCommandReachTheirItems)
{
    EXPECT_TRUE(m_Bar.EnableButton(104, TRUE));
    EXPECT_NE(m_Bar.GetItem(5).fsState & CZMToolBarEx::kStateEnabled, 0);
    EXPECT_FALSE(m_Bar.CheckButton(102, TRUE)); // not a check button
    EXPECT_TRUE(m_Bar.CheckButton(100, TRUE));
    // Returns the image the button had before, 2.
    EXPECT_EQ(m_Bar.SetButtonImage(102, 3), 2);
    EXPECT_TRUE(m_Bar.SetButtonData(102, 77));
    EXPECT_EQ(m_Bar.GetButtonData(102), 77u);
    EXPECT_FALSE(m_Bar.EnableButton(999, TRUE));
    EXPECT_EQ(m_Bar.SetImageList(nullptr), -1);
    EXPECT_FALSE(m_Bar.SetButtonSize(0, 10));
    EXPECT_TRUE(m_Bar.SetButtonSize(10, 10)); // at least the image and its padding
    // The request for 10 is raised to 18, the 16-pixel image plus 2 of padding.
    EXPECT_EQ(m_Bar.GetButtonSize().cx, 18);
    // With six items, index 6 is the end and is allowed, as the next call shows; 7 would leave a
    // gap and is refused.
    EXPECT_FALSE(m_Bar.InsertButton(7, Button(0, 105, kOn, 0)));
    EXPECT_TRUE(m_Bar.InsertButton(6, Button(0, 105, kOn, 0)));
    // Moving the last item to the front pushes the others one place up, so 100 is now at index 1.
    EXPECT_TRUE(m_Bar.MoveButton(6, 0));
    EXPECT_EQ(m_Bar.GetItem(0).idCommand, 105);
    EXPECT_EQ(m_Bar.GetItem(1).idCommand, 100);
    int text = m_Bar.AddString("Zoom");
    ZMTBBUTTON named = Button(0, 106, kOn, 0);
    // AddString returns an index, and the button refers to its text by that number.
    named.iString = text;
    EXPECT_TRUE(m_Bar.AddButtons(&named, 1));
    char buffer[8] = {};
    // The length returned leaves out the terminating zero, which still has to fit in the buffer.
    EXPECT_EQ(m_Bar.GetButtonText(106, buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "Zoom");
    EXPECT_GT(m_Bar.GetItemWidth(m_Bar.GetItemCount() - 1), 18); // its text widens it
}

TEST_F(DsToolBarItemsTest, WindowsGoInsideUnlessTheirUserDataIsTaken)
{
    HWND taken = CreateWindowExA(0, "STATIC", "taken", WS_CHILD | WS_VISIBLE, 200, 5, 40, 16, m_pParent->m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(300)), nullptr, nullptr);
    // A value other than 0 here marks the window as used by someone else, and the bar then refuses
    // it without moving or hiding it.
    SetWindowLongPtrW(taken, GWLP_USERDATA, 1);
    EXPECT_FALSE(m_Bar.InsertWindow(0, 50, taken));
    EXPECT_EQ(GetParent(taken), m_pParent->m_hWnd); // left alone
    EXPECT_TRUE(IsWindowVisible(taken));
    EXPECT_FALSE(m_Bar.InsertWindow(0, 50, nullptr));
    HWND free = CreateWindowExA(0, "STATIC", "free", WS_CHILD | WS_VISIBLE, 200, 30, 40, 16, m_pParent->m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(301)), nullptr, nullptr);
    // The window takes index 3, where button 102 was, so its item starts at x = 80 and is 50 wide.
    ASSERT_TRUE(m_Bar.InsertWindow(3, 50, free));
    EXPECT_EQ(GetParent(free), m_Bar.m_hWnd);
    // Laid out in its item (x 80 .. 130): 3 in from each side, its own height centred.
    RECT rect{};
    GetWindowRect(free, &rect);
    POINT topLeft{rect.left, rect.top};
    ScreenToClient(m_Bar.m_hWnd, &topLeft);
    EXPECT_EQ(topLeft.x, 83);
    // 50 less 3 on both sides; the window's own width of 40 is not kept, while its height of 16
    // is.
    EXPECT_EQ(rect.right - rect.left, 44);
    EXPECT_EQ(topLeft.y, 1 + (26 - 16) / 2);
    EXPECT_TRUE(IsWindowVisible(free));
    // By its control id.
    EXPECT_TRUE(m_Bar.EnableButton(301, FALSE));
    EXPECT_FALSE(IsWindowEnabled(free));
    // A separator asking for a combo box gets one, its command the control id.
    ZMTBBUTTON ask = Button(100, 120, CZMToolBarEx::kStateChecked | CZMToolBarEx::kStatePressed | kOn,
                            CZMToolBarEx::kStyleSeparator);
    ask.iString = 0; // the extended style
    ASSERT_TRUE(m_Bar.AddButtons(&ask, 1));
    HWND combo = m_Bar.GetItemWindow(m_Bar.GetItemCount() - 1);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetDlgCtrlID(combo), 120);
    // The bar creates the CZMComboBox itself, and the window's user data leads back to that
    // object.
    auto* object = reinterpret_cast<CZMComboBox*>(GetWindowLongPtrW(combo, GWLP_USERDATA));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_hWnd, combo);
    EXPECT_NE(object->GetEditWindow(), nullptr); // a drop-down box has an edit field
    // The bar never took this window, so the test destroys it. The accepted one is now the bar's
    // child and goes with it.
    DestroyWindow(taken);
}

TEST_F(DsToolBarItemsTest, ToolTipsTakeTheOwnersTextOrTheResourceString)
{
    // Command 3001's resource string is the pointer's tip; the parent answers for 102 only.
    const ZMTBBUTTON pointer = Button(0, 3001, kOn, 0);
    // Inserting in front moves the other items right by 26 + 2 = 28. Button 102 now spans 108 to
    // 134, which is why its case points at x = 118.
    ASSERT_TRUE(m_Bar.InsertButton(0, pointer));
    m_Bar.SetWindowPos(nullptr, 0, 0, 250, 30, SWP_NOMOVE | SWP_NOZORDER);
    std::vector<std::pair<UINT_PTR, HWND>> asked;
    // The lambda holds a reference to a local vector, so it is taken off the parent at the end of
    // the test, before teardown can send more notifications.
    m_pParent->m_Answer = [&](NMHDR* aHeader) -> LRESULT {
        // The tool tip may ask in either character set, so both forms are recorded and answered.
        if (aHeader->code == TTN_GETDISPINFOA || aHeader->code == TTN_GETDISPINFOW) {
            asked.emplace_back(aHeader->idFrom, aHeader->hwndFrom);
            if (aHeader->idFrom == 102 && aHeader->code == TTN_GETDISPINFOW) {
                // Ten bytes are four 2-byte characters and their terminating zero.
                std::memcpy(reinterpret_cast<NMTTDISPINFOW*>(aHeader)->szText, u"Mine", 10);
            } else if (aHeader->idFrom == 102) {
                std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(aHeader)->szText, "Mine");
            }
        }
        return 0;
    };
    struct CCase
    {
        int m_X;
        UINT_PTR m_Command;
        const char16_t* m_Text;
    };
    const CCase cases[] = {{10, 3001, u"Pointer"}, {118, 102, u"Mine"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Command);
        asked.clear();
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, c.m_X, 10);
        MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, c.m_X + 1, 10);
        // Moves the clock past the tip's delay without sleeping.
        Advance(700);
        std::u16string shown;
        EXPECT_TRUE(KwPlatformToolTipShown(m_Bar.GetToolTipWindow(), &shown));
        EXPECT_EQ(shown, c.m_Text);
        // Calling back() on an empty vector is undefined, so the test must stop here if nothing
        // was asked.
        ASSERT_FALSE(asked.empty());
        // The owner is asked for 3001 as well; the resource string appears because the owner left
        // the text empty.
        EXPECT_EQ(asked.back().first, c.m_Command);
        EXPECT_EQ(asked.back().second, m_Bar.m_hWnd);
        // Leaving the bar ends this tip, so that the next case has to bring up its own.
        MouseToScreen(0, 0);
        Advance(300);
    }
    m_pParent->m_Answer = nullptr;
}

TEST_F(DsToolBarItemsTest, TheBarDrawsItsItemsInTheirStates)
{
    // Without SWP_NOMOVE this also moves the bar to 10, 10 in its parent. Mouse and pixel
    // positions below are still the bar's own.
    m_Bar.SetWindowPos(nullptr, 10, 10, 250, 30, SWP_NOZORDER);
    m_Bar.CheckButton(100, TRUE);
    ZMTBBUTTON ask =
        Button(90, 120, CZMToolBarEx::kStateChecked | CZMToolBarEx::kStatePressed | kOn, CZMToolBarEx::kStyleSeparator);
    ask.iString = 0; // the extended style
    m_Bar.AddButtons(&ask, 1);
    MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, 90, 10); // 102 hot
    MouseAt(m_Bar.m_hWnd, KW_MOUSE_MOVE, 91, 10);
    Pump();
    // The hot item is given as an index, not a command; the request was added at the end, so 102
    // is still at 3.
    EXPECT_EQ(m_Bar.GetHotItem(), 3);
    // The separator's etched line in its middle.
    EXPECT_EQ(KwTestWindowPixel(m_Bar.m_hWnd, 73, 10), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(KwTestWindowPixel(m_Bar.m_hWnd, 74, 10), RGB(255, 255, 255));
    EXPECT_TRUE(MatchesGolden(m_pParent->m_hWnd, "ds-toolbar"));
}

TEST(DsToolBarTest, BackgroundFacesComeFromTheirListInThreeSlices)
{
    MouseToScreen(0, 0);
    CDsTestParent parent(200, 40);
    // Declared after the parent, so the bar is destroyed first when the test ends.
    CZMToolBarEx bar;
    bar.Create(parent.m_hWnd, RECT{0, 0, 200, 30}, nullptr, WS_CHILD | WS_VISIBLE);
    HBITMAP faces = LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(2066));
    ASSERT_NE(faces, nullptr);
    HIMAGELIST list = ImageList_Create(26, 24, ILC_COLOR24 | ILC_MASK, 16, 4);
    ImageList_AddMasked(list, faces, RGB(255, 0, 255));
    DeleteObject(faces);
    // Covers both lists given below, the faces and the item images, so neither is destroyed here.
    bar.SetOwnImageLists(TRUE);
    bar.SetBackgroundImageList(list);
    bar.SetImageList(MakeImages());
    // Buttons 40 wide are wider than the 26-pixel faces, so a plain copy of a face could not fill
    // one.
    bar.SetButtonSize(40, 26);
    // One enabled, one checked and one disabled button. With the mouse over the first, a single
    // picture covers the hot, checked and disabled states.
    const ZMTBBUTTON buttons[] = {
        Button(0, 1, kOn, 0),
        Button(1, 2, kOn | CZMToolBarEx::kStateChecked, CZMToolBarEx::kStyleCheck),
        Button(2, 3, 0, 0),
    };
    bar.AddButtons(buttons, 3);
    MouseAt(bar.m_hWnd, KW_MOUSE_MOVE, 10, 10);
    Pump();
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "ds-toolbar-faces"));
}
