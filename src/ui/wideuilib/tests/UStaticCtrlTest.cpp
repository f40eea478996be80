// CUStaticCtrl over static controls of a parent: its default colours, transparency, fill, the alignment styles,
// the kept background under a changing text, and its stored text; a golden picture of the states.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwGdiObjects.h"
#include "KwTestClockHeld.h"
#include "UStaticCtrl.h"
#include "WideUiTestKit.h"

using namespace WideUiTestKit;

namespace {

constexpr COLORREF kParentBack = RGB(230, 230, 230);

// How many pixels of the client area have the colour, and the columns they span.
struct CUColourSpan
{
    int m_Count = 0;
    int m_Left = 1 << 20;
    int m_Right = -1;
    int m_Top = 1 << 20;
    int m_Bottom = -1;
};

CUColourSpan SpanOf(HWND aWindow, COLORREF aColor)
{
    CUColourSpan span;
    RECT r;
    GetClientRect(aWindow, &r);
    HDC dc = GetDC(aWindow);
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            if (GetPixel(dc, x, y) == aColor) {
                ++span.m_Count;
                span.m_Left = std::min(span.m_Left, x);
                span.m_Right = std::max(span.m_Right, x);
                span.m_Top = std::min(span.m_Top, y);
                span.m_Bottom = std::max(span.m_Bottom, y);
            }
        }
    }
    ReleaseDC(aWindow, dc);
    return span;
}

} // namespace

TEST(CUStaticCtrlTest, DefaultColoursAndTheStoredText)
{
    CKwTestClockHeld clock;
    CUStaticCtrl text; // outlives its window
    CUTestParent parent;
    HWND window = parent.Make(u"STATIC", u"Window text", SS_LEFT, RECT{10, 10, 150, 30}, 1);
    ASSERT_TRUE(text.SubclassWindow(window));
    EXPECT_EQ(text.GetText(), nullptr);
    text.Invalidate();
    Pump();
    // Not transparent: black text on RGB(0, 102, 204); the window text is drawn while nothing is stored.
    EXPECT_GT(SpanOf(window, RGB(0, 102, 204)).m_Count, 0);
    EXPECT_GT(SpanOf(window, RGB(0, 0, 0)).m_Count, 0);

    text.SetText(u"Stored");
    EXPECT_EQ(std::u16string(text.GetText()), u"Stored");
    EXPECT_EQ(TextOf(window), u"Stored");
    text.SetText("Ansi only");
    EXPECT_EQ(std::u16string(text.GetText()), u"Ansi only");
    EXPECT_EQ(TextOf(window), u"Stored"); // the window text stays
    text.SetText(u"");
    EXPECT_EQ(text.GetText(), nullptr);
    text.SetText(static_cast<const WCHAR*>(nullptr));
    EXPECT_EQ(text.GetText(), nullptr);
    SIZE none{};
    text.GetTextSize(none);
    EXPECT_EQ(none.cx, 0);
    text.SetText(u"Measure me");
    SIZE size{};
    text.GetTextSize(size);
    EXPECT_GT(size.cx, 40);
    EXPECT_GT(size.cy, 8);
}

TEST(CUStaticCtrlTest, NothingButTheFillWithoutAnyText)
{
    CKwTestClockHeld clock;
    CUStaticCtrl text;
    CUTestParent parent;
    HWND window = parent.Make(u"STATIC", u"", SS_LEFT, RECT{10, 10, 110, 30}, 1);
    ASSERT_TRUE(text.SubclassWindow(window));
    text.SetBkGroundColor(RGB(200, 30, 30));
    Pump();
    EXPECT_EQ(SpanOf(window, RGB(200, 30, 30)).m_Count, 100 * 20);
    text.SetBkGroundColor(0); // no fill: what lay there stays
    Pump();
    EXPECT_EQ(SpanOf(window, RGB(200, 30, 30)).m_Count, 100 * 20);
}

TEST(CUStaticCtrlTest, ColoursTransparencyAndAlignmentByStyle)
{
    CKwTestClockHeld clock;
    CUStaticCtrl texts[4];
    CUTestParent parent(260, 200, kParentBack);
    struct Case
    {
        DWORD m_style;
        bool m_transparent;
    };
    const Case cases[] = {{SS_LEFT, false}, {SS_CENTER, false}, {SS_RIGHT, false}, {SS_CENTERIMAGE, true}};
    HWND windows[4];
    for (int i = 0; i < 4; ++i) {
        windows[i] = parent.Make(u"STATIC", u"", cases[i].m_style, RECT{10, 10 + i * 40, 210, 44 + i * 40}, i + 1);
        ASSERT_TRUE(texts[i].SubclassWindow(windows[i]));
        texts[i].SetTextColor(RGB(160, 0, 0));
        texts[i].SetBkColor(RGB(255, 255, 255));
        texts[i].SetTransparent(cases[i].m_transparent);
        texts[i].SetText(u"Ab");
    }
    Pump();
    CUColourSpan left = SpanOf(windows[0], RGB(160, 0, 0));
    CUColourSpan centre = SpanOf(windows[1], RGB(160, 0, 0));
    CUColourSpan right = SpanOf(windows[2], RGB(160, 0, 0));
    CUColourSpan middle = SpanOf(windows[3], RGB(160, 0, 0));
    ASSERT_GT(left.m_Count, 0);
    EXPECT_LT(left.m_Left, 4);
    EXPECT_NEAR((centre.m_Left + centre.m_Right) / 2, 100, 3);
    EXPECT_GT(right.m_Right, 195);
    // Centre-image: one line in the middle of the 34 rows; the others start at the top.
    EXPECT_NEAR((middle.m_Top + middle.m_Bottom) / 2, 17, 3);
    EXPECT_LT(left.m_Top, 6);
    // Opaque text has its background colour; the transparent one shows the parent's.
    EXPECT_GT(SpanOf(windows[0], RGB(255, 255, 255)).m_Count, 0);
    EXPECT_EQ(SpanOf(windows[3], RGB(255, 255, 255)).m_Count, 0);
    EXPECT_GT(SpanOf(windows[3], kParentBack).m_Count, 0);
}

TEST(CUStaticCtrlTest, KeptBackgroundStaysCleanWhenTheTextChanges)
{
    CKwTestClockHeld clock;
    CUStaticCtrl text;
    CUTestParent parent(200, 60);
    parent.m_bStriped = true; // three bands in the lowest 40 rows
    parent.Invalidate();
    Pump();
    HWND window = parent.Make(u"STATIC", u"", SS_LEFT, RECT{10, 22, 190, 58}, 1);
    ASSERT_TRUE(text.SubclassWindow(window));
    text.SetTransparent(TRUE);
    text.SetGradateBk(TRUE);
    text.SetTextColor(RGB(0, 0, 160));
    text.SetText(u"WWWWWWWWWWWW");
    Pump();
    int wide = SpanOf(window, RGB(0, 0, 160)).m_Count;
    ASSERT_GT(wide, 0);
    // The parent does not repaint under the control (it clips its children): without the snapshot the old text
    // would stay under the new one.
    text.SetText(u"i");
    Pump();
    int narrow = SpanOf(window, RGB(0, 0, 160)).m_Count;
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow * 4, wide);
    EXPECT_GT(SpanOf(window, RGB(160, 210, 250)).m_Count, 0); // the bands are still there
}

TEST(CUStaticCtrlTest, StatesMatchTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUStaticCtrl plain;
    CUStaticCtrl coloured;
    CUStaticCtrl filled;
    CUStaticCtrl centred;
    CUStaticCtrl overPicture;
    CUTestParent parent(220, 150);
    parent.m_bStriped = true;
    parent.Invalidate();
    Pump();
    plain.SubclassWindow(parent.Make(u"STATIC", u"Default colours", SS_LEFT, RECT{8, 6, 212, 24}, 1));
    coloured.SubclassWindow(parent.Make(u"STATIC", u"", SS_RIGHT, RECT{8, 28, 212, 46}, 2));
    coloured.SetTextColor(RGB(255, 255, 255));
    coloured.SetBkColor(RGB(150, 40, 40));
    coloured.SetText(u"Right, own colours");
    filled.SubclassWindow(parent.Make(u"STATIC", u"", SS_CENTER, RECT{8, 50, 212, 68}, 3));
    filled.SetBkGroundColor(RGB(255, 240, 200));
    filled.SetTransparent(TRUE);
    filled.SetText(u"Centred on a fill, and cut with an ellipsis at the end");
    centred.SubclassWindow(parent.Make(u"STATIC", u"", SS_CENTERIMAGE, RECT{8, 72, 212, 104}, 4));
    centred.SetTransparent(TRUE);
    centred.SetText(u"Vertically centred");
    overPicture.SubclassWindow(parent.Make(u"STATIC", u"", SS_LEFT, RECT{8, 112, 212, 146}, 5));
    overPicture.SetTransparent(TRUE);
    overPicture.SetGradateBk(TRUE);
    overPicture.SetText(u"Old text over the bands");
    Pump();
    overPicture.SetText(u"Over the bands");
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "static_text"));
}
