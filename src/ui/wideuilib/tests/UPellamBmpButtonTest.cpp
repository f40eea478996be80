// The bitmap button: which bitmap each style shows for each state, its height rule, its window shape, the toggle
// style, one click for Enter in a dialog, the tool tip after the hover time, the frames its drawing steps paint for
// each state, and a golden picture of its states.
#include <gtest/gtest.h>

#include "KwGdiRegions.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "KwUserDialogs.h"
#include "UListTestKit.h"
#include "UPellamBmpButton.h"
#include "UToolTip.h"

// Inside the kit's namespace: the other controls' tests share the unity batch with their own kit.
namespace UListTestKit {

namespace {

// Binds the button class to real BUTTON windows and gives it bitmaps of different colours, so that
// one pixel tells which bitmap was shown. The fixture makes the parent, the child window and the
// bound button. Some tests then call DrawItem on an off-screen target with chosen item states,
// others send mouse, key or hover input and read the window's own pixels. Setup goes in a fixed
// order: style, bitmaps, then alert, pushed state or hover. Tests that bind a window hold the
// clock first, so that hover and tool tip times pass under the test's control.
constexpr int kButtonId = 101;
constexpr COLORREF kNormal = RGB(200, 0, 0);
constexpr COLORREF kPushed = RGB(0, 160, 0);
constexpr COLORREF kFocus = RGB(0, 0, 200);
constexpr COLORREF kOver = RGB(230, 200, 0);
constexpr COLORREF kDisable = RGB(128, 128, 128);
constexpr COLORREF kAlert = RGB(0, 200, 200);
constexpr COLORREF kNothing = RGB(1, 2, 3); // what the target held before the button drew

// Owns one button for the length of a test. The window is made and bound in the constructor and
// destroyed in the destructor, while the button object bound to it still exists.
struct CUButtonFixture
{
    explicit CUButtonFixture(int aHeight = 23, DWORD aStyle = BS_PUSHBUTTON)
    {
        // The child is 50 pixels wide and aHeight high; binding may change that height, so the
        // default 23 becomes 25, the height of the test bitmaps.
        m_Window = m_Parent.Make(u"BUTTON", u"", aStyle | WS_TABSTOP, RECT{10, 10, 60, 10 + aHeight}, kButtonId);
        // EXPECT and not ASSERT: the fatal form returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(m_Button.SubclassWindow(m_Window));
    }
    ~CUButtonFixture() { DestroyWindow(m_Window); }
    // A copy would hold the same window handle and destroy it a second time.
    CUButtonFixture(const CUButtonFixture&) = delete;
    CUButtonFixture& operator=(const CUButtonFixture&) = delete;
    // Every state bitmap, each a colour of its own (the pushed one only with aPushed).
    void SetAll(bool aPushed = true)
    {
        m_Button.SetBmpNormal(SolidBitmap(50, 25, kNormal));
        // Leaving the pushed bitmap out lets a case check what is shown in its place.
        if (aPushed) {
            m_Button.SetBmpPushed(SolidBitmap(50, 25, kPushed));
        }
        m_Button.SetBmpFocus(SolidBitmap(50, 25, kFocus));
        m_Button.SetBmpOver(SolidBitmap(50, 25, kOver));
        m_Button.SetBmpDisable(SolidBitmap(50, 25, kDisable));
        m_Button.SetBmpAlert(SolidBitmap(50, 25, kAlert));
    }
    // What DrawItem paints at the middle of a 50 x 25 target for these item states.
    COLORREF Drawn(UINT aState)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        // The target starts in a colour that no bitmap has, so a style that paints nothing differs
        // from one that paints the wrong bitmap.
        HBITMAP target = SolidBitmap(50, 25, kNothing);
        HGDIOBJ old = SelectObject(dc, target);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = kButtonId;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = aState;
        item.hwndItem = m_Window;
        item.hDC = dc;
        item.rcItem = RECT{0, 0, 50, 25};
        // Called directly, not through a WM_DRAWITEM from the parent, so the item state is exactly
        // aState whatever the real window's focus or enabled state is.
        m_Button.DrawItem(&item);
        COLORREF c = GetPixel(dc, 25, 12);
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first; the pixel has been read by then.
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        return c;
    }

    // The parent comes first because the constructor makes the child window in it; members are
    // destroyed in reverse, so it also goes last.
    CUTestParent m_Parent;
    HWND m_Window = nullptr;
    CUPellamBmpButton m_Button;
};

// One row of the state table: m_ItemState goes to DrawItem, while hover, alert and pushed state
// are set on the button beforehand. m_Expected is the colour at the middle of the target.
struct CUStateCase
{
    const char* m_Name;
    int m_Style;
    UINT m_ItemState;
    bool m_Hover;
    bool m_Alert;
    int m_PushedState;
    bool m_WithPushed;
    COLORREF m_Expected;
};

} // namespace

TEST(UPellamBmpButtonTest, EachStyleShowsTheBitmapOfItsState)
{
    CKwTestClockHeld clock;
    // Rows with two states at once fix the precedence. In style 4 pressed beats hover, and hover
    // beats alert: alert plus hover gives kOver. In style 12 the pushed state beats both, so
    // pushed state 1 with alert and hover still gives kPushed. Without a pushed bitmap, style 4
    // falls back to the normal one for pressed and also for checked, although the hot bitmap is
    // set.
    const CUStateCase cases[] = {
        {"4 normal", 4, 0, false, false, 0, true, kNormal},
        {"4 pressed", 4, ODS_SELECTED, false, false, 0, true, kPushed},
        {"4 pressed without a pushed bitmap", 4, ODS_SELECTED, false, false, 0, false, kNormal},
        {"4 disabled", 4, ODS_DISABLED, false, false, 0, true, kDisable},
        {"4 focused shows the hot bitmap", 4, ODS_FOCUS, false, false, 0, true, kOver},
        {"4 checked shows the hot bitmap", 4, ODS_CHECKED, false, false, 0, true, kOver},
        {"4 checked without a pushed bitmap", 4, ODS_CHECKED, false, false, 0, false, kNormal},
        {"4 alert", 4, 0, false, true, 0, true, kAlert},
        {"4 alert hovered", 4, 0, true, true, 0, true, kOver},
        {"4 hovered while pressed", 4, ODS_SELECTED, true, false, 0, true, kPushed},
        {"12 normal", 12, 0, false, false, 0, true, kNormal},
        {"12 pressed", 12, ODS_SELECTED, false, false, 0, true, kPushed},
        {"12 focused", 12, ODS_FOCUS, false, false, 0, true, kFocus},
        {"12 hovered", 12, 0, true, false, 0, true, kFocus},
        {"12 alert", 12, 0, false, true, 0, true, kAlert},
        {"12 pushed state", 12, 0, true, true, 1, true, kPushed},
        {"3 paints nothing", 3, ODS_SELECTED, false, false, 0, true, kNothing},
        {"11 paints nothing", 11, 0, false, false, 0, true, kNothing},
    };
    for (const CUStateCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // A new window and button for each row, so no hover, alert or pushed state carries over
        // from the row before.
        CUButtonFixture f;
        f.m_Button.SetStyle(c.m_Style);
        f.SetAll(c.m_WithPushed);
        f.m_Button.SetAlert(c.m_Alert ? 1 : 0);
        f.m_Button.SetPushedState(c.m_PushedState);
        if (c.m_Hover) {
            // The hover message is sent straight to the window, so no hover time has to pass.
            SendMessageW(f.m_Window, WM_MOUSEHOVER, 0, 0);
        }
        EXPECT_EQ(f.Drawn(c.m_ItemState), c.m_Expected);
    }
}

// Binding snaps the height to one of two values and keeps the width. The cases put the limit
// between 20 and 21: 20 becomes 19 and 21 becomes 25, and 14 grows to 19 just as 23 grows to 25.
TEST(UPellamBmpButtonTest, BindingSetsTheDialogButtonHeightAndOwnerDraw)
{
    CKwTestClockHeld clock;
    const struct
    {
        int m_Height;
        int m_Expected;
    } cases[] = {{23, 25}, {20, 19}, {21, 25}, {14, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Height);
        CUButtonFixture f(c.m_Height, BS_DEFPUSHBUTTON | BS_NOTIFY);
        RECT r{};
        GetWindowRect(f.m_Window, &r);
        EXPECT_EQ(r.bottom - r.top, c.m_Expected);
        EXPECT_EQ(r.right - r.left, 50);
        EXPECT_EQ(f.m_Button.GetDlgBtnHeight(), c.m_Expected);
        DWORD style = static_cast<DWORD>(GetWindowLongW(f.m_Window, GWL_STYLE));
        // The button types are values of one field and not separate flags, so the whole masked
        // field is compared: BS_DEFPUSHBUTTON has to be replaced by BS_OWNERDRAW, not joined with
        // it.
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
        EXPECT_EQ(style & BS_NOTIFY, 0u);
    }
}

// Magenta corners are cut out of the window. With a corner of 4 the point (1, 1) is outside and
// (10, 1) inside; with a corner of 12 the point (10, 1) falls outside too and (13, 1) is inside.
TEST(UPellamBmpButtonTest, TheWindowTakesTheShapeOfTheLastBitmapSet)
{
    CKwTestClockHeld clock;
    CUButtonFixture f(25);
    f.m_Button.SetStyle(4);
    f.m_Button.SetBmpNormal(SolidBitmap(50, 25, kNormal, 4));
    HRGN region = KwPlatformWindowRegion(f.m_Window);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_TRUE(PtInRegion(region, 10, 1));

    // The hot bitmap's magenta corner is bigger: its shape wins.
    f.m_Button.SetBmpOver(SolidBitmap(50, 25, kOver, 12));
    // Fetched again, because setting a bitmap can give the window another region.
    region = KwPlatformWindowRegion(f.m_Window);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 10, 1));
    EXPECT_TRUE(PtInRegion(region, 13, 1));

    // Style 10 is shaped by the normal bitmap only.
    CUButtonFixture g(25);
    g.m_Button.SetStyle(10);
    g.m_Button.SetBmpNormal(SolidBitmap(50, 25, kNormal, 4));
    g.m_Button.SetBmpOver(SolidBitmap(50, 25, kOver, 12));
    region = KwPlatformWindowRegion(g.m_Window);
    ASSERT_NE(region, nullptr);
    // Had the hot bitmap's corner of 12 been used, this point would be outside.
    EXPECT_TRUE(PtInRegion(region, 10, 1));
}

// The pushed state changes from 0 to 1 and back with two clicks, then to 1 again through the
// setter, and the picture has to follow each time.
TEST(UPellamBmpButtonTest, AToggleButtonFlipsWithEachClickAndWithItsOwner)
{
    CKwTestClockHeld clock;
    CUButtonFixture f(25);
    f.m_Button.SetStyle(12);
    f.m_Button.SetBmpNormal(SolidBitmap(50, 25, kNormal));
    f.m_Button.SetBmpPushed(SolidBitmap(50, 25, kPushed));
    f.m_Button.SetBmpFocus(SolidBitmap(50, 25, kFocus));
    Pump();
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kNormal);

    ClickAt(f.m_Window, 25, 12);
    EXPECT_EQ(f.m_Button.GetPushedState(), 1);
    MouseAt(f.m_Parent, KW_MOUSE_MOVE, 250, 150); // away: no hover
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kPushed);
    ASSERT_EQ(f.m_Parent.m_Commands.size(), 1u);
    EXPECT_EQ(f.m_Parent.m_Commands[0], (CUTestParent::CUCommand{kButtonId, BN_CLICKED}));

    Advance(static_cast<int>(GetDoubleClickTime()) + 10); // a click of its own, not a double click
    ClickAt(f.m_Window, 25, 12);
    MouseAt(f.m_Parent, KW_MOUSE_MOVE, 250, 150);
    EXPECT_EQ(f.m_Button.GetPushedState(), 0);
    // Style 12 shows the focus bitmap both when hovered and when focused. Moving the mouse away
    // ends only the hover, so the focus has to leave as well before the normal bitmap can appear.
    SetFocus(f.m_Parent);
    Pump();
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kNormal);

    f.m_Button.SetPushedState(1);
    Pump();
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kPushed);
}

// The parent gets a default button with IDOK as a rival, so the command's id shows which of the
// two Enter has clicked.
TEST(UPellamBmpButtonTest, EnterClicksTheFocusedButtonOnceAndNotTheDefaultButton)
{
    CKwTestClockHeld clock;
    CUButtonFixture f(25);
    f.m_Button.SetStyle(4);
    f.SetAll();
    f.m_Parent.Make(u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, RECT{100, 10, 160, 35}, IDOK);
    SetFocus(f.m_Window);
    Pump();
    // Focusing and pumping may already have sent commands; clearing them leaves only what the key
    // causes.
    f.m_Parent.m_Commands.clear();

    Key(VK_RETURN, f.m_Parent);
    // Exactly one entry: a click raised by both the button and the dialog's key handling would
    // show up as two.
    ASSERT_EQ(f.m_Parent.m_Commands.size(), 1u);
    EXPECT_EQ(f.m_Parent.m_Commands[0], (CUTestParent::CUCommand{kButtonId, BN_CLICKED}));
}

// Two waits follow each other. The hover comes 50 ms after the mouse stops, and the tip half a
// second after that, at about 550 ms. The steps end at 40, 60, 360 and 660 ms, on either side of
// both limits.
TEST(UPellamBmpButtonTest, TheToolTipShowsAfterTheHoverAndHidesOnLeaving)
{
    CKwTestClockHeld clock;
    CUButtonFixture f(25);
    f.m_Button.SetStyle(4);
    f.SetAll();
    ASSERT_TRUE(f.m_Button.SetToolTip(reinterpret_cast<LPCWSTR>(u"Record")));
    CUToolTip* tip = f.m_Button.GetToolTipObject();
    ASSERT_NE(tip, nullptr);

    MouseAt(f.m_Window, KW_MOUSE_MOVE, 20, 10);
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 21, 10);
    Advance(40);
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kNormal); // not hovered yet
    Advance(20);
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kOver); // the 50-ms hover came
    EXPECT_FALSE(tip->IsShow());
    Advance(300);
    EXPECT_FALSE(tip->IsShow()); // the tool tip waits half a second after Show
    Advance(300);
    EXPECT_TRUE(tip->IsShow());
    EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));

    MouseAt(f.m_Parent, KW_MOUSE_MOVE, 250, 150);
    // The clock is not advanced after the move, so the tip has to hide on leaving itself and not
    // after a further wait.
    EXPECT_FALSE(tip->IsShow());
    EXPECT_EQ(PixelAt(f.m_Window, 25, 12), kNormal);
}

namespace {

// The drawing steps a derived button may use.
class CUDrawingButton : public CUPellamBmpButton
{
public:
    using CUPellamBmpButton::DrawButton_Arrow;
    using CUPellamBmpButton::DrawButton_DlgBtn;
    using CUPellamBmpButton::DrawButton_DropDown;
};

} // namespace

TEST(UPellamBmpButtonTest, TheDrawingStepsPaintTheFrameOfEachState)
{
    // A 40 x 20 target: the right and bottom lines in the border colour, the frame one pixel in in the in-line
    // colour, a dotted focus rectangle three pixels in, and the drop-down's white and grey separator 12 pixels from
    // the right (one further right and down when pushed).
    constexpr COLORREF kBorder = RGB(87, 87, 87);
    constexpr COLORREF kInLine = RGB(170, 170, 170);
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    constexpr COLORREF kGrey = RGB(204, 204, 204);
    enum CUForm
    {
        kDlg,
        kArrow,
        kDropDown
    };
    // One row holds the arguments of a drawing step and the parts expected from it. Pushed wins
    // over hot and focus: the first row sets all three and gets only the in-line frame. Hot wins
    // over focus: with both set and focus style 3 there is no dotted rectangle. m_FocusStyle is
    // passed on only by the dialog form.
    struct CUCase
    {
        const char* m_Name;
        CUForm m_Form;
        int m_Pushed, m_Hot, m_Focus, m_FocusStyle;
        bool m_Lines, m_InLine, m_FocusRect;
        int m_Separator; // x of the white line, 0 for none
    } cases[] = {
        {"dialog pushed", kDlg, 1, 1, 1, 3, false, true, false, 0},
        {"dialog hot", kDlg, 0, 1, 1, 3, true, false, false, 0},
        {"dialog focus, style 3", kDlg, 0, 0, 1, 3, false, false, true, 0},
        {"dialog focus, other style", kDlg, 0, 0, 1, 0, false, false, false, 0},
        {"dialog plain", kDlg, 0, 0, 0, 0, true, false, false, 0},
        {"arrow pushed", kArrow, 1, 0, 0, 0, false, true, false, 0},
        {"arrow hot", kArrow, 0, 1, 0, 0, false, false, false, 0},
        {"arrow focus", kArrow, 0, 0, 1, 0, false, false, false, 0},
        {"arrow plain", kArrow, 0, 0, 0, 0, true, false, false, 0},
        {"drop-down plain", kDropDown, 0, 0, 0, 0, true, false, false, 28},
        {"drop-down pushed", kDropDown, 1, 0, 0, 0, false, true, false, 29},
    };
    // No window is bound to this button, so each step has to work from its arguments without one.
    CUDrawingButton button;
    for (const CUCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP target = SolidBitmap(40, 20, kNothing);
        HGDIOBJ old = SelectObject(dc, target);
        RECT r{0, 0, 40, 20};
        if (c.m_Form == kDlg) {
            button.DrawButton_DlgBtn(dc, r, c.m_Pushed, c.m_Hot, c.m_Focus, c.m_FocusStyle, 0);
        } else if (c.m_Form == kArrow) {
            button.DrawButton_Arrow(dc, r, c.m_Pushed, c.m_Hot, c.m_Focus, 0);
        } else {
            button.DrawButton_DropDown(dc, r, c.m_Pushed, c.m_Hot, c.m_Focus, 0);
        }
        EXPECT_EQ(GetPixel(dc, 20, 19) == kBorder, c.m_Lines); // bottom line
        EXPECT_EQ(GetPixel(dc, 39, 10) == kBorder, c.m_Lines); // right line
        EXPECT_EQ(GetPixel(dc, 0, 19), kNothing); // the bottom line starts one pixel in
        EXPECT_EQ(GetPixel(dc, 39, 19), kNothing); // and ends where the right one starts, one above
        EXPECT_EQ(GetPixel(dc, 39, 1), kNothing); // which ends two below the top
        EXPECT_EQ(GetPixel(dc, 1, 10) == kInLine && GetPixel(dc, 20, 18) == kInLine, c.m_InLine);
        EXPECT_EQ(GetPixel(dc, 0, 10), kNothing);
        // A dotted line leaves gaps, so two neighbouring pixels are read and either one may be the
        // painted one.
        bool dotted = GetPixel(dc, 3, 10) != kNothing || GetPixel(dc, 3, 11) != kNothing;
        EXPECT_EQ(dotted, c.m_FocusRect);
        // Not pushed, the white line is at x 28 (40 - 12) and starts at y 2; pushed, it is at x 29
        // and starts at y 3. The grey line lies directly to its left, and the pixel above the
        // white line and the one to its right stay untouched.
        if (c.m_Separator != 0) {
            int top = c.m_Pushed ? 3 : 2;
            EXPECT_EQ(GetPixel(dc, c.m_Separator, top), kWhite);
            EXPECT_EQ(GetPixel(dc, c.m_Separator, top - 1), kNothing);
            EXPECT_EQ(GetPixel(dc, c.m_Separator - 1, 10), kGrey);
            EXPECT_EQ(GetPixel(dc, c.m_Separator + 1, 10), kNothing);
        } else {
            EXPECT_EQ(GetPixel(dc, 28, 10), kNothing);
        }
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
    }
}

// Five buttons, each 40 wide with a gap of 10, show from left to right normal, pushed, hovered,
// alert and disabled. The second has style 12 because its pushed look comes from the pushed state
// and not from a held mouse button.
TEST(UPellamBmpButtonTest, ButtonsInTheirStatesMatchTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUTestParent parent(260, 50);
    struct CUShown
    {
        CUPellamBmpButton m_Button;
        HWND m_Window = nullptr;
    };
    CUShown shown[5];
    for (int i = 0; i < 5; ++i) {
        shown[i].m_Window = parent.Make(u"BUTTON", u"", BS_PUSHBUTTON, RECT{10 + i * 50, 10, 50 + i * 50, 35}, 200 + i);
        ASSERT_TRUE(shown[i].m_Button.SubclassWindow(shown[i].m_Window));
        CUPellamBmpButton& b = shown[i].m_Button;
        b.SetStyle(i == 1 ? 12 : 4);
        b.SetBmpNormal(SolidBitmap(40, 25, kNormal, 5));
        b.SetBmpPushed(SolidBitmap(40, 25, kPushed, 5));
        b.SetBmpOver(SolidBitmap(40, 25, kOver, 5));
        b.SetBmpAlert(SolidBitmap(40, 25, kAlert, 5));
        b.SetBmpDisable(SolidBitmap(40, 25, kDisable, 5));
    }
    shown[1].m_Button.SetPushedState(1);
    SendMessageW(shown[2].m_Window, WM_MOUSEHOVER, 0, 0);
    shown[3].m_Button.SetAlert(1);
    EnableWindow(shown[4].m_Window, FALSE);
    Pump();
    // The window DC has its origin at the window's top left corner, so a frame, if there is one,
    // would be part of the compared picture.
    HDC dc = GetWindowDC(parent);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/bmpbutton.png", dc));
    ReleaseDC(parent, dc);
    // The windows go before the array of button objects they are bound to leaves scope; the
    // parent, declared earlier, would otherwise outlive those objects with its children still
    // bound.
    for (CUShown& s : shown) {
        DestroyWindow(s.m_Window);
    }
}

} // namespace UListTestKit
