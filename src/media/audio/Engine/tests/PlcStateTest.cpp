/*
 * The tests feed PlcState frame by frame and compare its output with the input shifted by Delay().
 * AddToHistory takes a received frame and overwrites it with the delayed output, while Conceal
 * fills a frame for one that was lost; both advance the same history, so they must be called in
 * stream order, once per frame. The delay leaves room to blend the start of a loss into sound not
 * yet played. After a loss the next good frame fades in over an overlap that grows with the number
 * of erased frames.
 */
#include "PlcState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

int16_t Tone(int aIndex)
{
    // 200 Hz at 8 kHz: a period of 40 samples.
    return static_cast<int16_t>(std::lround(10000.0 * std::sin(2 * 3.14159265358979 * aIndex / 40.0)));
}

// Plays frames of the tone through the state; lost frames are concealed. Returns the output stream.
std::vector<int16_t> Play(PlcState& aPlc, int aFrames, const std::vector<bool>& aLost)
{
    const int n = aPlc.FrameSize();
    std::vector<int16_t> out;
    for (int f = 0; f < aFrames; ++f) {
        std::vector<int16_t> frame(static_cast<size_t>(n));
        // Frames past the end of aLost count as received, so a caller lists losses only as far as
        // it needs.
        if (f < static_cast<int>(aLost.size()) && aLost[static_cast<size_t>(f)]) {
            aPlc.Conceal(frame.data());
        } else {
            for (int i = 0; i < n; ++i)
                frame[static_cast<size_t>(i)] = Tone(f * n + i);
            aPlc.AddToHistory(frame.data());
        }
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

TEST(PlcState, GoodFramesComeOutDelayedByAQuarterOfTheLongestPeriod)
{
    for (const int rate : {8000, 16000}) {
        SCOPED_TRACE(rate);
        PlcState plc;
        ASSERT_TRUE(plc.Init(rate));
        const int n = plc.FrameSize();
        // Both are 3.75 ms: 30 samples at 8 kHz and 60 at 16 kHz.
        EXPECT_EQ(rate == 8000 ? 30 : 60, plc.Delay());
        std::vector<int16_t> out;
        for (int f = 0; f < 3; ++f) {
            std::vector<int16_t> frame(static_cast<size_t>(n), 0);
            // A single impulse in an otherwise silent stream shows the exact shift. At 8 kHz it
            // goes in at 80 + 5 and must come out at 115, and every other sample must stay 0.
            if (f == 1)
                frame[5] = 12345;
            plc.AddToHistory(frame.data());
            out.insert(out.end(), frame.begin(), frame.end());
        }
        for (int i = 0; i < static_cast<int>(out.size()); ++i)
            EXPECT_EQ(i == n + 5 + plc.Delay() ? 12345 : 0, out[static_cast<size_t>(i)]) << i;
    }
}

TEST(PlcState, OneLostFrameCarriesTheTonesPeriodOn)
{
    PlcState plc;
    ASSERT_TRUE(plc.Init(8000));
    std::vector<bool> lost(12, false);
    // Eight good frames come first, so the history holds 640 samples, or 16 periods of the tone,
    // to take the pitch from.
    lost[8] = true;
    const std::vector<int16_t> out = Play(plc, 12, lost);
    const int delay = plc.Delay();
    // The concealed frame and the join back into the signal follow the tone.
    for (int t = 8 * 80; t < 10 * 80; ++t)
        EXPECT_NEAR(Tone(t - delay), out[static_cast<size_t>(t)], 300) << t;
}

TEST(PlcState, LongLossEndsInSilenceAndTheNextFrameFadesInOverTheGrownOverlap)
{
    PlcState plc;
    ASSERT_TRUE(plc.Init(8000));
    std::vector<bool> lost(6, false);
    for (int f = 6; f < 14; ++f)
        lost.push_back(true);
    std::vector<int16_t> out = Play(plc, 14, lost);
    const int delay = plc.Delay();
    // Frames 6..11 are the first six erased; the seventh (frame 12) on is silent, past the delay.
    for (int t = 12 * 80 + delay; t < 14 * 80; ++t)
        EXPECT_EQ(0, out[static_cast<size_t>(t)]) << t;
    // Sample 900 lies inside the sixth erased frame, where the fading sound must not have reached
    // zero yet.
    EXPECT_NE(0, out[static_cast<size_t>(11 * 80 + delay - 10)]);

    // A steady level after the loss: the fade runs over the whole frame (overlap 10 + 7 × 32, at most 80).
    std::vector<int16_t> frame(80, 16000);
    plc.AddToHistory(frame.data());
    std::vector<int16_t> next(80, 16000);
    // The output lags by 30 samples, so the 80-sample fade ends at 110, in the second frame's
    // output.
    plc.AddToHistory(next.data());
    std::vector<int16_t> stream = frame;
    stream.insert(stream.end(), next.begin(), next.end());
    // The ramp starts from silence and is linear: 200 at i = 0, 8000 at i = 39 and 16000 at i =
    // 79.
    for (int i = 0; i < 80; ++i)
        EXPECT_NEAR(16000.0 * (i + 1) / 80.0, stream[static_cast<size_t>(delay + i)], 2.0) << i;
    EXPECT_EQ(16000, stream[static_cast<size_t>(delay + 80)]);
}

TEST(PlcState, ShortLossFadesInOverTheFirstOverlapOnly)
{
    PlcState plc;
    ASSERT_TRUE(plc.Init(8000));
    std::vector<bool> lost(8, false);
    lost.push_back(true);
    lost.push_back(true);
    std::vector<int16_t> out = Play(plc, 10, lost);
    // Two erasures: 10 + 32 samples of fade, then the frame as it came.
    std::vector<int16_t> frame(80);
    for (int i = 0; i < 80; ++i)
        frame[static_cast<size_t>(i)] = Tone(10 * 80 + i);
    // AddToHistory overwrites its argument, so the input is kept for the comparison.
    const std::vector<int16_t> original = frame;
    plc.AddToHistory(frame.data());
    // A silent frame pushes out the last 30 samples that the delay still holds.
    std::vector<int16_t> next(80, 0);
    plc.AddToHistory(next.data());
    std::vector<int16_t> stream = frame;
    stream.insert(stream.end(), next.begin(), next.end());
    for (int i = 42; i < 80; ++i)
        EXPECT_EQ(original[static_cast<size_t>(i)], stream[static_cast<size_t>(plc.Delay() + i)]) << i;
}

TEST(PlcState, OtherRatesKeepTheLastParameters)
{
    PlcState plc;
    ASSERT_TRUE(plc.Init(16000));
    // Init succeeds for a rate it has no parameters for and leaves the 16 kHz ones in force, so
    // the frame stays at 160 samples, not 320.
    ASSERT_TRUE(plc.Init(32000));
    EXPECT_EQ(160, plc.FrameSize());
    EXPECT_EQ(60, plc.Delay());
}

} // namespace
