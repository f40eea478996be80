// The splitter bar under the pointer: button clicks, drags with their tracker and limits, cursors, repaints.
#include "SplitterBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwTestClockHeld.h"
#include "KwUserPaint.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// The picture colours of the client's resource library (the splitter pictures' tab and background).
constexpr COLORREF kTab = RGB(86, 128, 188);
constexpr COLORREF kPictureBack = RGB(224, 232, 243);
constexpr COLORREF kHighlightTab = RGB(240, 140, 40);

class SplitterBarTest : public ::testing::Test
{
protected:
    static constexpr int kParentWidth = 600;
    static constexpr int kParentHeight = 300;

    // A vertical bar 12 x 200 at (300, 50) or a horizontal one 200 x 12 at (200, 150) of the parent, with the left
    // bar's pictures (A: 121 expanded, 122 collapsed) or the bottom bar's (B: 120, 123, 210).
    void Make(BOOL aVertical, BOOL aExpanded)
    {
        m_Bar = std::make_unique<CSplitterBar>();
        m_Bar->m_bVertical = aVertical;
        if (aVertical) {
            m_Bar->SetColors(121, 122, 0);
        } else {
            m_Bar->SetColors(120, 123, 210);
        }
        m_Bar->SetState(aExpanded);
        RECT r = aVertical ? RECT{300, 50, 312, 250} : RECT{200, 150, 400, 162};
        m_Bar->Create(m_Parent.m_hWnd, r, nullptr, WS_CHILD | WS_VISIBLE);
        ASSERT_NE(m_Bar->m_hWnd, nullptr);
        m_Bar->LoadCursors();
        Pump();
        m_Parent.m_Private.clear();
    }
    // The bar's notifications: (event, distance) as they arrived.
    std::vector<std::pair<WPARAM, int>> Notes() const
    {
        std::vector<std::pair<WPARAM, int>> out;
        for (const auto& m : m_Parent.m_Private) {
            if (m.m_nMessage == WM_SPLITTER_NOTIFY) {
                const auto* record = reinterpret_cast<const CSplitterNotify*>(m.m_lParam);
                EXPECT_EQ(record->m_hWnd, m_Bar->m_hWnd);
                out.emplace_back(m.m_wParam, record->m_nDistance);
            }
        }
        return out;
    }
    COLORREF BarPixel(int aX, int aY)
    {
        Pump();
        return KwTestWindowPixel(m_Bar->m_hWnd, aX, aY);
    }
    COLORREF ParentPixel(int aX, int aY)
    {
        HDC dc = GetDC(m_Parent.m_hWnd);
        COLORREF c = GetPixel(dc, aX, aY);
        ReleaseDC(m_Parent.m_hWnd, dc);
        return c;
    }
    UINT CursorAt(int aX, int aY)
    {
        MouseAt(m_Bar->m_hWnd, KW_MOUSE_MOVE, aX, aY);
        return KwPlatformCursorId(GetCursor());
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{kParentWidth, kParentHeight};
    std::unique_ptr<CSplitterBar> m_Bar;
};

} // namespace

TEST_F(SplitterBarTest, ButtonClickTogglesRepaintsAndPostsTheClick)
{
    struct
    {
        BOOL m_bVertical;
        POINT m_Button; // the button's middle
        POINT m_Telltale; // inside the collapsed picture's tab, outside the expanded one's
        WPARAM m_nEvent;
    } const kCases[] = {
        {TRUE, {3, 100}, {1, 65}, SPLITTER_CLICK_VERT},
        {FALSE, {100, 3}, {65, 1}, SPLITTER_CLICK_HORZ},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_bVertical ? "vertical" : "horizontal");
        Make(c.m_bVertical, FALSE);
        EXPECT_EQ(BarPixel(c.m_Telltale.x, c.m_Telltale.y), kTab);
        EXPECT_EQ(CursorAt(c.m_Button.x, c.m_Button.y), 32649u); // the hand over the button

        MouseAt(m_Bar->m_hWnd, KW_MOUSE_LEFT_DOWN, c.m_Button.x, c.m_Button.y);
        MouseAt(m_Bar->m_hWnd, KW_MOUSE_LEFT_UP, c.m_Button.x, c.m_Button.y);
        EXPECT_TRUE(m_Bar->GetState());
        EXPECT_EQ(Notes(), (std::vector<std::pair<WPARAM, int>>{{c.m_nEvent, 0}}));
        EXPECT_EQ(BarPixel(c.m_Telltale.x, c.m_Telltale.y), kPictureBack); // the expanded picture now

        MouseAt(m_Bar->m_hWnd, KW_MOUSE_LEFT_DOWN, c.m_Button.x, c.m_Button.y);
        MouseAt(m_Bar->m_hWnd, KW_MOUSE_LEFT_UP, c.m_Button.x, c.m_Button.y);
        EXPECT_FALSE(m_Bar->GetState());
        EXPECT_EQ(Notes().size(), 2u);
        EXPECT_EQ(BarPixel(c.m_Telltale.x, c.m_Telltale.y), kTab);
        m_Bar->DestroyWindow();
    }
}

TEST_F(SplitterBarTest, DragPostsTheDistanceAndItsTrackerLeavesNoTrace)
{
    Make(TRUE, TRUE);
    EXPECT_EQ(CursorAt(2, 10), 32644u); // west-east over the edge, away from the button
    POINT start = ToScreen(m_Bar->m_hWnd, 2, 10);
    // The halftone inverts every other pixel: a pair of neighbours shows whether the band is there.
    auto band = [this](int aX) { return std::make_pair(ParentPixel(aX, 100), ParentPixel(aX + 1, 100)); };
    const auto before = band(270);

    MouseToScreen(KW_MOUSE_LEFT_DOWN, start.x, start.y);
    ASSERT_TRUE(m_Bar->IsDragging());
    MouseToScreen(KW_MOUSE_MOVE, start.x - 30, start.y);
    // The tracker is a 4-pixel band across the bar's height at the pointer, XOR-drawn over the parent.
    EXPECT_NE(band(270), before);
    EXPECT_NE(band(272), before);
    EXPECT_EQ(band(266), before);
    EXPECT_EQ(band(275), before);
    MouseToScreen(KW_MOUSE_LEFT_UP, start.x - 30, start.y);

    EXPECT_FALSE(m_Bar->IsDragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(band(270), before);
    EXPECT_EQ(band(272), before);
    EXPECT_EQ(Notes(), (std::vector<std::pair<WPARAM, int>>{{SPLITTER_DRAG_VERT, 30}}));

    // Ending where it began: no drag notification, still expanded.
    m_Parent.m_Private.clear();
    EXPECT_EQ(CursorAt(2, 10), 32644u);
    MouseToScreen(KW_MOUSE_LEFT_DOWN, start.x, start.y);
    MouseToScreen(KW_MOUSE_LEFT_UP, start.x, start.y);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(m_Bar->GetState());
}

TEST_F(SplitterBarTest, CollapsedBarShowsTheArrowOverItsEdgeAndDoesNotDrag)
{
    Make(TRUE, FALSE);
    EXPECT_EQ(CursorAt(2, 10), 32512u);
    POINT start = ToScreen(m_Bar->m_hWnd, 2, 10);
    MouseToScreen(KW_MOUSE_LEFT_DOWN, start.x, start.y);
    EXPECT_FALSE(m_Bar->IsDragging());
    MouseToScreen(KW_MOUSE_MOVE, start.x - 40, start.y);
    MouseToScreen(KW_MOUSE_LEFT_UP, start.x - 40, start.y);
    EXPECT_TRUE(Notes().empty());
    EXPECT_FALSE(m_Bar->GetState());
}

TEST_F(SplitterBarTest, DragStopsFollowingWithinTheSmallestPaneSizes)
{
    Make(TRUE, TRUE);
    const int left = CMeetCoreParent::kLeft;
    const int right = CMeetCoreParent::kLeft + kParentWidth;
    struct
    {
        int m_nScreenX;
        bool m_bFollows;
    } const kCases[] = {
        {left + 50, false}, {left + 51, true}, {right - 50, false}, {right - 51, true}, {left + 10, false},
    };
    POINT start = ToScreen(m_Bar->m_hWnd, 2, 10);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nScreenX);
        m_Parent.m_Private.clear();
        EXPECT_EQ(CursorAt(2, 10), 32644u);
        MouseToScreen(KW_MOUSE_LEFT_DOWN, start.x, start.y);
        MouseToScreen(KW_MOUSE_MOVE, c.m_nScreenX, start.y);
        MouseToScreen(KW_MOUSE_LEFT_UP, c.m_nScreenX, start.y);
        auto notes = Notes();
        if (c.m_bFollows) {
            EXPECT_EQ(notes, (std::vector<std::pair<WPARAM, int>>{{SPLITTER_DRAG_VERT, start.x - c.m_nScreenX}}));
        } else {
            EXPECT_TRUE(notes.empty());
        }
    }
    // Moved smallest sizes move the limit.
    m_Bar->SetPaneSize(235, 0);
    m_Parent.m_Private.clear();
    EXPECT_EQ(CursorAt(2, 10), 32644u);
    MouseToScreen(KW_MOUSE_LEFT_DOWN, start.x, start.y);
    MouseToScreen(KW_MOUSE_MOVE, left + 235, start.y);
    MouseToScreen(KW_MOUSE_LEFT_UP, left + 235, start.y);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(SplitterBarTest, SameStateRepaintsOnlyWhenHighlighted)
{
    Make(FALSE, FALSE);
    RECT update{};
    m_Bar->SetState(FALSE);
    EXPECT_FALSE(GetUpdateRect(m_Bar->m_hWnd, &update, FALSE));

    // The owner's highlight mark shows the highlight picture in the collapsed state...
    m_Bar->SetHighlight(TRUE);
    InvalidateRect(m_Bar->m_hWnd, nullptr, TRUE);
    EXPECT_EQ(BarPixel(70, 6), kHighlightTab);
    // ...and makes the next SetState repaint, clearing the mark.
    m_Bar->SetState(FALSE);
    EXPECT_TRUE(GetUpdateRect(m_Bar->m_hWnd, &update, FALSE));
    EXPECT_FALSE(m_Bar->GetHighlight());
    EXPECT_EQ(BarPixel(70, 6), kTab);
}
