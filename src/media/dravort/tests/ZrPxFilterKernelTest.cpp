/*
 * Checks the resampling kernels at three levels: single weights, the integer and float weight
 * tables built from them, and the sorting of output positions by which source edges their taps
 * cross. Tables hold 256 phases with one weight per tap, and 16384 stands for 1.0 in the integer
 * form. The classifier is compared with ByDefinition, a slow model that looks at one output at a
 * time, on random spans from a fixed seed. Hand-picked spans then cover a source narrower than the
 * kernel, which the random test leaves out.
 */
#include "ZrPxFilterKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Mode 3 has no case of its own: it reaches Lanczos3 through the default branch, as would an
// unknown mode. aC matters to the cubic kernel alone.
std::unique_ptr<ZrPxFilterKernel> Kernel(int32_t aMode, double aScale, double aC = -0.75)
{
    switch (aMode) {
    case ZR_PX_FILTER_LINEAR:
        return std::unique_ptr<ZrPxFilterKernel>(new ZrPxLinearKernel(aScale));
    case ZR_PX_FILTER_CUBIC:
        return std::unique_ptr<ZrPxFilterKernel>(new ZrPxCubicKernel(aScale, aC));
    default:
        return std::unique_ptr<ZrPxFilterKernel>(new ZrPxLanczos3Kernel(aScale));
    }
}

// Row p starts at p * taps, the layout Row relies on. A failed build is reported by EXPECT_TRUE,
// but the table is still returned.
std::vector<int32_t> IntTable(const ZrPxFilterKernel& aKernel)
{
    std::vector<int32_t> table(aKernel.GetTaps() * 256);
    EXPECT_TRUE(ZrPx_BuildIntWeightTable(table.data(), &aKernel));
    return table;
}

std::vector<int32_t> Row(const std::vector<int32_t>& aTable, uint32_t aTaps, int aPhase)
{
    return {aTable.begin() + aPhase * aTaps, aTable.begin() + (aPhase + 1) * aTaps};
}

TEST(ZrPxFilterKernelTest, TapCountsAndPhaseRows)
{
    struct Case
    {
        int32_t mode;
        double scale;
        uint32_t taps;
    };
    // Shrinking widens the kernel by 1 / scale, and the count is rounded up to an even number:
    // linear at 1 / 1.5 covers 2 x 1.5 = 3 samples and gets 4 taps.
    for (const Case& c : {Case{1, 1.0, 2}, Case{2, 1.0, 4}, Case{3, 1.0, 6}, Case{1, 0.5, 4}, Case{1, 1.0 / 3.0, 6},
                          Case{2, 0.5, 8}, Case{3, 0.5, 12}, Case{3, 1.0 / 3.0, 18}, Case{1, 1.0 / 1.5, 4}}) {
        EXPECT_EQ(Kernel(c.mode, c.scale)->GetTaps(), c.taps) << c.mode << " " << c.scale;
    }
    const auto linear = IntTable(ZrPxLinearKernel(1.0));
    EXPECT_EQ(Row(linear, 2, 0), (std::vector<int32_t>{16384, 0}));
    EXPECT_EQ(Row(linear, 2, 128), (std::vector<int32_t>{8192, 8192}));
    // Phase 64 of 256 is a quarter of the way to the next sample, so the weights are 3/4 and 1/4
    // of 16384.
    EXPECT_EQ(Row(linear, 2, 64), (std::vector<int32_t>{12288, 4096}));
    const auto cubic = IntTable(ZrPxCubicKernel(1.0, -0.75));
    EXPECT_EQ(Row(cubic, 4, 0), (std::vector<int32_t>{0, 16384, 0, 0}));
    const auto lanczos = IntTable(ZrPxLanczos3Kernel(1.0));
    EXPECT_EQ(Row(lanczos, 6, 0), (std::vector<int32_t>{0, 0, 16384, 0, 0, 0}));
    // A symmetric kernel gives mirrored rows at mirrored phases (to one step of rounding).
    const auto r64 = Row(lanczos, 6, 64), r192 = Row(lanczos, 6, 192);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(r64[i], r192[5 - i], 1) << i;
    }
}

TEST(ZrPxFilterKernelTest, KernelValues)
{
    // Linear is twice the triangle; cubic convolution and Lanczos3 at their knots.
    EXPECT_DOUBLE_EQ(double(ZrPxLinearKernel(1.0).Weight(0.25)), 1.5);
    // The scale multiplies the distance before the triangle is taken: 2 x (1 - 0.5 x 1.0) = 1.
    EXPECT_DOUBLE_EQ(double(ZrPxLinearKernel(0.5).Weight(1.0)), 1.0);
    EXPECT_DOUBLE_EQ(double(ZrPxLinearKernel(1.0).Weight(-2.0)), 0.0);
    const ZrPxCubicKernel cubic(1.0, -0.5);
    EXPECT_DOUBLE_EQ(double(cubic.Weight(0.0)), 1.0);
    EXPECT_DOUBLE_EQ(double(cubic.Weight(1.0)), 0.0);
    // With c = -0.5 the inner piece is 1.5x^3 - 2.5x^2 + 1, at 0.5 giving 0.1875 - 0.625 + 1 =
    // 0.5625.
    EXPECT_DOUBLE_EQ(double(cubic.Weight(0.5)), 0.5625);
    EXPECT_DOUBLE_EQ(double(cubic.Weight(1.5)), -0.0625);
    EXPECT_DOUBLE_EQ(double(cubic.Weight(2.5)), 0.0);
    const ZrPxLanczos3Kernel lanczos(1.0);
    EXPECT_DOUBLE_EQ(double(lanczos.Weight(0.0)), 1.0);
    EXPECT_NEAR(double(lanczos.Weight(1.0)), 0.0, 1e-15);
    EXPECT_NEAR(double(lanczos.Weight(0.5)), std::sin(M_PI / 2) / (M_PI / 2) * std::sin(M_PI / 6) / (M_PI / 6), 1e-12);
    EXPECT_DOUBLE_EQ(double(lanczos.Weight(3.0)), 0.0);
    EXPECT_DOUBLE_EQ(double(lanczos.Weight(-3.5)), 0.0);
}

TEST(ZrPxFilterKernelTest, WeightsSumToOne)
{
    for (int32_t mode : {1, 2, 3}) {
        for (double scale : {1.0, 0.5, 1.0 / 3.0, 0.4}) {
            const auto k = Kernel(mode, scale);
            const uint32_t n = k->GetTaps();
            std::vector<float> f(n * 256);
            ZrPx_BuildFloatWeightTable(f.data(), k.get());
            const auto t = IntTable(*k);
            for (int p = 0; p < 256; ++p) {
                double fs = 0;
                int32_t is = 0;
                for (uint32_t i = 0; i < n; ++i) {
                    fs += f[p * n + i];
                    is += t[p * n + i];
                }
                EXPECT_NEAR(fs, 1.0, 1e-6) << mode << " " << scale << " " << p;
                // Each weight is rounded on its own and can be off by half a step, so n of them
                // can miss 16384 by up to n / 2.
                EXPECT_NEAR(is, 16384, n / 2) << mode << " " << scale << " " << p;
            }
        }
    }
}

TEST(ZrPxFilterKernelTest, CubicSharpnessLobesAndUncorrectedSums)
{
    // The outer cubic piece is a multiple of c, so c = 0 removes the negative lobes and leaves no
    // weight below zero.
    const auto flat = IntTable(ZrPxCubicKernel(1.0, 0.0));
    for (int32_t w : flat) {
        EXPECT_GE(w, 0);
    }
    const auto sharp = IntTable(ZrPxCubicKernel(1.0, -0.75));
    bool negativeOuter = false, off = false;
    for (int p = 1; p < 256; ++p) {
        negativeOuter |= sharp[p * 4] < 0 && sharp[p * 4 + 3] < 0;
        const int32_t sum = sharp[p * 4] + sharp[p * 4 + 1] + sharp[p * 4 + 2] + sharp[p * 4 + 3];
        EXPECT_LE(std::abs(sum - 16384), 1) << p;
        off |= sum != 16384;
    }
    EXPECT_TRUE(negativeOuter);
    // Nothing corrects the rounded weights.
    EXPECT_TRUE(off);
}

TEST(ZrPxFilterKernelTest, PackWeightPairs)
{
    std::vector<int32_t> t{16384, 0, -1234, 5000, 100, -7};
    ZrPx_PackWeightPairs(t.data(), 3);
    EXPECT_EQ(uint32_t(t[0]), 0x00004000u);
    EXPECT_EQ(t[1], t[0]);
    // The first weight of a pair goes in the low 16 bits and the second in the high 16. Without
    // the mask, the sign bits of -1234 would overwrite the 5000 above it.
    EXPECT_EQ(uint32_t(t[2]), (5000u << 16) | (uint32_t(-1234) & 0xFFFF));
    EXPECT_EQ(t[3], t[2]);
    EXPECT_EQ(uint32_t(t[4]), 0xFFF90064u);
    EXPECT_EQ(t[5], t[4]);
}

// Each output classified by its taps, the way the runs are defined.
ZrPxSpanRuns ByDefinition(int32_t aCount, int32_t aStart, int32_t aStep, int32_t aW, int32_t aTaps)
{
    ZrPxSpanRuns r{};
    r.count = aCount;
    bool startSet = false;
    for (int32_t k = 0; k < aCount; ++k) {
        // Positions are 16.16 fixed point. The shift below rounds down, also for negative values:
        // -32768 (-0.5) gives a first tap of -1, not 0.
        const int64_t pos = int64_t{aStart} + int64_t{k} * aStep;
        const int64_t first = pos >> 16, last = first + aTaps - 1;
        // The last tap at sample 0 or before means that clamping turns every tap into sample 0.
        // With 4 taps this holds up to first = -3.
        if (last <= 0) {
            ++r.fullLeft;
            continue;
        }
        if (!startSet) {
            r.start = int32_t(pos);
            startSet = true;
        }
        if (first >= aW - 1) {
            ++r.fullRight;
        } else if (first < 0) {
            ++r.partLeft;
        } else if (last <= aW - 1) {
            ++r.inside;
        } else {
            ++r.partRight;
        }
    }
    // With no output past the left run, start is the position that would follow it; for a count of
    // zero that is aStart itself.
    if (!startSet) {
        r.start = int32_t(aStart + int64_t{aStep} * r.fullLeft);
    }
    return r;
}

TEST(ZrPxFilterKernelTest, ClassifierMatchesTapDefinitions)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        // The source is at least as wide as the kernel here, so a span that begins before sample 0
        // ends by sample taps - 2 and cannot cross the right edge too. That is why partBoth must
        // stay 0 below.
        const int32_t taps = 2 * int32_t(1 + rng() % 9), w = taps + int32_t(rng() % 40);
        const int32_t count = int32_t(rng() % 60), step = int32_t(4096 + rng() % (4 * 65536));
        const int32_t start = int32_t(rng() % (80 * 65536)) - 30 * 65536;
        ZrPxSpanRuns runs{};
        runs.SetStep(step);
        ZrPx_ClassifySpans(&runs, count, start, w, taps);
        const ZrPxSpanRuns want = ByDefinition(count, start, step, w, taps);
        ASSERT_EQ(runs.count, count);
        ASSERT_EQ(runs.fullLeft, want.fullLeft) << i;
        ASSERT_EQ(runs.partLeft, want.partLeft) << i;
        ASSERT_EQ(runs.inside, want.inside) << i;
        ASSERT_EQ(runs.partRight, want.partRight) << i;
        ASSERT_EQ(runs.fullRight, want.fullRight) << i;
        ASSERT_EQ(runs.partBoth, 0);
        ASSERT_EQ(runs.start, want.start) << i;
    }
}

TEST(ZrPxFilterKernelTest, ClassifierEdgeCases)
{
    ZrPxSpanRuns r{};
    r.SetStep(65536);
    ZrPx_ClassifySpans(&r, 10, 2 * 65536, 20, 4); // wholly inside
    EXPECT_EQ(r.inside, 10);
    EXPECT_EQ(r.start, 2 * 65536);
    // The same struct is reused: the step set above stays in force, while the counts must be
    // computed afresh, or the 10 inside outputs of the first call would still show.
    ZrPx_ClassifySpans(&r, 5, -40 * 65536, 20, 4); // wholly left
    EXPECT_EQ(r.fullLeft, 5);
    EXPECT_EQ(r.inside + r.partLeft + r.partRight + r.fullRight + r.partBoth, 0);
    // A 3-sample source under a 6-tap kernel: whatever is not wholly outside crosses both edges.
    r.SetStep(32768);
    // The start is -2.25 and the step 0.5, so first taps run from -3 to 0 and last taps from 2 to
    // 5. None of the six is wholly outside. With fewer samples than taps they are expected in
    // partBoth, even the first, whose taps end exactly on the last sample.
    ZrPx_ClassifySpans(&r, 6, 32768 - 6 * 32768 + 16384, 3, 6);
    EXPECT_EQ(r.partLeft + r.inside + r.partRight, 0);
    EXPECT_EQ(r.fullLeft + r.partBoth + r.fullRight, 6);
    EXPECT_GT(r.partBoth, 0);
}

} // namespace
