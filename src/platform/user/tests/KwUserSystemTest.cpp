/*
 * Checks that the screen saver and power settings can be read and changed through
 * SystemParametersInfoA, and that EnumDisplayMonitors walks the monitors in order. The first test
 * starts from a reset state and compares the effect of the calls with what
 * KwPlatformScreenSaverNow reports. The second sets two monitors and has Collect append their
 * rectangles to g_Rects, which must be emptied between walks because it keeps its entries.
 */
#include "KwUserSystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "KwPlatformScreenSaver.h"

namespace {

// The meeting's hold on blanking: read, switched off, then restored, all through SystemParametersInfo.
TEST(KwUserSystemTest, ScreenSaverSettingsGoThroughSystemParametersInfo)
{
    KwPlatformScreenSaverReset(CKwScreenSaverState{});
    BOOL active = FALSE;
    INT lowPower = 0;
    INT powerOff = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETLOWPOWERTIMEOUT, 0, &lowPower, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETPOWEROFFTIMEOUT, 0, &powerOff, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETLOWPOWERTIMEOUT, 0, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETPOWEROFFTIMEOUT, 0, nullptr, 0));
    EXPECT_FALSE(KwPlatformScreenSaverNow().m_Active);
    EXPECT_EQ(0u, KwPlatformScreenSaverNow().m_PowerOffTimeout);
    // The getters write through the pointer, while these setters take the value in the second
    // argument and a null pointer.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(active), nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETLOWPOWERTIMEOUT, static_cast<UINT>(lowPower), nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETPOWEROFFTIMEOUT, static_cast<UINT>(powerOff), nullptr, 0));
    CKwScreenSaverState now = KwPlatformScreenSaverNow();
    EXPECT_TRUE(now.m_Active);
    EXPECT_EQ(600u, now.m_LowPowerTimeout);
    EXPECT_EQ(900u, now.m_PowerOffTimeout);
    // Three calls to switch off and three to restore; the reads do not count as changes.
    EXPECT_EQ(6u, KwPlatformScreenSaverChanges());
    // The window layer's own actions still answer.
    BOOL shadow = TRUE;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETDROPSHADOW, 0, &shadow, 0));
}

std::vector<RECT> g_Rects;

// Ends the walk by returning FALSE once aStopAfter rectangles are held. With 1 the first monitor
// is the last one seen, and EnumDisplayMonitors itself then answers FALSE.
BOOL CALLBACK Collect(HMONITOR, HDC, LPRECT aRect, LPARAM aStopAfter)
{
    g_Rects.push_back(*aRect);
    return static_cast<LPARAM>(g_Rects.size()) < aStopAfter;
}

TEST(KwUserSystemTest, EnumDisplayMonitorsInOrderUntilTheCallbackStops)
{
    const RECT monitors[2] = {{0, 0, 800, 600}, {800, 0, 1600, 600}};
    ASSERT_TRUE(KwPlatformSetMonitors(monitors, 2));
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, 10));
    ASSERT_EQ(2u, g_Rects.size());
    EXPECT_EQ(800, g_Rects[1].left);
    g_Rects.clear();
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, Collect, 1));
    EXPECT_EQ(1u, g_Rects.size());
    RECT clip{0, 0, 1, 1};
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, &clip, Collect, 10));
}

} // namespace
