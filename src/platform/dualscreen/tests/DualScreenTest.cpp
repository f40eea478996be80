/*
 * Sets two monitors side by side and checks that GetDualScreen reports both in order and that
 * GetMonitorFromWindow follows a window moved between them. Found gathers the reports in g_Seen,
 * which only the test empties.
 */
#include "DualScreen.h"

#include <gtest/gtest.h>

#include <vector>

#include "KwTestWindowLog.h"
#include "KwUserWindows.h"

namespace {

struct CKwSeenMonitor
{
    HMONITOR m_Monitor;
    RECT m_Rect;
};
std::vector<CKwSeenMonitor> g_Seen;

BOOL Found(HMONITOR aMonitor, LPRECT aRect)
{
    g_Seen.push_back({aMonitor, *aRect});
    return TRUE;
}

bool Same(const RECT& aA, const RECT& aB)
{
    return aA.left == aB.left && aA.top == aB.top && aA.right == aB.right && aA.bottom == aB.bottom;
}

TEST(DualScreenTest, ReportsEachMonitorAndTheMonitorOfAWindow)
{
    const RECT monitors[2] = {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}};
    ASSERT_TRUE(KwPlatformSetMonitors(monitors, 2));
    ASSERT_TRUE(GetDualScreen(Found));
    ASSERT_EQ(2u, g_Seen.size());
    EXPECT_TRUE(Same(monitors[0], g_Seen[0].m_Rect));
    EXPECT_TRUE(Same(monitors[1], g_Seen[1].m_Rect));
    EXPECT_NE(g_Seen[0].m_Monitor, g_Seen[1].m_Monitor);

    // Spans x 2000 to 2400, wholly inside the second monitor (1280 to 3200). The move below takes
    // it to 10 to 410, wholly inside the first.
    HWND window = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "", WS_POPUP, 2000, 100, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_Seen[1].m_Monitor, GetMonitorFromWindow(window, 0));
    MoveWindow(window, 10, 10, 400, 300, FALSE);
    EXPECT_EQ(g_Seen[0].m_Monitor, GetMonitorFromWindow(window, 0));
    DestroyWindow(window);

    // One monitor: one report.
    g_Seen.clear();
    ASSERT_TRUE(KwPlatformSetMonitors(monitors, 1));
    ASSERT_TRUE(GetDualScreen(Found));
    EXPECT_EQ(1u, g_Seen.size());
    EXPECT_FALSE(GetDualScreen(nullptr));
}

} // namespace
