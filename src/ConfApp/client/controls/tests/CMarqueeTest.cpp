// The marquee: one timer however often it is started, gone after Stop; a banner tick moves the text, posts the
// loop message at each wrap and the finished message when the loops are used up, with numbers that are not the
// bulletin strip's 1624.
#include <gtest/gtest.h>

#include "CMarquee.h"
#include "CMarqueeForTesting.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

TEST(CMarqueeTest, ASecondStartArmsNoSecondTimer)
{
    CKwTestClockHeld clock;
    CMeetCtlParent parent;
    KwMarqueeSetBannerForTesting(parent.m_hWnd, RECT{0, 0, 200, 20}, 1000, 1, 50, 3);
    CMarquee marquee;
    ASSERT_EQ(1, marquee.Start());
    const UINT_PTR first = marquee.GetTimerId();
    ASSERT_NE(0u, first);
    ASSERT_EQ(1, marquee.Start());
    EXPECT_EQ(first, marquee.GetTimerId());
    Advance(1000);
    EXPECT_EQ(990, KwMarqueeBannerOffsetForTesting()); // ten ticks, one step each
    marquee.Stop();
    EXPECT_FALSE(marquee.IsStarted());
    Advance(1000);
    EXPECT_EQ(990, KwMarqueeBannerOffsetForTesting());
    KwMarqueeSetBannerForTesting(nullptr, RECT{}, 0, 0, 0, 0);
}

TEST(CMarqueeTest, LoopAndFinishedMessagesAreNotTheBulletinsNumber)
{
    EXPECT_NE(1624u, CMarquee::kFinishedMessage);
    EXPECT_NE(1624u, CMarquee::kLoopMessage);
    CKwTestClockHeld clock;
    CMeetCtlParent parent;
    // Text 30 wide, 7 per tick from 16: at -33 after 7 ticks, so the 8th wraps to the right edge 100 and steps.
    KwMarqueeSetBannerForTesting(parent.m_hWnd, RECT{0, 0, 100, 20}, 16, 7, 30, 2);
    CMarquee marquee;
    ASSERT_EQ(1, marquee.Start());
    Advance(700);
    EXPECT_TRUE(parent.Private(CMarquee::kLoopMessage).empty());
    Advance(100);
    EXPECT_EQ(1u, parent.Private(CMarquee::kLoopMessage).size());
    EXPECT_EQ(1, KwMarqueeBannerLoopsForTesting());
    EXPECT_EQ(93, KwMarqueeBannerOffsetForTesting());
    Advance(2000); // the second wrap at tick 27, finished at tick 28
    EXPECT_EQ(2u, parent.Private(CMarquee::kLoopMessage).size());
    EXPECT_EQ(1u, parent.Private(CMarquee::kFinishedMessage).size());
    EXPECT_EQ(2, KwMarqueeBannerStateForTesting());
    EXPECT_TRUE(parent.Private(1624).empty());
    marquee.Stop();
    KwMarqueeSetBannerForTesting(nullptr, RECT{}, 0, 0, 0, 0);
}
