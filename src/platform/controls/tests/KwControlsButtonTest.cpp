// "STATIC" and "BUTTON" driven through their messages, the mouse and the keyboard, with what the parent hears.
#include <gtest/gtest.h>

#include <algorithm>

#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"

using namespace KwControlsTestKit;

TEST(KwControlsStaticTest, AnswersItsMessagesAndNotifiesOnlyWithSsNotify)
{
    CKwParent parent;
    HWND plain = parent.Make(WC_STATICA, u"Name:", SS_RIGHT, RECT{10, 10, 110, 30}, 11);
    HWND notify = parent.Make(WC_STATICA, u"link", SS_NOTIFY, RECT{10, 40, 110, 60}, 12);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(TextOf(plain), u"Name:");
    // The Chinese characters show that text beyond Latin-1 comes back unchanged from a set and a
    // get.
    SetWindowTextW(plain, reinterpret_cast<LPCWSTR>(u"Room 会议"));
    EXPECT_EQ(TextOf(plain), u"Room 会议");
    EXPECT_EQ(SendMessageW(plain, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
    EXPECT_EQ(SendMessageW(plain, WM_NCHITTEST, 0, 0), HTTRANSPARENT) << "a plain static lets the mouse through";
    EXPECT_EQ(SendMessageW(notify, WM_NCHITTEST, 0, 0), HTCLIENT);
    // Both windows get the same click, but the list compared below holds only id 12, so a command
    // from the plain static would fail the test.
    ClickAt(plain, 5, 5);
    ClickAt(notify, 5, 5);
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{12, STN_CLICKED}}));
    EXPECT_EQ(SendMessageW(plain, WM_GETFONT, 0, 0), 0) << "no font until WM_SETFONT";
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageW(plain, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(SendMessageW(plain, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    // STM_SETIMAGE answers with the image it replaces, so 0 means that none was set before.
    EXPECT_EQ(SendMessageW(plain, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageW(plain, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    DeleteObject(bitmap);
}

TEST(KwControlsStaticTest, PaintsWithTheBrushItsParentGivesForWmCtlColorStatic)
{
    CKwParent parent;
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    HWND label = nullptr;
    int asked = 0;
    // The hook goes in before the label is made, so no request for a brush can come too early for
    // it. It captures label by reference: the handle is null until Make returns, and from then on
    // the comparison matches the label's own requests.
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow == parent.Window() && aMessage == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(aLParam) == label) {
            ++asked;
            *aResult = reinterpret_cast<LRESULT>(green);
            return true;
        }
        return false;
    });
    label = parent.Make(WC_STATICA, u"", SS_LEFT, RECT{10, 10, 60, 30}, 11);
    Pump();
    // How often the label paints is not fixed, so one request or more will do.
    EXPECT_GE(asked, 1);
    HDC dc = GetDC(label);
    // The label's text is empty, so the pixel at (2, 2) can only show the background brush.
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 200, 0));
    ReleaseDC(label, dc);
    // The order matters: the hook that hands out the brush goes first, then the window that paints
    // with it, then the brush itself.
    Log().SetReact(nullptr);
    DestroyWindow(label);
    DeleteObject(green);
}

TEST(KwControlsButtonTest, AClickChangesTheCheckByTypeAndNotifiesOnce)
{
    struct CKwCase
    {
        const char* m_Name;
        DWORD m_Style;
        std::vector<UINT> m_Checks; // BM_GETCHECK after each of three clicks
    };
    // The numbers are BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2). The auto
    // three-state box starts at 0 and steps 1, 2, 0. A radio button stays at 1, because a click on
    // a checked one does not clear it. A manual check box leaves its check to the program, so
    // clicks alone keep it at 0.
    const std::vector<CKwCase> cases = {
        {"push button", BS_PUSHBUTTON, {0, 0, 0}},
        {"check box (manual)", BS_CHECKBOX, {0, 0, 0}},
        {"auto check box", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"auto three-state", BS_AUTO3STATE, {1, 2, 0}},
        {"auto radio button", BS_AUTORADIOBUTTON, {1, 1, 1}},
    };
    // The clock is held so that the time between clicks is what the test sets, not what the
    // machine's speed makes it.
    CKwTestClockHeld clock;
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CKwParent parent;
        HWND button = parent.Make(WC_BUTTONA, u"Go", c.m_Style | WS_TABSTOP, RECT{10, 10, 90, 34}, 7);
        Pump();
        // Drops what creation and the first paint have logged, so the commands compared below come
        // from the three clicks alone.
        Log().Clear();
        for (size_t i = 0; i < c.m_Checks.size(); ++i) {
            KwPlatformClockAdvance(1000); // apart: no double click
            ClickAt(button, 10, 10);
            EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.m_Checks[i])) << i;
        }
        // The whole list is compared, so a second notification for one click, or a
        // BN_DOUBLECLICKED, fails even where the check is right.
        EXPECT_EQ(parent.Commands(),
                  (std::vector<std::pair<int, int>>{{7, BN_CLICKED}, {7, BN_CLICKED}, {7, BN_CLICKED}}));
        EXPECT_EQ(GetFocus(), button) << "a press takes the focus";
    }
}

TEST(KwControlsButtonTest, ThePressTakesTheCaptureAndOnlyAReleaseInsideClicks)
{
    CKwParent parent;
    HWND button = parent.Make(WC_BUTTONA, u"OK", BS_PUSHBUTTON, RECT{10, 10, 90, 34}, 1);
    Pump();
    Log().Clear();
    // The button is 80 by 24, so (20, 10) is inside it and (200, 100) is outside on both axes.
    MouseAt(button, KW_MOUSE_LEFT_DOWN, 20, 10);
    EXPECT_EQ(GetCapture(), button);
    // BM_GETSTATE also carries the check and focus bits, and the press gives the button the focus,
    // so the pushed bit is masked out before comparing.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
    MouseAt(button, KW_MOUSE_MOVE, 200, 100); // dragged out: drawn up again, still captured
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    EXPECT_EQ(GetCapture(), button);
    MouseAt(button, KW_MOUSE_MOVE, 20, 10); // and back
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
    // Leaves once more, so that the release below comes with the button already drawn up.
    MouseAt(button, KW_MOUSE_MOVE, 200, 100);
    MouseAt(button, KW_MOUSE_LEFT_UP, 200, 100);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(parent.Commands().empty()) << "released outside";
    // The space bar clicks the focused button; BM_CLICK clicks it too; a disabled button ignores BM_CLICK.
    Key(VK_SPACE);
    SendMessageW(button, BM_CLICK, 0, 0);
    EnableWindow(button, FALSE);
    SendMessageW(button, BM_CLICK, 0, 0);
    // Three tries give two commands: the space bar and the first BM_CLICK count, the one after
    // EnableWindow does not. The drag released outside added none, as the list was empty before
    // them.
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{1, BN_CLICKED}, {1, BN_CLICKED}}));
}

TEST(KwControlsButtonTest, ProgrammaticChecksNeverNotifyAndAutoRadiosKeepOneOfTheirGroup)
{
    CKwParent parent;
    // A radio group runs from one WS_GROUP control to the next in creation order, so A, B and C
    // form one and D starts another. Making the windows in a different order would change the
    // groups.
    HWND a = parent.Make(WC_BUTTONA, u"A", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 10, 90, 30}, 21);
    HWND b = parent.Make(WC_BUTTONA, u"B", BS_AUTORADIOBUTTON, RECT{10, 40, 90, 60}, 22);
    HWND c = parent.Make(WC_BUTTONA, u"C", BS_AUTORADIOBUTTON, RECT{10, 70, 90, 90}, 23);
    HWND other = parent.Make(WC_BUTTONA, u"D", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 100, 90, 120}, 24);
    HWND box = parent.Make(WC_BUTTONA, u"E", BS_AUTO3STATE, RECT{10, 130, 90, 150}, 25);
    Pump();
    Log().Clear();
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK puts the box straight into the third state, where clicks would have to pass
    // through the checked one.
    SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE));
    EXPECT_TRUE(parent.Commands().empty());
    // A was checked by message and C is clicked, so A going to 0 is what shows the group being
    // cleared; B was never checked.
    ClickAt(c, 5, 5);
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), 1) << "another group keeps its check";
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{23, BN_CLICKED}}));
    // The dialog calls read and write the same state.
    CheckRadioButton(parent.Window(), 21, 23, 22);
    // CheckRadioButton checks 22 and clears the rest of 21 to 23, so C loses the check that the
    // click gave it.
    EXPECT_EQ(IsDlgButtonChecked(parent.Window(), 22), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(parent.Window(), 23), static_cast<UINT>(BST_UNCHECKED));
    // The box is still indeterminate from the BM_SETCHECK above, so this call has a state to
    // change.
    CheckDlgButton(parent.Window(), 25, BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent.Window(), 25), static_cast<UINT>(BST_UNCHECKED));
}

TEST(KwControlsButtonTest, ASecondQuickClickOnARadioButtonIsADoubleClick)
{
    CKwTestClockHeld clock;
    CKwParent parent;
    HWND radio = parent.Make(WC_BUTTONA, u"R", BS_AUTORADIOBUTTON, RECT{10, 10, 90, 30}, 3);
    Pump();
    Log().Clear();
    // Nothing moves the held clock between the two clicks and both land on one point, so the
    // second counts as a double click. The test by type advances 1000 before each click to avoid
    // just this.
    ClickAt(radio, 5, 5);
    ClickAt(radio, 5, 5);
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{3, BN_CLICKED}, {3, BN_DOUBLECLICKED}}));
}

TEST(KwControlsButtonTest, DialogCodesFollowTheButtonType)
{
    struct CKwCase
    {
        DWORD m_Style;
        LRESULT m_Code;
    };
    // A dialog reads these codes to know which push button can carry the default border and which
    // controls are radio buttons. A group box takes no input and answers as a static does.
    const std::vector<CKwCase> cases = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
        {BS_OWNERDRAW, DLGC_BUTTON},
    };
    CKwParent parent;
    for (const CKwCase& c : cases) {
        HWND button = parent.Make(WC_BUTTONA, u"x", c.m_Style, RECT{0, 0, 50, 20}, 1);
        EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), c.m_Code) << c.m_Style;
        // Each button goes before the next is made, so id 1 never belongs to two children at once.
        DestroyWindow(button);
    }
}

TEST(KwControlsButtonTest, AnOwnerDrawnButtonAsksItsParentWithTheStateOfEachMoment)
{
    CKwParent parent;
    std::vector<UINT> states;
    // Set before the button is made, so that its first paint is recorded too.
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow == parent.Window() && aMessage == WM_DRAWITEM) {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
            EXPECT_EQ(item->CtlType, static_cast<UINT>(ODT_BUTTON));
            EXPECT_EQ(item->CtlID, 5u);
            // The item's rectangle is in the button's own coordinates: it spans 10 to 70 in the
            // parent, which makes the right edge 60.
            EXPECT_EQ(item->rcItem.right, 60);
            // Only these three bits are kept, since any other bit in itemState would upset the
            // exact comparisons below.
            states.push_back(item->itemState & (ODS_SELECTED | ODS_FOCUS | ODS_DISABLED));
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    HWND button = parent.Make(WC_BUTTONA, u"", BS_OWNERDRAW, RECT{10, 10, 70, 30}, 5);
    Pump();
    // The press also takes the focus, so the drawing while it is held must show ODS_SELECTED and
    // ODS_FOCUS together.
    MouseAt(button, KW_MOUSE_LEFT_DOWN, 5, 5);
    MouseAt(button, KW_MOUSE_LEFT_UP, 5, 5);
    EnableWindow(button, FALSE);
    Pump();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), 0u);
    // Searched for rather than expected at an index, because the number of paints in between is
    // not fixed.
    EXPECT_NE(std::find(states.begin(), states.end(), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS)), states.end());
    // Only the disabled bit is compared, so the last paint may carry the focus bit or not.
    EXPECT_EQ(states.back() & ODS_DISABLED, static_cast<UINT>(ODS_DISABLED));
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{5, BN_CLICKED}}));
}

TEST(KwControlsStaticTest, TheTextSitsWhereItsAlignmentStylesSay)
{
    CKwParent parent;
    HDC dc = CreateCompatibleDC(nullptr);
    // The labels below are never given a font, so these measurements fit only if a static without
    // one draws in DEFAULT_GUI_FONT.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(u"Hi"), 2, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    const int width = 100;
    const int height = 40;
    // Text 12 wide in the 100 wide label would begin at 44 when centred and at 88 when set right.
    // SS_CENTERIMAGE centres the line's height in the same way.
    const struct
    {
        DWORD m_Style;
        int m_X; // where the text begins
        int m_Y;
    } cases[] = {
        {SS_LEFT, 0, 0},
        {SS_CENTER, (width - size.cx) / 2, 0},
        {SS_RIGHT, width - size.cx, 0},
        {SS_LEFT | SS_CENTERIMAGE, 0, (height - tm.tmHeight) / 2},
        {SS_RIGHT | SS_CENTERIMAGE, width - size.cx, (height - tm.tmHeight) / 2},
    };
    int id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Style);
        HWND label = parent.Make(WC_STATICA, u"Hi", c.m_Style, RECT{10, 10, 10 + width, 10 + height}, ++id);
        CKwPrinted picture(label);
        // Only dark pixels count as ink, so the background and the pale edges of smoothed letters
        // stay out of the box.
        auto ink = [](COLORREF aPixel) { return GetRValue(aPixel) < 128; };
        // The box starts inside out, so the first ink pixel sets all four sides. A blank picture
        // leaves right at -1, which the assertion after the loops catches.
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (ink(picture.At(x, y))) {
                    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                               std::max<LONG>(box.bottom, y)};
                }
            }
        }
        ASSERT_GE(box.right, 0) << "drawn";
        EXPECT_GE(box.left, c.m_X);
        // box.right is the last column with ink, not one past it, hence the strict comparison with
        // the end of the text.
        EXPECT_LT(box.right, c.m_X + size.cx);
        EXPECT_GE(box.top, c.m_Y);
        EXPECT_LT(box.bottom, c.m_Y + tm.tmHeight);
        EXPECT_LE(box.left, c.m_X + 3) << "the ink starts at the text's place";
        DestroyWindow(label);
    }
}
