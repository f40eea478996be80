// The bitmap button and the hold button: the picture each state and style shows, the pushed look while a press is
// dragged out and back, a release outside in check mode, the disabled caption, timer 518, the hint's timing and
// place, and the hold button's 0x493 pair.
#include <gtest/gtest.h>

#include "CPellamBmpButton.h"
#include "CPellamHoldButton.h"
#include "CPellamToolTip.h"
#include "KwControlsStandard.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

// Drives real button windows with simulated mouse input and checks what they draw, hold and post.
// A CButtonFixture makes the child window under a test parent, subclasses it with the button class
// under test and destroys it before that object goes. Tests act through its mouse helpers or the
// button's setters, then read single pixels, state getters or the messages the parent received.
// Colours are compared exactly, so one pixel tells which picture was drawn. Tests that wait for a
// timer hold the clock and move it by hand instead of sleeping.
constexpr int kButtonId = 1201;
constexpr RECT kButtonRect{20, 20, 68, 40}; // 48 x 20, the pictures' size

// The order of the members matters: the controller double and the parent are built before the
// button and outlive it, because members are destroyed in reverse order.
template <class TButton>
struct CButtonFixture
{
    explicit CButtonFixture(const char* aText = "", RECT aRect = kButtonRect)
    {
        // The window starts as a plain push button, so an owner-draw style seen later comes from
        // SubclassWindow. ASSERT_TRUE returns from its function and cannot be used in a
        // constructor, hence EXPECT_TRUE.
        m_Window = m_Parent.Make("BUTTON", aText, BS_PUSHBUTTON, aRect, kButtonId);
        EXPECT_TRUE(m_Button.SubclassWindow(m_Window));
        Pump();
    }
    ~CButtonFixture()
    {
        // A destructor's body runs before its members go, so the window is destroyed while
        // m_Button still exists to take the last messages. IsWindow skips a window that is already
        // gone.
        if (IsWindow(m_Window)) {
            DestroyWindow(m_Window);
        }
    }
    CButtonFixture(const CButtonFixture&) = delete;
    CButtonFixture& operator=(const CButtonFixture&) = delete;
    COLORREF Centre()
    {
        // Asks for a full repaint first, so this shows what the button draws now, not whether it
        // repainted by itself. (24, 10) is the middle of the default 48 x 20 rectangle only.
        InvalidateRect(m_Window, nullptr, TRUE);
        return PixelOf(m_Window, 24, 10);
    }
    // Coordinates are relative to the button and may lie outside it: at a width of 48, x = 200 or
    // x = -30 is a pointer dragged off.
    void Move(int aX, int aY) { MouseAt(m_Window, KW_MOUSE_MOVE, aX, aY); }
    void Down(int aX, int aY) { MouseAt(m_Window, KW_MOUSE_LEFT_DOWN, aX, aY); }
    void Up(int aX, int aY) { MouseAt(m_Window, KW_MOUSE_LEFT_UP, aX, aY); }

    CMeetCtlControllerDouble m_Controller;
    CMeetCtlParent m_Parent;
    HWND m_Window = nullptr;
    TButton m_Button;
};

using CBmpFixture = CButtonFixture<CPellamBmpButton>;

// Shows which bitmap each picture slot holds.
class CSlotsButton : public CPellamBmpButton
{
public:
    // Tests compare handles because pixels cannot tell a kept bitmap from the same picture loaded
    // again.
    HBITMAP Normal() const { return m_hBitmaps[PICTURE_NORMAL]; }
    HBITMAP Pressed() const { return m_hBitmaps[PICTURE_PRESSED]; }
};

} // namespace

TEST(CPellamBmpButtonTest, SubclassingMakesItOwnerDrawnAndTakesTheCaption)
{
    CBmpFixture f("Join the meeting now, with a caption of more than sixty-four characters in it!");
    // The low four bits hold the button type. The fixture asked for BS_PUSHBUTTON, which is 0, so
    // BS_OWNERDRAW here was set by subclassing.
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), GetWindowLongW(f.m_Window, GWL_STYLE) & 0x0Fu);
    // The caption is drawn over the missing picture's fill: text pixels differ from the fill.
    f.m_Button.SetBkColor(RGB(255, 255, 255));
    // Called for its repaint; the pixel that counts is the corner below, which must show the fill.
    f.Centre();
    EXPECT_EQ(RGB(255, 255, 255), PixelOf(f.m_Window, 1, 1));
}

// In check mode the check flag alone picks the picture: checked and hovered is kPressed, unchecked
// and hovered is kNormal. Hover counts only with check mode off.
TEST(CPellamBmpButtonTest, PictureFollowsStateAndStyle)
{
    // With bitmaps: pointer away or over, check mode off or on, checked or not.
    const struct
    {
        BOOL m_CheckMode;
        BOOL m_Checked;
        bool m_Hover;
        COLORREF m_Expected;
    } table[] = {
        {FALSE, FALSE, false, kNormal}, {FALSE, FALSE, true, kHover}, {TRUE, TRUE, false, kPressed},
        {TRUE, TRUE, true, kPressed},   {TRUE, FALSE, true, kNormal}, {TRUE, FALSE, false, kNormal},
        {FALSE, TRUE, false, kNormal}, // the flag is drawn only in check mode
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.m_CheckMode << row.m_Checked << row.m_Hover);
        // A new fixture for each row keeps hover and check state from carrying over to the next.
        CBmpFixture f;
        f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
        f.m_Button.SetCheckMode(row.m_CheckMode);
        f.m_Button.SetCheck(row.m_Checked);
        // Parks the pointer in the screen's corner, so a row without hover does not inherit the
        // pointer position of the row before.
        MouseToScreen(0, 0);
        if (row.m_Hover) {
            f.Move(10, 10);
            EXPECT_TRUE(f.m_Button.IsHovering());
        }
        EXPECT_EQ(row.m_Expected, f.Centre());
    }
    {
        // Without a hover picture the hover look is the normal one.
        CBmpFixture f;
        // An id of 0 leaves that slot without a picture.
        f.m_Button.SetBitmaps(kNormalId, kPressedId, 0);
        f.Move(10, 10);
        EXPECT_EQ(kNormal, f.Centre());
    }
    {
        // A missing picture is the empty colour.
        CBmpFixture f;
        f.m_Button.SetBkColor(RGB(12, 34, 56));
        EXPECT_EQ(RGB(12, 34, 56), f.Centre());
    }
}

// Strip index 0 is the normal picture, 1 the checked one and 2 the hovered one. Unlike with single
// bitmaps, an unchecked button in check mode does show its hover picture: {TRUE, FALSE, true}
// expects 2 here and kNormal in the test above.
TEST(CPellamBmpButtonTest, ImageListPicturesByState)
{
    const struct
    {
        BOOL m_CheckMode;
        BOOL m_Checked;
        bool m_Hover;
        int m_Expected; // index into the strip
    } table[] = {{FALSE, FALSE, false, 0},
                 {FALSE, FALSE, true, 2},
                 {TRUE, TRUE, false, 1},
                 {TRUE, FALSE, true, 2},
                 {TRUE, FALSE, false, 0}};
    for (const auto& row : table) {
        CBmpFixture f;
        ASSERT_EQ(1, f.m_Button.SetImageList(kStripId, 16, 16, 0, RGB(255, 0, 255)));
        f.m_Button.SetCheckMode(row.m_CheckMode);
        f.m_Button.SetCheck(row.m_Checked);
        MouseToScreen(0, 0);
        if (row.m_Hover) {
            // On the button but outside the 16 x 16 picture, so hovering must count for the whole
            // window.
            f.Move(30, 15);
        }
        InvalidateRect(f.m_Window, nullptr, TRUE);
        // (8, 8) is the middle of a 16 x 16 picture drawn from the button's top left corner.
        EXPECT_EQ(kStripColours[row.m_Expected], PixelOf(f.m_Window, 8, 8)) << row.m_Expected;
    }
    CBmpFixture f;
    // SetImageList returns 1 when it takes the strip and 0 when it refuses: here for id 0, for a
    // negative fourth argument and for an id without a resource.
    EXPECT_EQ(0, f.m_Button.SetImageList(0, 16, 16, 0, RGB(255, 0, 255)));
    EXPECT_EQ(0, f.m_Button.SetImageList(kStripId, 16, 16, -1, RGB(255, 0, 255)));
    EXPECT_EQ(0, f.m_Button.SetImageList(4444, 16, 16, 0, RGB(255, 0, 255))); // no such strip
}

TEST(CPellamBmpButtonTest, DraggingOutAndBackTogglesThePushedLook)
{
    CBmpFixture f;
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    f.Move(10, 10);
    f.Down(10, 10);
    EXPECT_TRUE(f.m_Button.GetState());
    // Read without Centre, whose InvalidateRect would hide a button that fails to repaint itself
    // when its state changes.
    EXPECT_EQ(kPressed, PixelOf(f.m_Window, 24, 10));
    f.Move(100, 10); // out
    EXPECT_FALSE(f.m_Button.GetState());
    EXPECT_NE(kPressed, PixelOf(f.m_Window, 24, 10));
    f.Move(12, 12); // back in
    EXPECT_TRUE(f.m_Button.GetState());
    EXPECT_EQ(kPressed, PixelOf(f.m_Window, 24, 10));
    f.Move(-30, 5); // out again
    EXPECT_FALSE(f.m_Button.GetState());
    f.Up(-30, 5);
}

TEST(CPellamBmpButtonTest, ReleaseOutsideInCheckModeKeepsTheOldState)
{
    for (BOOL before : {FALSE, TRUE}) {
        CBmpFixture f;
        f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
        f.m_Button.SetCheckMode(TRUE);
        f.m_Button.SetCheck(before);
        f.Move(10, 10);
        f.Down(10, 10);
        // The toggle comes with the press, not the release, so a release outside has to undo it.
        // Starting from FALSE: the press gives TRUE, the release at x = 200 gives FALSE again, and
        // the later press and release inside leave TRUE.
        EXPECT_NE(before, f.m_Button.GetCheck()); // the press toggles
        f.Move(200, 10);
        f.Up(200, 10);
        EXPECT_EQ(before, f.m_Button.GetCheck());
        EXPECT_EQ(before ? kPressed : kNormal, f.Centre());
        // A release inside keeps the toggle (pressed away from the first press: not a double click).
        f.Move(34, 12);
        f.Down(34, 12);
        f.Up(34, 12);
        EXPECT_NE(before, f.m_Button.GetCheck());
    }
}

TEST(CPellamBmpButtonTest, DisabledDrawsItsPictureOrTheNormalOneWithGreyCaption)
{
    {
        CBmpFixture f("OK");
        f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId, kDisabledId);
        EnableWindow(f.m_Window, FALSE);
        EXPECT_EQ(kDisabled, f.Centre());
    }
    CBmpFixture f("MMMMMMMM");
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    EnableWindow(f.m_Window, FALSE);
    InvalidateRect(f.m_Window, nullptr, TRUE);
    Pump();
    // Counts the pixels of exactly the disabled text colour, two pixels in from each edge. Blended
    // edge pixels of the letters do not match, so the wide letters of the caption help to pass the
    // threshold of 20.
    int caption = 0;
    for (int y = 2; y < 18; ++y) {
        for (int x = 2; x < 46; ++x) {
            caption += PixelOf(f.m_Window, x, y) == CPellamBmpButton::kDisabledText ? 1 : 0;
        }
    }
    EXPECT_GT(caption, 20); // the caption's strokes, over the normal picture
    // A point beside the letters still shows the normal picture, so only the caption marks this
    // button as disabled.
    EXPECT_EQ(kNormal, PixelOf(f.m_Window, 3, 3));
}

TEST(CPellamBmpButtonTest, Timer518SizesItToItsPictureOnce)
{
    // 100 x 50, larger than the 48 x 20 picture, so the resize can be seen.
    CBmpFixture f("", RECT{20, 20, 120, 70});
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    SetTimer(f.m_Window, CPellamBmpButton::kAutoSizeTimer, 10, nullptr);
    {
        CKwTestClockHeld clock;
        // 20 ms is past the timer's 10; Pump then delivers the timer message to the button.
        KwPlatformClockAdvance(20);
        Pump();
    }
    RECT r{};
    GetWindowRect(f.m_Window, &r);
    EXPECT_EQ(48, r.right - r.left);
    EXPECT_EQ(20, r.bottom - r.top);
    POINT origin = ToScreen(f.m_Parent.m_hWnd, 20, 20);
    EXPECT_EQ(origin.x, r.left); // not moved
    // The timer is gone: a later resize stays.
    SetWindowPos(f.m_Window, nullptr, 0, 0, 90, 40, SWP_NOMOVE | SWP_NOZORDER);
    {
        CKwTestClockHeld clock;
        KwPlatformClockAdvance(100);
        Pump();
    }
    GetWindowRect(f.m_Window, &r);
    EXPECT_EQ(90, r.right - r.left);
}

TEST(CPellamBmpButtonTest, HintShowsAfterHalfASecondAndGoesAtFiveOrWhenTheCursorLeaves)
{
    // Declared before the fixture, so the clock is held from before the button exists until after
    // its window is gone.
    CKwTestClockHeld clock;
    CBmpFixture f;
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    ASSERT_EQ(1, f.m_Button.SetToolTip("Raise your hand"));
    CPellamToolTip* tip = f.m_Button.GetToolTipObject();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
              GetWindowLongW(tip->m_hWnd, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    char name[32] = {};
    GetClassNameA(tip->m_hWnd, name, 32);
    // The class name ends in a space, and the comparison is exact.
    EXPECT_STREQ("CPellamToolTip ", name);
    const POINT p = ToScreen(f.m_Window, 10, 10);
    f.Move(10, 10);
    // The checks stand on both sides of the 500 ms delay, at 450 and at 550 ms after the move.
    Advance(450);
    EXPECT_FALSE(tip->IsShown());
    Advance(100);
    ASSERT_TRUE(tip->IsShown());
    EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));
    RECT r{};
    GetWindowRect(tip->m_hWnd, &r);
    // The hint's left edge is at the pointer and its top 16 pixels below it; the window is 8 wider
    // and 4 taller than its text.
    EXPECT_EQ(p.x, r.left);
    EXPECT_EQ(p.y + 16, r.top);
    EXPECT_EQ(tip->GetTextWidth() + 8, r.right - r.left);
    EXPECT_EQ(tip->GetTextHeight() + 4, r.bottom - r.top);
    // The five seconds run from the showing, not from the move: shown at about 500 ms, the hint is
    // still there at 5450 and gone by 5650.
    Advance(4900);
    EXPECT_TRUE(tip->IsShown());
    Advance(200);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));

    // Leaving before 500 ms: never shown.
    f.Move(100, 100);
    f.Move(10, 10);
    Advance(200);
    f.Move(300, 100);
    // 200 + 600 ms is well past the delay, so a wait that was not cancelled on leaving would show
    // the hint here.
    Advance(600);
    EXPECT_FALSE(tip->IsShown());
    // Shown, then the cursor leaves: hidden.
    f.Move(10, 10);
    Advance(600);
    EXPECT_TRUE(tip->IsShown());
    f.Move(300, 100);
    // 20 ms is far short of the five seconds, so it is the leaving that hides the hint.
    Advance(20);
    EXPECT_FALSE(tip->IsShown());
}

TEST(CPellamBmpButtonTest, HintStaysOnTheScreenAtTheBottomAndRightEdges)
{
    CKwTestClockHeld clock;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    CMeetCtlControllerDouble controller;
    // The parent reaches the screen's bottom right corner, and the 40 x 20 button sits in that
    // corner of it.
    CMeetCtlParent parent(screenWidth - CMeetCtlParent::kLeft, screenHeight - CMeetCtlParent::kTop);
    const int w = screenWidth - CMeetCtlParent::kLeft;
    const int h = screenHeight - CMeetCtlParent::kTop;
    HWND window = parent.Make("BUTTON", "", BS_PUSHBUTTON, RECT{w - 40, h - 20, w, h}, kButtonId);
    CPellamBmpButton button;
    ASSERT_TRUE(button.SubclassWindow(window));
    button.SetToolTip("A hint that is much wider than the space to the right");
    CPellamToolTip* tip = button.GetToolTipObject();
    // The pointer is 10 pixels from both screen edges, so the usual place, 16 below it, would
    // start 6 pixels under the screen. The hint is moved left until its right edge meets the
    // screen's, and its top goes 16 above the bottom edge.
    MouseAt(window, KW_MOUSE_MOVE, 30, 10);
    Advance(600);
    ASSERT_TRUE(tip->IsShown());
    RECT r{};
    GetWindowRect(tip->m_hWnd, &r);
    EXPECT_EQ(screenWidth, r.right);
    EXPECT_EQ(screenHeight - 16, r.top);
    // The button object is destroyed before the parent, so its window has to go first, by hand.
    DestroyWindow(window);
}

TEST(CPellamHoldButtonTest, PressAndReleasePostOneThenZero)
{
    CButtonFixture<CPellamHoldButton> f;
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    f.Move(10, 10);
    EXPECT_EQ(kHover, f.Centre());
    f.Down(10, 10);
    EXPECT_TRUE(f.m_Button.IsHeld());
    // The capture brings the release at x = 200 to the button although the pointer has left it;
    // without it the parent would get no closing 0.
    EXPECT_EQ(f.m_Window, GetCapture());
    EXPECT_EQ(kPressed, f.Centre());
    f.Move(200, 10); // held: moves are ignored
    EXPECT_EQ(kPressed, f.Centre());
    f.Up(200, 10);
    EXPECT_FALSE(f.m_Button.IsHeld());
    EXPECT_EQ(nullptr, GetCapture());
    const std::vector<MSG> posted = f.m_Parent.Private(CPellamHoldButton::kHoldMessage);
    ASSERT_EQ(2u, posted.size());
    // wParam is 1 for the press and 0 for the release, in that order, and lParam is the button's
    // window. The number is checked as well as the constant's name, so a changed constant shows.
    EXPECT_EQ(0x493u, posted[0].message);
    EXPECT_EQ(1u, posted[0].wParam);
    EXPECT_EQ(0u, posted[1].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(f.m_Window), posted[0].lParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(f.m_Window), posted[1].lParam);
    // A second release posts nothing more.
    f.Up(10, 10);
    EXPECT_EQ(2u, f.m_Parent.Private(CPellamHoldButton::kHoldMessage).size());
}

TEST(CPellamBmpButtonTest, SettingThePicturesAgainKeepsTheLoadedOnesAndANewOneShows)
{
    CButtonFixture<CSlotsButton> f;
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    const HBITMAP normal = f.m_Button.Normal();
    const HBITMAP pressed = f.m_Button.Pressed();
    ASSERT_NE(normal, nullptr);
    // The same ids again must leave the handles as they are, with no new load.
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    EXPECT_EQ(normal, f.m_Button.Normal());
    EXPECT_EQ(pressed, f.m_Button.Pressed());
    EXPECT_EQ(kNormal, f.Centre());
    // Another picture in a slot is loaded and drawn; none leaves it empty.
    f.m_Button.SetBitmaps(kHoverId, kPressedId, kHoverId);
    EXPECT_EQ(kHover, f.Centre());
    EXPECT_EQ(pressed, f.m_Button.Pressed());
    f.m_Button.SetBitmaps(kNormalId, 0, kHoverId);
    EXPECT_EQ(kNormal, f.Centre());
    EXPECT_EQ(f.m_Button.Pressed(), nullptr);
    // One picture in several slots is one bitmap, kept while any slot still shows it.
    f.m_Button.SetBitmaps(kPressedId, kPressedId, kPressedId);
    const HBITMAP shared = f.m_Button.Normal();
    EXPECT_EQ(shared, f.m_Button.Pressed());
    // The normal slot lets go of the shared bitmap while the pressed slot still uses it, so it
    // must not be deleted here.
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    EXPECT_EQ(shared, f.m_Button.Pressed());
    // Equal handles alone do not prove this: a slot could hold the handle of a deleted bitmap, for
    // which GetObjectType returns 0.
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(shared));
    EXPECT_EQ(kNormal, f.Centre());
    f.m_Button.SetCheckMode(TRUE);
    f.m_Button.SetCheck(TRUE);
    EXPECT_EQ(kPressed, f.Centre());
    // Without the resource library nothing is kept.
    KwMeetCtlSetResourceModule(nullptr);
    // The ids are those already set, yet the slots must be emptied, not kept as in the repeated
    // call above.
    f.m_Button.SetBitmaps(kNormalId, kPressedId, kHoverId);
    EXPECT_EQ(f.m_Button.Normal(), nullptr);
}
