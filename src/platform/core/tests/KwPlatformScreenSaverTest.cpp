/*
 * Checks the screen saver settings call from a freshly reset state, then installs a callback and
 * confirms that a successful set hands it a snapshot of the settings. The callback appends to
 * g_Told, which the assertions read by index once both sets are done.
 */
#include "KwPlatformScreenSaver.h"

#include <gtest/gtest.h>

namespace {

std::vector<CKwScreenSaverState> g_Told;

void Tell(const CKwScreenSaverState& aState)
{
    g_Told.push_back(aState);
}

TEST(KwPlatformScreenSaverTest, SettingsReadSetAndToldToTheBackEnd)
{
    KwPlatformScreenSaverReset(CKwScreenSaverState{});
    bool handled = false;
    BOOL active = FALSE;
    ASSERT_TRUE(KwPlatformScreenSaverParameters(SPI_GETSCREENSAVEACTIVE, 0, &active, handled));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(active);
    INT lowPower = 0;
    ASSERT_TRUE(KwPlatformScreenSaverParameters(SPI_GETLOWPOWERTIMEOUT, 0, &lowPower, handled));
    EXPECT_EQ(600, lowPower);
    // The return value and handled are separate answers: a known action with a null output fails
    // but still counts as handled, while the unknown number at the end fails with handled false.
    EXPECT_FALSE(KwPlatformScreenSaverParameters(SPI_GETPOWEROFFTIMEOUT, 0, nullptr, handled));
    EXPECT_TRUE(handled);

    KwPlatformSetScreenSaverBackEnd(Tell);
    ASSERT_TRUE(KwPlatformScreenSaverParameters(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, handled));
    ASSERT_TRUE(KwPlatformScreenSaverParameters(SPI_SETPOWEROFFTIMEOUT, 0, nullptr, handled));
    KwPlatformSetScreenSaverBackEnd(nullptr);
    ASSERT_EQ(2u, g_Told.size());
    EXPECT_FALSE(g_Told[0].m_Active);
    // The first snapshot still holds 900 because just the active flag had changed by then; the
    // second shows the 0 set after it.
    EXPECT_EQ(900u, g_Told[0].m_PowerOffTimeout);
    EXPECT_EQ(0u, g_Told[1].m_PowerOffTimeout);
    EXPECT_EQ(2u, KwPlatformScreenSaverChanges());
    EXPECT_EQ(600u, KwPlatformScreenSaverNow().m_LowPowerTimeout);

    EXPECT_FALSE(KwPlatformScreenSaverParameters(0x1002u, 0, &active, handled)); // not one of these
    EXPECT_FALSE(handled);
}

} // namespace
