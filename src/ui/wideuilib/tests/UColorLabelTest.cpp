// CUColorLabel bound to static controls: it takes their text, paints it in its own colours, aligns it by the
// static styles and keeps a font of its own; a golden picture of its looks.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwTestClockHeld.h"
#include "UColorLabel.h"
#include "WideUiTestKit.h"

using namespace WideUiTestKit;

namespace {

constexpr COLORREF kInk = RGB(0, 0, 170);
constexpr COLORREF kPaper = RGB(255, 250, 205);

// The pixels of the client area that differ from the background colour: how many, and their box.
struct CUInk
{
    int m_Count = 0;
    int m_Left = 1 << 20;
    int m_Right = -1;
    int m_Top = 1 << 20;
    int m_Bottom = -1;
};

CUInk InkOf(HWND aWindow, COLORREF aBack)
{
    CUInk ink;
    RECT r;
    GetClientRect(aWindow, &r);
    HDC dc = GetDC(aWindow);
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            if (GetPixel(dc, x, y) != aBack) {
                ++ink.m_Count;
                ink.m_Left = std::min(ink.m_Left, x);
                ink.m_Right = std::max(ink.m_Right, x);
                ink.m_Top = std::min(ink.m_Top, y);
                ink.m_Bottom = std::max(ink.m_Bottom, y);
            }
        }
    }
    ReleaseDC(aWindow, dc);
    return ink;
}

int Count(HWND aWindow, COLORREF aColor)
{
    RECT r;
    GetClientRect(aWindow, &r);
    HDC dc = GetDC(aWindow);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            n += GetPixel(dc, x, y) == aColor ? 1 : 0;
        }
    }
    ReleaseDC(aWindow, dc);
    return n;
}

} // namespace

TEST(CUColorLabelTest, TakesTheStaticTextAndPaintsItInItsColours)
{
    CKwTestClockHeld clock;
    CUColorLabel label;
    CUColorLabel clear;
    CUTestParent parent;
    HWND window = parent.Make(u"STATIC", u"Name", SS_LEFT, RECT{10, 10, 110, 30}, 1);
    ASSERT_TRUE(label.SubclassWindow(window));
    EXPECT_EQ(TextOf(window), u""); // the static control's own text is gone
    label.SetTextColor(kInk, false);
    label.SetBackColor(kPaper, true);
    EXPECT_GT(Count(window, kInk), 0);
    EXPECT_GT(Count(window, kPaper), 100 * 20 / 2);
    EXPECT_GT(InkOf(window, kPaper).m_Count, 20);

    label.SetText(nullptr, true);
    EXPECT_EQ(InkOf(window, kPaper).m_Count, 0);
    label.SetText("caf\xe9", true);
    EXPECT_GT(InkOf(window, kPaper).m_Count, 20);

    // The label makes a font of its own from the one it is given: the caller may delete its font at once.
    LOGFONTW big{};
    big.lfHeight = -20;
    big.lfWeight = 700;
    HFONT given = CreateFontIndirectW(&big);
    CUInk small = InkOf(window, kPaper);
    label.SetTextFont(given, false);
    DeleteObject(given);
    label.SetText("Name", true);
    CUInk large = InkOf(window, kPaper);
    EXPECT_GT(large.m_Bottom - large.m_Top, small.m_Bottom - small.m_Top);

    // Transparent: no background of its own, the parent's shows.
    HWND other = parent.Make(u"STATIC", u"Seen through", SS_LEFT, RECT{10, 40, 110, 60}, 2);
    ASSERT_TRUE(clear.SubclassWindow(other));
    clear.SetTransparent(true, false);
    clear.SetBackColor(kPaper, true);
    EXPECT_NE(GetWindowLongW(other, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    EXPECT_EQ(Count(other, kPaper), 0);
    EXPECT_GT(Count(other, RGB(230, 230, 230)), 100 * 20 / 2);
    clear.SetTransparent(false, true);
    EXPECT_EQ(GetWindowLongW(other, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    EXPECT_GT(Count(other, kPaper), 100 * 20 / 2);
}

TEST(CUColorLabelTest, AlignmentByStyle)
{
    CKwTestClockHeld clock;
    struct Case
    {
        const char* m_name;
        DWORD m_style;
    };
    const Case cases[] = {
        {"left", SS_LEFT}, {"centre", SS_CENTER}, {"right", SS_RIGHT}, {"centre image", SS_CENTERIMAGE}};
    CUColorLabel labels[4];
    CUTestParent parent(300, 260);
    CUInk ink[4];
    for (int i = 0; i < 4; ++i) {
        // Wider than the label: word wrapping makes two lines of it, the other forms one.
        HWND window = parent.Make(u"STATIC", u"several words of text", cases[i].m_style,
                                  RECT{10, 10 + i * 60, 90, 60 + i * 60}, i + 1);
        ASSERT_TRUE(labels[i].SubclassWindow(window));
        labels[i].SetTextColor(kInk, false);
        labels[i].SetBackColor(kPaper, true);
        ink[i] = InkOf(window, kPaper);
        ASSERT_GT(ink[i].m_Count, 0) << cases[i].m_name;
    }
    const int lineHeight = ink[2].m_Bottom - ink[2].m_Top + 1;
    // Left: word wrapped into lines from the top-left.
    EXPECT_LT(ink[0].m_Left, 3);
    EXPECT_LT(ink[0].m_Top, 5);
    EXPECT_GT(ink[0].m_Bottom - ink[0].m_Top + 1, lineHeight + 4);
    // Centre: one line centred, running over both sides.
    EXPECT_LT(ink[1].m_Bottom - ink[1].m_Top + 1, lineHeight + 2);
    EXPECT_LT(ink[1].m_Left, 3);
    EXPECT_GT(ink[1].m_Right, 76);
    // Right: one line, not wrapped, ending at the right edge.
    EXPECT_GT(ink[2].m_Right, 76);
    EXPECT_LT(ink[2].m_Top, 5);
    // Centre image: one line in the middle of the 50 rows.
    EXPECT_NEAR((ink[3].m_Top + ink[3].m_Bottom) / 2, 25, 3);
    EXPECT_LT(ink[3].m_Bottom - ink[3].m_Top + 1, lineHeight + 2);
}

TEST(CUColorLabelTest, LooksMatchTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUColorLabel left;
    CUColorLabel right;
    CUColorLabel middle;
    CUColorLabel see;
    CUTestParent parent(200, 130);
    parent.m_bStriped = true;
    parent.Invalidate();
    Pump();
    left.SubclassWindow(parent.Make(u"STATIC", u"Left, wrapped over two lines", SS_LEFT, RECT{8, 6, 120, 36}, 1));
    right.SubclassWindow(parent.Make(u"STATIC", u"Right", SS_RIGHT, RECT{8, 40, 192, 58}, 2));
    right.SetTextColor(RGB(255, 255, 255), false);
    right.SetBackColor(RGB(40, 110, 60), true);
    middle.SubclassWindow(
        parent.Make(u"STATIC", u"Centred & middle", SS_CENTER | SS_CENTERIMAGE, RECT{8, 62, 192, 86}, 3));
    middle.SetBackColor(kPaper, true);
    see.SubclassWindow(parent.Make(u"STATIC", u"Transparent over the bands", SS_LEFT, RECT{8, 96, 192, 124}, 4));
    see.SetTextColor(kInk, false);
    see.SetTransparent(true, true);
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "color_label"));
}
