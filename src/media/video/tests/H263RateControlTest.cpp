/*
 * Drives the rate control with made-up picture sizes and checks the quantiser it picks.
 * RateControlInit derives the target size from bit rate and picture rate, and each
 * RateControlUpdate reports one picture's bytes and whether it was intra. State carries over
 * between updates, so the expected values hold only for the exact sequence of calls.
 */
#include "H263RateControl.h"

#include <gtest/gtest.h>

TEST(H263RateControlTest, InitialValues)
{
    H263RateControl rc;
    RateControlInit(&rc, 384000, 15);
    // 384000 bits per second are 48000 bytes, and over 15 pictures that leaves 3200 each.
    EXPECT_DOUBLE_EQ(rc.dTargetSize, 3200.0);
    EXPECT_DOUBLE_EQ(rc.dAverageSize, 3200.0);
    EXPECT_EQ(rc.nQp, 12);
    EXPECT_DOUBLE_EQ(rc.dQuality, 1.0 / 6.0);
    EXPECT_EQ(rc.nMinQp, 6);
    EXPECT_EQ(rc.nMaxQp, 31);
    EXPECT_EQ(rc.nPictures, 0);
}

TEST(H263RateControlTest, OnTargetKeepsTheQuantiser)
{
    H263RateControl rc;
    RateControlInit(&rc, 384000, 15);
    for (int i = 0; i < 20; ++i) {
        RateControlUpdate(&rc, 3200, false);
        EXPECT_EQ(rc.nQp, 12);
    }
    EXPECT_EQ(rc.nBytes, 64000);
}

TEST(H263RateControlTest, StepLimitAndRange)
{
    // One size far above the target and one far below it, to drive the quantiser to either end of
    // its range.
    for (int bytes : {60000, 50}) {
        H263RateControl rc;
        RateControlInit(&rc, 384000, 15);
        int previous = rc.nQp;
        bool moved = false;
        for (int i = 0; i < 60; ++i) {
            RateControlUpdate(&rc, bytes, false);
            EXPECT_LE(std::abs(rc.nQp - previous), 3);
            EXPECT_GE(rc.nQp, 6);
            EXPECT_LE(rc.nQp, 31);
            moved = moved || std::abs(rc.nQp - previous) == 3;
            previous = rc.nQp;
        }
        // From 12 to 31 takes at least seven steps of 3 or less, so 60 updates leave ample room.
        EXPECT_EQ(rc.nQp, bytes > 3200 ? 31 : 6);
        if (bytes > 3200) {
            EXPECT_TRUE(moved) << "the steps reach the limit of 3";
        }
    }
}

TEST(H263RateControlTest, IntraPicturesCountOnlyTowardTheDeviation)
{
    H263RateControl rc;
    RateControlInit(&rc, 384000, 15);
    RateControlUpdate(&rc, 40000, true);
    EXPECT_DOUBLE_EQ(rc.dAverageSize, 3200.0);
    EXPECT_EQ(rc.nBytes, 40000);
    EXPECT_EQ(rc.nQp, 12) << "q = 12.9: the fraction goes to the carry";
    RateControlUpdate(&rc, 3200, false);
    EXPECT_DOUBLE_EQ(rc.dAverageSize, 3200.0) << "an inter picture on target after the intra one";
    EXPECT_EQ(rc.nQp, 13) << "the intra picture's bytes still count in the deviation; the carry passes 1";
}
