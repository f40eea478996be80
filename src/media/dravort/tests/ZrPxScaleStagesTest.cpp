/*
 * Feeds small byte planes through the horizontal and vertical scaling stages and compares the rows
 * pulled out with values computed by hand. Scale does this for one stage: it builds a graph with a
 * plane source, adds the stage, configures it on that source and pulls the output. The tests cover
 * the filter weights and edge repeats, the output sizes, the agreement of the SIMD form with the
 * plain one, and a four-stage chain that enlarges a plane and reduces it again. Sizes are asked
 * for and rows pulled only after Configure has linked a stage to its source.
 */
#include "ZrPxScaleStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "ZrTestStageGraph.h"

namespace {

// Given to each source, and Scale expects the stage to report the same code: scaling changes the
// size, not the format.
const ZrPxCode kScalePlane = ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 2, ZR_PX_SPACE_YCC601);

// A w x h plane of aBytes through a stage of class T in form aForm: the output, row after row.
template <class T>
std::vector<uint8_t> Scale(int32_t aForm, const std::vector<uint8_t>& aBytes, int32_t aWidth, int32_t aHeight,
                           int32_t* aOutWidth = nullptr, int32_t* aOutHeight = nullptr)
{
    // The stage pointers are used only while this graph is alive; the pulled bytes leave as a
    // vector of their own.
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(aBytes, aWidth, aWidth, kScalePlane);
    // The source is not told the height, so this catches a caller whose byte count does not match
    // its width and height.
    EXPECT_EQ(plane->GetHeight(0), aHeight);
    T* stage = graph.Add<T>(aForm);
    stage->Configure(plane, 0);
    EXPECT_EQ(stage->GetFormatCode(0), kScalePlane);
    if (aOutWidth) {
        *aOutWidth = stage->GetWidth(0);
    }
    if (aOutHeight) {
        *aOutHeight = stage->GetHeight(0);
    }
    return CZrTestStageGraph::Pull(stage, 0, stage->GetWidth(0));
}

// Repeats each value across a whole row, so vertical results can be written as one number per row.
std::vector<uint8_t> Rows(std::initializer_list<uint8_t> aValues, int32_t aWidth)
{
    std::vector<uint8_t> v;
    for (uint8_t b : aValues) {
        v.insert(v.end(), size_t(aWidth), b);
    }
    return v;
}

TEST(ZrPxScaleStagesTest, RowRuleVectors)
{
    for (int32_t form : {ZR_PX_STAGE_FORM_PLAIN, ZR_PX_STAGE_FORM_SIMD}) {
        // Weights 1 2 1 centred on pixels 0, 2 and 4, edges repeated: (10 + 2 * 10 + 20 + 2) >> 2
        // = 13 and (40 + 2 * 50 + 50 + 2) >> 2 = 48.
        EXPECT_EQ(Scale<ZrPxHorzHalveStage>(form, {10, 20, 30, 40, 50}, 5, 1), (std::vector<uint8_t>{13, 30, 48}));
        const std::vector<uint8_t> six{10, 20, 30, 40, 50, 60};
        // Weights 1 4 6 4 1 centred on pixels 0 and 4. The repeated edge collects the weights that
        // fall outside: pixel 0 gets 1 + 4 + 6 = 11, and at the right end pixel 5 gets 4 + 1 = 5.
        EXPECT_EQ(Scale<ZrPxHorzQuarterStage>(form, six, 6, 1),
                  (std::vector<uint8_t>{uint8_t((11 * 10 + 4 * 20 + 30 + 8) >> 4),
                                        uint8_t((30 + 4 * 40 + 6 * 50 + 5 * 60 + 8) >> 4)}));
        // Even outputs copy a source pixel and odd ones take the mean with the next; the last
        // pixel has no next and repeats.
        EXPECT_EQ(Scale<ZrPxHorzDoubleStage>(form, {10, 20}, 2, 1), (std::vector<uint8_t>{10, 15, 20, 20}));
        // Steps of a quarter between neighbours: 63.75, 127.5 and 191.25 round to 64, 128 and 191,
        // then the last pixel fills its group.
        EXPECT_EQ(Scale<ZrPxHorzQuadrupleStage>(form, {0, 255}, 2, 1),
                  (std::vector<uint8_t>{0, 64, 128, 191, 255, 255, 255, 255}));
        // Unlike the horizontal doubler, outputs sit a quarter row either side of each source row,
        // blending 3:1 and 1:3: 255 / 4 rounds to 64.
        EXPECT_EQ(Scale<ZrPxVertDoubleStage>(form, {0, 255}, 1, 2), (std::vector<uint8_t>{0, 64, 191, 255}));
        // 7:1, 5:3, 3:5, 1:7 from y/4 - 3/8: rows 0 and 1 are reached at outputs 2 and 6.
        EXPECT_EQ(Scale<ZrPxVertQuadrupleStage>(form, {0, 255}, 1, 2),
                  (std::vector<uint8_t>{0, 0, 32, 96, 159, 223, 255, 255}));
        // With one pixel every weight lands on it, so the value must come back unchanged.
        EXPECT_EQ(Scale<ZrPxHorzHalveStage>(form, {77}, 1, 1), (std::vector<uint8_t>{77}));
        EXPECT_EQ(Scale<ZrPxHorzQuarterStage>(form, {16, 32}, 2, 1),
                  (std::vector<uint8_t>{(11 * 16 + 5 * 32 + 8) >> 4}));
    }
}

TEST(ZrPxScaleStagesTest, VerticalReductionsRepeatTheLastRowAndSizeTheirOutput)
{
    int32_t w = 0, h = 0;
    // Height 5: three rows; the third reads rows 3, 4, 5, 6, the last two answered by row 4.
    const std::vector<uint8_t> halved = Scale<ZrPxVertHalveStage>(0, Rows({0, 8, 16, 24, 32}, 3), 3, 5, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    // Weights 1 3 3 1 over rows 2k - 1 to 2k + 2. The first output repeats row 0 above the top: (0
    // + 0 + 24 + 16 + 4) >> 3 = 5.
    EXPECT_EQ(halved, Rows({uint8_t((0 + 3 * 0 + 3 * 8 + 16 + 4) >> 3), uint8_t((8 + 3 * 16 + 3 * 24 + 32 + 4) >> 3),
                            uint8_t((24 + 3 * 32 + 3 * 32 + 32 + 4) >> 3)},
                           3));
    Scale<ZrPxVertQuarterStage>(0, Rows({1, 2, 3, 4, 5, 6}, 2), 2, 6, &w, &h);
    EXPECT_EQ(h, 2);
    // Six rows gave two outputs, but five give only one. The horizontal quarter stage below rounds
    // up instead: width 9 gives 3, centred on pixels 0, 4 and 8.
    const std::vector<uint8_t> quartered = Scale<ZrPxVertQuarterStage>(0, Rows({0, 0, 128, 0, 0}, 1), 1, 5, &w, &h);
    EXPECT_EQ(h, 1);
    // Rows 0, 0, 0, 1, 2, 3, 4, 4 under 1 7 21 35 35 21 7 1.
    EXPECT_EQ(quartered, (std::vector<uint8_t>{uint8_t((35 * 128 + 64) >> 7)}));
    Scale<ZrPxHorzQuarterStage>(0, std::vector<uint8_t>(9), 9, 1, &w, &h);
    EXPECT_EQ(w, 3);
    Scale<ZrPxHorzHalveStage>(0, std::vector<uint8_t>(9), 9, 1, &w, &h);
    EXPECT_EQ(w, 5);
}

struct ScaleCase
{
    const char* name;
    // Default arguments are not carried by a function pointer, so callers must pass all six.
    std::vector<uint8_t> (*run)(int32_t, const std::vector<uint8_t>&, int32_t, int32_t, int32_t*, int32_t*);
};
const ScaleCase kScaleCases[] = {
    {"HorzHalve", &Scale<ZrPxHorzHalveStage>},   {"HorzQuarter", &Scale<ZrPxHorzQuarterStage>},
    {"HorzDouble", &Scale<ZrPxHorzDoubleStage>}, {"HorzQuadruple", &Scale<ZrPxHorzQuadrupleStage>},
    {"VertHalve", &Scale<ZrPxVertHalveStage>},   {"VertQuarter", &Scale<ZrPxVertQuarterStage>},
    {"VertDouble", &Scale<ZrPxVertDoubleStage>}, {"VertQuadruple", &Scale<ZrPxVertQuadrupleStage>},
};

TEST(ZrPxScaleStagesTest, EveryFormEqualsThePlainFormAtWidthsOneToForty)
{
    std::mt19937 rng(41);
    for (const ScaleCase& c : kScaleCases) {
        // Widths up to 40 bring both very short rows and many different remainders after whole
        // vectors.
        for (int32_t w = 1; w <= 40; ++w) {
            for (int32_t h : {1, 2, 5, 9}) {
                std::vector<uint8_t> plane(size_t(w) * size_t(h));
                for (auto& b : plane) {
                    b = static_cast<uint8_t>(rng());
                }
                // Extremes too: the SIMD bodies must not overflow their lanes.
                plane[0] = 255;
                // For a 1x1 plane this is the same byte as the 255 above, and 0 wins.
                plane[plane.size() - 1] = 0;
                int32_t pw = 0, ph = 0, sw = 0, sh = 0;
                const std::vector<uint8_t> plain = c.run(ZR_PX_STAGE_FORM_PLAIN, plane, w, h, &pw, &ph);
                const std::vector<uint8_t> simd = c.run(ZR_PX_STAGE_FORM_SIMD, plane, w, h, &sw, &sh);
                // Vector equality covers the length as well as every byte, so a form with another
                // output size fails here too.
                ASSERT_EQ(simd, plain) << c.name << " " << w << "x" << h;
                ASSERT_EQ(size_t(pw) * size_t(ph), plain.size());
            }
        }
    }
}

// Expanding and then reducing by the same factor comes back within one step: outputs sit where the rules say.
TEST(ZrPxScaleStagesTest, ExpandingThenReducingRestoresThePlane)
{
    // Odd sizes survive the trip: 37x11 doubles to 74x22 and halves back to 37x11.
    const int32_t w = 37, h = 11;
    std::vector<uint8_t> plane(size_t(w) * h);
    // Smooth content, as chroma is.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Values stay within 68 to 188, so no clamping disturbs the comparison.
            plane[size_t(y) * w + x] = static_cast<uint8_t>(128 + 60 * std::sin(x * 0.2 + y * 0.25));
        }
    }
    CZrTestStageGraph graph;
    ZrPxPlaneSource* source = graph.Plane(plane, w, w, kScalePlane);
    ZrPxHorzDoubleStage* wide = graph.Add<ZrPxHorzDoubleStage>();
    wide->Configure(source, 0);
    ZrPxVertDoubleStage* tall = graph.Add<ZrPxVertDoubleStage>();
    tall->Configure(wide, 0);
    ZrPxVertHalveStage* shorter = graph.Add<ZrPxVertHalveStage>();
    shorter->Configure(tall, 0);
    ZrPxHorzHalveStage* back = graph.Add<ZrPxHorzHalveStage>();
    back->Configure(shorter, 0);
    ASSERT_EQ(back->GetWidth(0), w);
    ASSERT_EQ(back->GetHeight(0), h);
    // Pulling from the last stage draws the rows through all four stages back to the source.
    const std::vector<uint8_t> out = CZrTestStageGraph::Pull(back, 0, w);
    ASSERT_EQ(out.size(), plane.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Interior samples; the last column and row see the repeated edge.
        if (int32_t(i % w) < w - 1 && int32_t(i / w) > 0 && int32_t(i / w) < h - 1) {
            // The trip smooths slightly instead of being exact: across, doubling then 1 2 1 gives
            // (left + 6 * pixel + right) / 8. On this gentle wave that and the rounding of four
            // stages stay within 3; noisy content would not.
            ASSERT_NEAR(out[i], plane[i], 3) << i;
        }
    }
    // The chain's rings: each vertical stage asked its source for the rows its rule reads.
    EXPECT_EQ(tall->WindowFirst(), -2);
    EXPECT_EQ(tall->WindowLast(), 2);
    EXPECT_EQ(wide->WindowFirst(), -2); // forwarded through the vertical doubler
}

} // namespace
