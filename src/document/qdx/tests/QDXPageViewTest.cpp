#include "QDXTestView.h"

namespace {

using QDXPageViewTest = CQDXTestViewFixture;

TEST_F(QDXPageViewTest, MappingOnIntegralDisplay)
{
    Activate();
    Layout(100);
    EXPECT_EQ(m_view.GetPagePixelSize().cx, 400);
    EXPECT_EQ(m_view.GetPagePixelSize().cy, 200);
    const QDXAnnotMapping& m = m_view.GetAnnotMapping();
    EXPECT_FLOAT_EQ(m.pixelsPerMmX, 4.0f);
    EXPECT_FLOAT_EQ(m.pixelsPerMmY, 4.0f);
    EXPECT_FLOAT_EQ(m.unitsPerPixelX, 56.0f);
    EXPECT_FLOAT_EQ(m.pixelsPerUnitX, 4.0f / 56.0f);
    // 400 x 200 pixels in a smaller client: no centring across, centred down when the client is higher.
    EXPECT_EQ(m_view.GetCentringOffset().x, m_w > 400 ? (m_w - 400) / 2 : 0);
    EXPECT_EQ(m_view.GetCentringOffset().y, m_h > 200 ? (m_h - 200) / 2 : 0);
    EXPECT_FLOAT_EQ(m.originX, float(m_view.GetCentringOffset().x));
    // A client point at the page origin plus 40 pixels is 10 mm, 560 page units, into the page.
    const float px = (m.originX + 40 - m.originX) / m.pixelsPerMmX * m.unitsPerPixelX;
    EXPECT_FLOAT_EQ(px, 560.0f);
}

TEST_F(QDXPageViewTest, ZoomModesAndScrollBars)
{
    Activate();
    struct Row
    {
        int mode;
        double zoom;
    };
    const double wr = double(m_w) / 400, hr = double(m_h) / 200;
    const Row rows[] = {{-1, std::min(wr, hr)},
                        {-2, wr},
                        {-3, hr},
                        {50, 0.5},
                        {400, 4.0},
                        {0, 4.0} /* keeps the zoom in force */,
                        {-4, 4.0},
                        {100, 1.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        Layout(r.mode);
        EXPECT_EQ(m_view.GetZoomMode(), r.mode);
        EXPECT_DOUBLE_EQ(m_view.GetZoomFactor(), r.zoom);
        const int sw = int(400 * r.zoom), sh = int(200 * r.zoom);
        EXPECT_EQ(m_view.GetScaledPageSize().cx, sw);
        EXPECT_EQ(m_view.GetScaledPageSize().cy, sh);
        EXPECT_EQ(m_view.GetScrollLimit().x, std::max(sw - m_w, 0));
        EXPECT_EQ(m_view.GetScrollLimit().y, std::max(sh - m_h, 0));
        EXPECT_EQ(m_view.GetPageDrawRect().right, std::min(sw, m_w));
        EXPECT_EQ(m_view.GetPageDrawRect().bottom, std::min(sh, m_h));
    }
    // 400 %: both bars with the scaled size as range and the client as page.
    Layout(400);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(m_window, SB_HORZ, &info));
    EXPECT_EQ(info.nMax, 1600);
    EXPECT_EQ(int(info.nPage), m_w);
    ASSERT_TRUE(GetScrollInfo(m_window, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 800);
    EXPECT_EQ(int(info.nPage), m_h);
}

TEST_F(QDXPageViewTest, LinePageAndThumbScrolling)
{
    Activate();
    Layout(400);
    const int limit = m_view.GetScrollLimit().y;
    struct Row
    {
        int code, thumb, expected;
    };
    const Row rows[] = {{SB_LINEDOWN, 0, 5},
                        {SB_LINEDOWN, 0, 10},
                        {SB_PAGEDOWN, 0, 60},
                        {SB_LINEUP, 0, 55},
                        {SB_PAGEUP, 0, 5},
                        {SB_PAGEUP, 0, 0},
                        {SB_THUMBTRACK, 300, 0} /* tracking moves nothing */,
                        {SB_THUMBPOSITION, 300, 300},
                        {SB_THUMBPOSITION, 30000, limit},
                        {SB_ENDSCROLL, 0, limit}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        SendMessageW(m_window, WM_VSCROLL, MAKEWPARAM(r.code, r.thumb), 0);
        EXPECT_EQ(m_view.GetScrollPosition().y, r.expected);
        EXPECT_FALSE(m_view.IsRedrawPending()); // scrolling paints from the canvas
        UpdateWindow(m_window);
    }
    EXPECT_EQ(GetScrollPos(m_window, SB_VERT), limit);
    // A smaller zoom pulls the position back to the new limit.
    Layout(100);
    EXPECT_EQ(m_view.GetScrollPosition().y, std::max(200 - m_h, 0));
}

TEST_F(QDXPageViewTest, ClicksAndKeysStep)
{
    Activate();
    Layout(-1);
    const POINT inside = Screen(m_w / 2, m_h / 2);
    struct Row
    {
        const char* what;
        int canControl;
        std::vector<std::pair<UINT, POINT>> mouse;
        UINT key;
        size_t steps;
    };
    const POINT outside{1500, 900};
    const Row rows[] = {
        {"click", 1, {{KW_MOUSE_LEFT_DOWN, inside}, {KW_MOUSE_LEFT_UP, inside}}, 0, 1},
        {"right click steps back", 1, {{KW_MOUSE_RIGHT_DOWN, inside}, {KW_MOUSE_RIGHT_UP, inside}}, 0, 0},
        {"press outside, release inside", 1, {{KW_MOUSE_LEFT_DOWN, outside}, {KW_MOUSE_LEFT_UP, inside}}, 0, 0},
        {"space", 1, {}, VK_SPACE, 1},
        {"page down", 1, {}, VK_NEXT, 1},
        {"home does nothing", 1, {}, VK_HOME, 0},
        {"click without control", 0, {{KW_MOUSE_LEFT_DOWN, inside}, {KW_MOUSE_LEFT_UP, inside}}, 0, 0},
        {"key without control", 0, {}, VK_RETURN, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetCanControl(r.canControl);
        m_other.m_steps.clear();
        for (const auto& m : r.mouse) {
            KwPlatformInjectMouse(m.first, m.second.x, m.second.y);
            Pump();
        }
        if (r.key != 0) {
            SetFocus(m_window);
            KwPlatformInjectKey(r.key, true);
            KwPlatformInjectKey(r.key, false);
            Pump();
        }
        // The only page is also the last: stepping forward still asks the player and tells the other views.
        EXPECT_EQ(m_other.m_steps.size(), r.steps);
    }
}

TEST_F(QDXPageViewTest, AnnotationModeKeepsInputFromStepping)
{
    Activate();
    Layout(-1);
    m_frame.SetAnnotationMode(kAnnoEnable);
    const POINT inside = Screen(10, 10);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, inside.x, inside.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, inside.x, inside.y);
    SetFocus(m_window);
    KwPlatformInjectKey(VK_SPACE, true);
    KwPlatformInjectKey(VK_SPACE, false);
    Pump();
    EXPECT_TRUE(m_other.m_steps.empty());
}

TEST_F(QDXPageViewTest, PageChangeTakesSnapshotOnce)
{
    Activate();
    Layout(-1);
    CQDXCmdBase change(CMD_PAGE_CHANGE, kQDXCmdCategory);
    change.docId = 7;
    change.pageNo = 1;
    m_view.HandleCmdMessage(&change);
    ASSERT_NE(m_view.GetMemoryDC(), nullptr);
    EXPECT_EQ(m_view.GetViewRect().right, m_w);
    EXPECT_EQ(m_view.GetInvalidRect().right, m_view.GetPageDrawRect().right);
    EXPECT_TRUE(m_view.IsRedrawPending());
    UpdateWindow(m_window);
    EXPECT_FALSE(m_view.IsRedrawPending());
    // The same document and page again: only a redraw, the snapshot stays.
    HDC snapshot = m_view.GetMemoryDC();
    m_view.HandleCmdMessage(&change);
    EXPECT_EQ(m_view.GetMemoryDC(), snapshot);
    EXPECT_TRUE(m_view.IsRedrawPending());
}

TEST_F(QDXPageViewTest, ClosingTheShownDocumentLeavesGrey)
{
    Activate();
    Layout(400);
    CQDXCmdBase close(CMD_DOC_CLOSE, kQDXCmdCategory);
    close.docId = 7;
    close.handled = 1; // the engine keeps the document in this test
    m_view.HandleCmdMessage(&close);
    EXPECT_EQ(m_view.GetCurrentDocument(), nullptr);
    EXPECT_EQ(m_view.GetAnnotationTarget(), nullptr);
    Pump();
    UpdateWindow(m_window);
    HDC dc = GetDC(m_window);
    EXPECT_EQ(GetPixel(dc, m_w / 2, m_h / 2), RGB(128, 128, 128));
    ReleaseDC(m_window, dc);
    // An erase afterwards does nothing.
    POINT p{10, 10};
    m_view.OnEraseRequest(&p, 0);
    EXPECT_EQ(m_document->GetCurrentPage()->GetPageNo(), 1);
}

TEST_F(QDXPageViewTest, TimerDrivesThePlayer)
{
    Activate();
    Layout(-1);
    EXPECT_EQ(m_view.GetTimerId(), kQDXPageViewTimer);
    CQDXTimeLinePlayer* player = m_document->GetCurrentPage()->GetTimeLinePlayer();
    ASSERT_NE(player, nullptr);
    SendMessageW(m_window, WM_TIMER, kQDXPageViewTimer, 0);
    SendMessageW(m_window, WM_TIMER, 99, 0);
    DestroyWindow(m_window);
    m_window = nullptr;
    EXPECT_EQ(m_view.GetTimerId(), 0u);
}

} // namespace
