// CUToolTip on the platform clock: shown 500 ms after Show while the pointer rests over the anchor, hidden 5000 ms
// after it appeared or as soon as the pointer leaves, placed below the pointer and kept on the screen.
#include <gtest/gtest.h>

#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "UToolTip.h"
#include "WideUiTestKit.h"

using namespace WideUiTestKit;

namespace {

// The clock moved in timer steps, with the queue run after each.
void Advance(int aMs)
{
    for (int done = 0; done < aMs; done += 50) {
        KwPlatformClockAdvance(50);
        Pump();
    }
}

struct CUTipFixture
{
    // The tip object outlives its window: the parent takes the window with it first.
    explicit CUTipFixture(RECT aAnchor = RECT{20, 20, 120, 60}) : m_Parent(1024 - 2 * CUTestParent::kLeft, 700)
    {
        m_Anchor = m_Parent.Make(u"STATIC", u"anchor", 0, aAnchor, 1);
        m_Tip.Create(m_Parent.m_hWnd);
        m_Tip.SetTipText(u"Mute the microphone");
        m_Tip.SetParent(m_Anchor);
    }
    RECT TipRect()
    {
        RECT r{};
        GetWindowRect(m_Tip.m_hWnd, &r);
        return r;
    }

    CKwTestClockHeld m_Clock;
    CUToolTip m_Tip;
    CUTestParent m_Parent;
    HWND m_Anchor = nullptr;
};

} // namespace

TEST(CUToolTipTest, ShowsAfterHalfASecondAndHidesFiveSecondsLater)
{
    CUTipFixture f;
    POINT p = ToScreen(f.m_Anchor, 30, 10);
    MouseToScreen(p.x, p.y);
    f.m_Tip.Show();
    Advance(400);
    EXPECT_FALSE(f.m_Tip.IsShow());
    EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
    Advance(200);
    ASSERT_TRUE(f.m_Tip.IsShow());
    EXPECT_TRUE(IsWindowVisible(f.m_Tip.m_hWnd));
    EXPECT_NE(GetActiveWindow(), f.m_Tip.m_hWnd); // shown without activation
    RECT r = f.TipRect();
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y + 16);
    EXPECT_EQ(r.right - r.left, f.m_Tip.GetTipTextWidth() + 8);
    EXPECT_EQ(r.bottom - r.top, f.m_Tip.GetTipTextHeight() + 4);

    Advance(4700); // the pointer rests: still shown just before five seconds
    EXPECT_TRUE(f.m_Tip.IsShow());
    Advance(400);
    EXPECT_FALSE(f.m_Tip.IsShow());
    EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
    Advance(1000); // the timer is gone: it does not come back
    EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
}

TEST(CUToolTipTest, LeavingTheAnchorHidesAndWithoutAnchorOrTextNothingShows)
{
    {
        CUTipFixture f;
        POINT p = ToScreen(f.m_Anchor, 30, 10);
        MouseToScreen(p.x, p.y);
        f.m_Tip.Show();
        Advance(600);
        ASSERT_TRUE(f.m_Tip.IsShow());
        POINT away = ToScreen(f.m_Anchor, 300, 300);
        MouseToScreen(away.x, away.y);
        Advance(100);
        EXPECT_FALSE(f.m_Tip.IsShow());
        EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
    }
    {
        CUTipFixture f;
        f.m_Tip.SetParent(nullptr);
        POINT p = ToScreen(f.m_Anchor, 30, 10);
        MouseToScreen(p.x, p.y);
        f.m_Tip.Show(); // no anchor: nothing
        Advance(1000);
        EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
    }
    {
        CUTipFixture f;
        EXPECT_EQ(f.m_Tip.SetTipText(u""), 0);
        EXPECT_EQ(f.m_Tip.GetTipTextWidth(), 0);
        POINT p = ToScreen(f.m_Anchor, 30, 10);
        MouseToScreen(p.x, p.y);
        f.m_Tip.Show();
        Advance(1000);
        EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
        EXPECT_EQ(f.m_Tip.SetTipText(u"again"), 1);
    }
}

TEST(CUToolTipTest, AClickOnTheTipHidesIt)
{
    CUTipFixture f;
    POINT p = ToScreen(f.m_Anchor, 30, 10);
    MouseToScreen(p.x, p.y);
    f.m_Tip.Show();
    Advance(600);
    ASSERT_TRUE(f.m_Tip.IsShow());
    SendMessageW(f.m_Tip.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_FALSE(f.m_Tip.IsShow());
    EXPECT_FALSE(IsWindowVisible(f.m_Tip.m_hWnd));
}

TEST(CUToolTipTest, PlacementNearTheScreenEdges)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // An anchor over the whole parent: the pointer goes to the corners of the screen.
    CUTipFixture f(RECT{0, 0, screenWidth, screenHeight});
    struct Case
    {
        POINT m_pointer;
        bool m_nearRight;
        bool m_nearBottom;
    };
    const Case cases[] = {
        {{100, 100}, false, false},
        {{screenWidth - 20, 200}, true, false},
        {{300, screenHeight - 20}, false, true},
        {{screenWidth - 5, screenHeight - 5}, true, true},
    };
    for (const Case& c : cases) {
        f.m_Tip.Hide();
        MouseToScreen(c.m_pointer.x, c.m_pointer.y);
        f.m_Tip.Show();
        Advance(600);
        ASSERT_TRUE(f.m_Tip.IsShow()) << c.m_pointer.x << "," << c.m_pointer.y;
        RECT r = f.TipRect();
        const int width = f.m_Tip.GetTipTextWidth() + 8;
        EXPECT_EQ(r.left, c.m_nearRight ? screenWidth - width : c.m_pointer.x) << c.m_pointer.x;
        EXPECT_EQ(r.right, r.left + width);
        EXPECT_EQ(r.top, c.m_nearBottom ? screenHeight - 16 : c.m_pointer.y + 16) << c.m_pointer.y;
    }
}

TEST(CUToolTipTest, ShownTipMatchesTheGoldenPicture)
{
    CUTipFixture f;
    f.m_Tip.SetBKColor(RGB(255, 255, 224));
    POINT p = ToScreen(f.m_Anchor, 30, 10);
    MouseToScreen(p.x, p.y);
    f.m_Tip.Show();
    Advance(600);
    ASSERT_TRUE(f.m_Tip.IsShow());
    EXPECT_TRUE(MatchesGolden(f.m_Tip.m_hWnd, "tooltip"));
    f.m_Tip.SetBKColor(RGB(210, 235, 255));
    EXPECT_TRUE(MatchesGolden(f.m_Tip.m_hWnd, "tooltip_blue"));
}
