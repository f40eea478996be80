/*
 * Tests a filter that reduces noise over time by blending each frame with a history of earlier
 * output, byte by byte and in place. A state is created for one pixmap's format and size, given a
 * threshold, and then run on frame after frame, so each result depends on those before it.
 * Choosing a kernel form changes a setting shared by the whole program, which is why the tests
 * that do so end by selecting -1.
 */
#include "ZrPxNoiseReduction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZrPxKernels.h"
#include "ZrTestKernelForms.h"
#include "ZrTestPixmap.h"

namespace {

// One run of a 1-pixel XRGB8888 frame: history bytes aHistory, current bytes aCurrent.
uint8_t RunOne(int32_t aThreshold, uint8_t aHistory, uint8_t aCurrent)
{
    CZrTestPixmap frame(ZR_PIXMAP_XRGB8888, 1, 1);
    ZrPxNoiseReduction* nr = ZrPixmap_CreateNoiseReduction(frame.Get());
    ZrPixmap_SetThresholdToNR(nr, aThreshold);
    // The history is written directly, which puts the state where an earlier frame would have left
    // it.
    std::memset(nr->history, aHistory, 4);
    std::memset(frame.Row(0, 0), aCurrent, 4);
    nr->filter(nr, frame.Get());
    const uint8_t out = frame.Row(0, 0)[0];
    // Byte 3 of the history is compared with byte 0 of the frame, which covers both the stored
    // result and agreement between lanes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(nr->history)[3], out); // every byte alike, into the history too
    ZrPixmap_DestroyNoiseReduction(nr);
    return out;
}

TEST(ZrPxNoiseReductionTest, ThresholdsChooseTheBlend)
{
    for (int form : ZrTestKernelForms()) {
        ZrPx_SelectKernelForm(form);
        // A threshold of 10 gives a low limit of 6 and a high one of 10. A difference of 4 is
        // under both, so the history weighs three quarters.
        EXPECT_EQ(RunOne(10, 100, 104), 101); // (300 + 104 + 2) >> 2
        // A difference of 8 lies between 6 and 10: 316 * 21845 >> 16 is a division by three,
        // giving 105.
        EXPECT_EQ(RunOne(10, 100, 108), 105); // ((100 + 216) * 21845) >> 16
        // A difference of 11 exceeds the high limit, so the new byte replaces the history; the
        // next line does the same for a drop.
        EXPECT_EQ(RunOne(10, 100, 111), 111);
        EXPECT_EQ(RunOne(10, 100, 89), 89);
        EXPECT_EQ(RunOne(1, 100, 101), 100); // lanes 1 and 1: the quarter blend
        EXPECT_EQ(RunOne(1, 100, 102), 102);
        // With a threshold of 0 every difference is over the limit.
        EXPECT_EQ(RunOne(0, 100, 104), 104); // a new state passes frames unchanged
    }
    ZrPx_SelectKernelForm(-1);
    CZrTestPixmap frame(ZR_PIXMAP_XRGB8888, 1, 1);
    ZrPxNoiseReduction* nr = ZrPixmap_CreateNoiseReduction(frame.Get());
    ZrPixmap_SetThresholdToNR(nr, 10);
    EXPECT_EQ(nr->lowThreshold[3], 6);
    EXPECT_EQ(nr->highThreshold[0], 10);
    ZrPixmap_SetThresholdToNR(nr, 0);
    EXPECT_EQ(nr->lowThreshold[0], 0);
    ZrPixmap_DestroyNoiseReduction(nr);
}

TEST(ZrPxNoiseReductionTest, FormsAgreeOnWholeFrames)
{
    for (int32_t format : {ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB8888, ZR_PIXMAP_UYVY, ZR_PIXMAP_YUYV}) {
        // Widths just past 16 and 32 leave a rest that whole vector blocks do not cover.
        for (int32_t width : {1, 5, 17, 33}) {
            std::vector<uint8_t> results[ZR_PX_FORM_COUNT];
            for (int form : ZrTestKernelForms()) {
                ZrPx_SelectKernelForm(form);
                CZrTestPixmap frame(format, width, 3, 3);
                ZrPxNoiseReduction* nr = ZrPixmap_CreateNoiseReduction(frame.Get());
                ASSERT_NE(nr, nullptr);
                ZrPixmap_SetThresholdToNR(nr, 20);
                for (uint32_t seed = 1; seed <= 3; ++seed) {
                    frame.FillRandom(seed);
                    ZrPixmap_RunNoiseReduction(nr, frame.Get());
                    // Close frames: a small change of the first.
                    frame.Fill(
                        [&](int, int64_t aRow, int64_t aByte) { return int(frame.Row(0, aRow)[aByte]) ^ int(seed); });
                    // Flipping bits with a seed of 1 .. 3 moves a byte by at most 3, well under
                    // the threshold of 20, so this run blends where the random frame mostly passes
                    // through.
                    ZrPixmap_RunNoiseReduction(nr, frame.Get());
                }
                EXPECT_TRUE(frame.PaddingIntact()) << format << " width " << width;
                results[form] = frame.PlaneBytes(0);
                const auto* h = reinterpret_cast<const uint8_t*>(nr->history);
                // The history is compared along with the picture, since a form that differs only
                // there would spoil the following frame.
                results[form].insert(results[form].end(), h, h + 4 * nr->historyWords);
                ZrPixmap_DestroyNoiseReduction(nr);
            }
            for (int form : ZrTestKernelForms()) {
                // Form 0 is the yardstick for the others.
                EXPECT_EQ(results[form], results[0]) << format << " width " << width << " form " << form;
            }
        }
    }
    ZrPx_SelectKernelForm(-1);
}

TEST(ZrPxNoiseReductionTest, StatesFitTheirFormatAndGeometry)
{
    CZrTestPixmap rgb(ZR_PIXMAP_RGB888, 5, 3);
    ZrPxNoiseReduction* nr = ZrPixmap_CreateNoiseReduction(rgb.Get());
    ASSERT_NE(nr, nullptr);
    EXPECT_EQ(nr->historyWords, 4u * 3); // 5 pixels: 15 bytes in 4 words
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nr->history) % 16, 0u);
    EXPECT_EQ(std::vector<uint32_t>(nr->history, nr->history + 12), std::vector<uint32_t>(12, 0u));
    // An exactly sized RGB888 frame (pitch 15): the last word of a row stays inside the row.
    rgb.FillRandom(1);
    ZrPixmap_SetThresholdToNR(nr, 64);
    ZrPixmap_RunNoiseReduction(nr, rgb.Get());

    CZrTestPixmap uyvy(ZR_PIXMAP_UYVY, 640, 480);
    EXPECT_EQ(ZrPixmap_ResetNoiseReduction(nr, uyvy.Get()), 1);
    // Two bytes a pixel make 1280 bytes a row, which is 320 words.
    EXPECT_EQ(nr->historyWords, 320u * 480);
    EXPECT_EQ(nr->highThreshold[0], 64); // the thresholds stay
    for (int32_t format : {ZR_PIXMAP_YUV420, ZR_PIXMAP_RGB565}) {
        CZrTestPixmap other(format, 4, 4);
        EXPECT_EQ(ZrPixmap_CreateNoiseReduction(other.Get()), nullptr);
    }
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, 4, 4);
    // A refused reset returns 0 and drops the old history, yet the state can still be destroyed.
    EXPECT_EQ(ZrPixmap_ResetNoiseReduction(nr, yuv.Get()), 0);
    EXPECT_EQ(nr->history, nullptr);
    EXPECT_EQ(nr->historyWords, 0u);
    ZrPixmap_DestroyNoiseReduction(nr);
    ZrPixmap_DestroyNoiseReduction(nullptr);
    EXPECT_EQ(ZrPixmap_CreateNoiseReduction(nullptr), nullptr);
}

} // namespace
