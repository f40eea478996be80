/*
 * Tests the stages that apply colour matrices: RGB to YCbCr, YCbCr back to packed or float RGB,
 * and BT.601 to BT.709 and back. Splitters and standard converters put out Cr, Y, Cb on ports 0,
 * 1, 2, while stages with three inputs are linked in the order Y, Cb, Cr, so chained results are
 * passed on as [1], [2], [0]. MatrixSplit and MatrixCombine build a small graph for one row and
 * pull its ports. Known colours fix exact values; random pixels and a full RGB cube bound the
 * differences between forms and between routes.
 */
#include "ZrPxMatrixStages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ZrPxKernels.h"
#include "ZrTestKernelForms.h"
#include "ZrTestStageGraph.h"

namespace {

// The ports of a stage of class T, one row each, from one XRGB8888 row or from three planes (Y, Cb, Cr) of
// samples of type S.
template <class T, class Out>
std::vector<std::vector<Out>> MatrixSplit(int32_t aForm, const std::vector<uint8_t>& aXrgb)
{
    CZrTestStageGraph graph;
    // Four bytes make a pixel, and the whole vector is one row, so its size also serves as the
    // pitch.
    const int32_t w = static_cast<int32_t>(aXrgb.size() / 4);
    ZrPxPlaneSource* plane =
        graph.Plane(aXrgb, static_cast<int32_t>(aXrgb.size()), w, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    T* stage = graph.Add<T>(aForm);
    stage->Link(plane, 0);
    std::vector<std::vector<Out>> ports;
    // The ports are pulled one after another from the same stage, so the later pulls meet a stage
    // that has already produced this row.
    for (int32_t p = 0; p < 3; ++p) {
        ports.push_back(CZrTestStageGraph::PullAs<Out>(stage, p, w));
    }
    return ports;
}

// Feeds three one-row planes to a stage and collects aPorts outputs. The sample type picks the
// layout: 4-byte samples are taken as float, others as bytes. aOutPerPixel is 4 for packed RGB,
// where a single port holds whole pixels, and 1 for planar results. aCb and aCr must be as long as
// aY, which alone sets the width.
template <class T, class S, class Out>
std::vector<std::vector<Out>> MatrixCombine(int32_t aForm, const std::vector<S>& aY, const std::vector<S>& aCb,
                                            const std::vector<S>& aCr, int32_t aPorts, int32_t aOutPerPixel)
{
    CZrTestStageGraph graph;
    const int32_t w = static_cast<int32_t>(aY.size());
    const int32_t layout = sizeof(S) == 4 ? ZR_PX_LAYOUT_FLOAT : ZR_PX_LAYOUT_BYTE;
    ZrPxNode* planes[3];
    const std::vector<S>* values[3] = {&aY, &aCb, &aCr};
    for (int i = 0; i < 3; ++i) {
        planes[i] = graph.PlaneOf(*values[i], w, 1, ZrPxCode_Make(layout, 1, ZR_PX_SPACE_YCC601));
    }
    T* stage = graph.Add<T>(aForm);
    stage->Link(planes[0], 0, planes[1], 0, planes[2], 0);
    std::vector<std::vector<Out>> ports;
    for (int32_t p = 0; p < aPorts; ++p) {
        ports.push_back(CZrTestStageGraph::PullAs<Out>(stage, p, int64_t{w} * aOutPerPixel));
    }
    return ports;
}

std::vector<uint8_t> Xrgb(std::initializer_list<std::array<int, 3>> aRgb)
{
    std::vector<uint8_t> v;
    for (const auto& c : aRgb) {
        // Colours are given as R, G, B but lie in memory as B, G, R and an unused byte.
        v.insert(v.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0]), 0});
    }
    return v;
}

TEST(ZrPxMatrixStagesTest, RgbToYccVectorsInEachForm)
{
    // Black, white, red, blue; ports are Cr, Y, Cb.
    const std::vector<uint8_t> in = Xrgb({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}});
    for (int32_t form : {ZR_PX_STAGE_FORM_PLAIN, ZR_PX_STAGE_FORM_SIMD}) {
        const auto p = MatrixSplit<ZrPxRgbToYcc601Stage, uint8_t>(form, in);
        EXPECT_EQ(p[1][0], 16);
        EXPECT_EQ(p[2][0], 128);
        EXPECT_EQ(p[0][0], 128);
        EXPECT_EQ(p[1][1], 235);
        EXPECT_EQ(p[2][1], 128);
        EXPECT_EQ(p[0][1], 128);
        // Saturated colours are checked exactly in the plain form only, because the SIMD form may
        // differ by one, the bound set by the cube test below.
        if (form == ZR_PX_STAGE_FORM_PLAIN) {
            EXPECT_EQ((std::vector<int>{p[1][2], p[2][2], p[0][2]}), (std::vector<int>{81, 90, 240}));
            EXPECT_EQ((std::vector<int>{p[1][3], p[2][3], p[0][3]}), (std::vector<int>{41, 240, 110}));
        }
    }
    const auto p709 = MatrixSplit<ZrPxRgbToYcc709Stage, uint8_t>(ZR_PX_STAGE_FORM_AUTO, in);
    EXPECT_EQ((std::vector<int>{p709[1][0], p709[2][0], p709[0][0]}), (std::vector<int>{16, 128, 128}));
    EXPECT_EQ((std::vector<int>{p709[1][1], p709[2][1], p709[0][1]}), (std::vector<int>{235, 128, 128}));
    // BT.709 red: Y (11966 x 255 + 1081344) >> 16 = 63.
    EXPECT_EQ(p709[1][2], 63);
}

TEST(ZrPxMatrixStagesTest, TheSse2SplitterIsWithinOneOfThePlainFormOverTheWholeCube)
{
    // One pixel for each of the 2^24 colours, 64 MiB in a single row. The counter's own bytes
    // serve as the pixel.
    std::vector<uint8_t> cube(size_t(4) << 24);
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        std::memcpy(&cube[4 * size_t(c)], &c, 4);
    }
    const auto plain = MatrixSplit<ZrPxRgbToYcc601Stage, uint8_t>(ZR_PX_STAGE_FORM_PLAIN, cube);
    const auto simd = MatrixSplit<ZrPxRgbToYcc601Stage, uint8_t>(ZR_PX_STAGE_FORM_SIMD, cube);
    for (int p = 0; p < 3; ++p) {
        int worst = 0;
        for (size_t i = 0; i < plain[p].size(); ++i) {
            // The bytes are promoted to int before the subtraction, so a negative difference does
            // not wrap.
            worst = std::max(worst, std::abs(plain[p][i] - simd[p][i]));
        }
        EXPECT_LE(worst, 1) << "port " << p;
    }
}

TEST(ZrPxMatrixStagesTest, YccToXrgbVectorsInEachForm)
{
    const std::vector<uint8_t> y{16, 235, 16}, cb{128, 128, 16}, cr{128, 128, 16};
    const auto plain = MatrixCombine<ZrPxYcc601ToXrgbStage, uint8_t, uint8_t>(ZR_PX_STAGE_FORM_PLAIN, y, cb, cr, 1, 4);
    // The third pixel has both chroma values 112 below neutral: red and blue clamp to 0, while
    // green rises to 0.391 x 112 + 0.813 x 112, about 135. The plain form writes 255 as the fourth
    // byte.
    EXPECT_EQ(plain[0], (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 0, 135, 0, 255}));
    for (int k : ZrTestKernelForms()) {
        // The choice of kernel is global and has to be made before the stage is built and pulled.
        // Only the black and white pixels are compared in this form.
        ZrPx_SelectKernelForm(k);
        const auto mmx = MatrixCombine<ZrPxYcc601ToXrgbStage, uint8_t, uint8_t>(ZR_PX_STAGE_FORM_SIMD, y, cb, cr, 1, 4);
        // The kernel's fourth byte repeats green.
        EXPECT_EQ(std::vector<uint8_t>(mmx[0].begin(), mmx[0].begin() + 8),
                  (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}))
            << ZrPx_GetKernelForm(k)->name;
    }
    // Ends the forced choice; otherwise the code below and later tests in the process would run
    // with the last form of the loop.
    ZrPx_SelectKernelForm(-1);
    const auto p709 = MatrixCombine<ZrPxYcc709ToXrgbStage, uint8_t, uint8_t>(ZR_PX_STAGE_FORM_AUTO, y, cb, cr, 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(p709[0].begin(), p709[0].begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(ZrPxMatrixStagesTest, FloatRgbaFromBlackIsZeroWithOpaqueAlpha)
{
    // Float samples are byte values divided by 255, so black is 16 / 255 rather than 0 and neutral
    // chroma is 128 / 255.
    const std::vector<float> y{16.0f / 255, 235.0f / 255}, c{128.0f / 255, 128.0f / 255};
    for (const auto& out : {MatrixCombine<ZrPxYcc601ToFloat4Stage, float, float>(0, y, c, c, 1, 4),
                            MatrixCombine<ZrPxYcc709ToFloat4Stage, float, float>(0, y, c, c, 1, 4)}) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[0][k], 0.0f, 1e-6f);
            // White comes to 254.916 / 255, about 0.9997, which the narrow tolerance used for
            // black would reject.
            EXPECT_NEAR(out[0][4 + k], 1.0f, 2e-3f); // 219 x 1.164 / 255
        }
        // Alpha is a constant, not a result of the matrix, so it is compared exactly.
        EXPECT_EQ(out[0][3], 1.0f);
        EXPECT_EQ(out[0][7], 1.0f);
    }
}

TEST(ZrPxMatrixStagesTest, The8BitStandardConvertersSaturateInsteadOfWrapping)
{
    // Y 16, Cb 240, Cr 240 gives a luma of -20: 0, not the wrapped 236.
    const auto to709 =
        MatrixCombine<ZrPxYcc601To709Stage, uint8_t, uint8_t>(0, {16, 100}, {240, 128}, {240, 128}, 3, 1);
    // Port 1 is luma. The second pixel of each input is a neutral grey, checked on all three ports
    // below.
    EXPECT_EQ(to709[1][0], 0);
    // The grey axis stays put.
    EXPECT_EQ((std::vector<int>{to709[0][1], to709[1][1], to709[2][1]}), (std::vector<int>{128, 100, 128}));
    const auto to601 =
        MatrixCombine<ZrPxYcc709To601Stage, uint8_t, uint8_t>(0, {235, 100}, {16, 128}, {240, 128}, 3, 1);
    EXPECT_EQ((std::vector<int>{to601[0][1], to601[1][1], to601[2][1]}), (std::vector<int>{128, 100, 128}));
    // Y 235 with far chroma overflows: saturated to 255 rather than wrapped to a dark value.
    const auto bright = MatrixCombine<ZrPxYcc709To601Stage, uint8_t, uint8_t>(0, {255}, {255}, {255}, 3, 1);
    EXPECT_EQ(bright[1][0], 255);
}

// Matrices chained agree with the direct ones on in-gamut colours: channel order and coefficients.
TEST(ZrPxMatrixStagesTest, ConvertingBetween601And709AgreesWithTheDirectMatrices)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> in(4 * 4096);
    for (auto& b : in) {
        b = static_cast<uint8_t>(rng());
    }
    const auto a601 = MatrixSplit<ZrPxRgbToYcc601Stage, uint8_t>(ZR_PX_STAGE_FORM_PLAIN, in);
    const auto a709 = MatrixSplit<ZrPxRgbToYcc709Stage, uint8_t>(ZR_PX_STAGE_FORM_PLAIN, in);
    // The ports of the splitter come as Cr, Y, Cb and are put into Y, Cb, Cr order here. A mix-up
    // would go unseen on greys, where Cb equals Cr, but not on random colours.
    const auto via = MatrixCombine<ZrPxYcc601To709Stage, uint8_t, uint8_t>(0, a601[1], a601[2], a601[0], 3, 1);
    const auto back = MatrixCombine<ZrPxYcc709To601Stage, uint8_t, uint8_t>(0, a709[1], a709[2], a709[0], 3, 1);
    // Brings bytes to the 0 to 1 range of the float stages; the comparisons multiply by 255 to
    // return to byte steps.
    auto toFloat = [](const std::vector<uint8_t>& aV) {
        std::vector<float> f(aV.size());
        for (size_t i = 0; i < aV.size(); ++i) {
            f[i] = aV[i] / 255.0f;
        }
        return f;
    };
    const auto viaF = MatrixCombine<ZrPxYcc601To709FloatStage, float, float>(0, toFloat(a601[1]), toFloat(a601[2]),
                                                                             toFloat(a601[0]), 3, 1);
    const auto backF = MatrixCombine<ZrPxYcc709To601FloatStage, float, float>(0, toFloat(a709[1]), toFloat(a709[2]),
                                                                              toFloat(a709[0]), 3, 1);
    // The byte route rounds twice, once in the splitter and once in the converter, and is allowed
    // 2 steps. The float route starts from rounded bytes but does not round its result, so 1.5 is
    // enough.
    for (int p = 0; p < 3; ++p) {
        for (size_t i = 0; i < in.size() / 4; ++i) {
            ASSERT_NEAR(via[p][i], a709[p][i], 2) << p << " " << i;
            ASSERT_NEAR(back[p][i], a601[p][i], 2) << p << " " << i;
            ASSERT_NEAR(viaF[p][i] * 255, a709[p][i], 1.5) << p << " " << i;
            ASSERT_NEAR(backF[p][i] * 255, a601[p][i], 1.5) << p << " " << i;
        }
    }
    // Back to RGB: the plain YCbCr-to-RGB rule and the float RGBA rule restore the colour.
    const auto rgb =
        MatrixCombine<ZrPxYcc601ToXrgbStage, uint8_t, uint8_t>(ZR_PX_STAGE_FORM_PLAIN, a601[1], a601[2], a601[0], 1, 4);
    const auto rgbF = MatrixCombine<ZrPxYcc709ToFloat4Stage, float, float>(0, toFloat(a709[1]), toFloat(a709[2]),
                                                                           toFloat(a709[0]), 1, 4);
    for (size_t i = 0; i < in.size() / 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_NEAR(rgb[0][4 * i + c], in[4 * i + c], 3) << i << " " << c;
            // Float pixels are stored as R, G, B, A and the input as B, G, R, so the index runs
            // backwards: c = 0 is blue, found at offset 2.
            ASSERT_NEAR(rgbF[0][4 * i + 2 - c] * 255, in[4 * i + c], 3) << i << " " << c;
        }
    }
}

TEST(ZrPxMatrixStagesTest, CodesAndPorts)
{
    CZrTestStageGraph graph;
    std::vector<uint8_t> row(16);
    ZrPxPlaneSource* plane = graph.Plane(row, 16, 4, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    ZrPxRgbToYcc709Stage* split = graph.Add<ZrPxRgbToYcc709Stage>();
    split->Link(plane, 0);
    EXPECT_EQ(split->GetFormatCode(0), ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_YCC709));
    ZrPxYcc709To601Stage* convert = graph.Add<ZrPxYcc709To601Stage>();
    // Inputs are Y, Cb, Cr, taken from ports 1, 2, 0. The converter puts out the same port order
    // as the splitter, so the next stage is linked with the same numbers.
    convert->Link(split, 1, split, 2, split, 0);
    EXPECT_EQ(convert->GetFormatCode(2), ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_YCC601));
    ZrPxYcc601ToXrgbStage* combine = graph.Add<ZrPxYcc601ToXrgbStage>();
    combine->Link(convert, 1, convert, 2, convert, 0);
    EXPECT_EQ(combine->GetFormatCode(0), ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    // The whole chain, shared splitter included, pulled as a converter would.
    const std::vector<uint8_t> out = CZrTestStageGraph::Pull(combine, 0, 16);
    EXPECT_EQ(out.size(), 16u);
    // Three inputs read the shared splitter, yet its window holds just row 0, the only row of the
    // image.
    EXPECT_EQ(split->WindowFirst(), 0);
    EXPECT_EQ(split->WindowLast(), 0);
}

} // namespace
