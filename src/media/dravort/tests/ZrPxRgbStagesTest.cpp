/*
 * Checks the RGB layout conversion stages by feeding each one a single row and comparing the bytes
 * it gives back. RgbRun builds a fresh graph per call, links a source plane to the stage and pulls
 * the row, while ForEachRgbForm repeats a check for the plain form and then for each SIMD kernel
 * form. Fixed vectors pin the channel arithmetic, and the plain form then serves as the reference
 * for the SIMD ones. The selected kernel form lives outside the graph, so the sweep sets it before
 * each SIMD check and resets it afterwards.
 */
#include "ZrPxRgbStages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ZrPxKernels.h"
#include "ZrTestKernelForms.h"
#include "ZrTestStageGraph.h"

namespace {

// One row of aWidth pixels through a stage of class T in form aForm.
template <class T>
std::vector<uint8_t> RgbRun(int32_t aForm, const std::vector<uint8_t>& aRow, int32_t aWidth, int32_t aLayout,
                            int32_t aOutBytes)
{
    CZrTestStageGraph graph;
    // The whole row's byte count is passed as the plane's second argument, so the plane holds one
    // line, as the height check in the last test shows for 8 bytes and 4 pixels.
    ZrPxPlaneSource* plane =
        graph.Plane(aRow, static_cast<int32_t>(aRow.size()), aWidth, ZrPxCode_Make(aLayout, 1, ZR_PX_SPACE_RGB));
    T* stage = graph.Add<T>(aForm);
    stage->Link(plane, 0);
    return CZrTestStageGraph::Pull(stage, 0, int64_t{aWidth} * aOutBytes);
}

// Runs aCheck once per form: plain, then SIMD over every kernel form of this processor.
template <class F>
void ForEachRgbForm(F aCheck)
{
    aCheck(ZR_PX_STAGE_FORM_PLAIN, "plain");
    for (int k : ZrTestKernelForms()) {
        ZrPx_SelectKernelForm(k);
        aCheck(ZR_PX_STAGE_FORM_SIMD, ZrPx_GetKernelForm(k)->name);
    }
    // The selection outlasts this function unless it is undone. An ASSERT inside aCheck would
    // return only from the lambda, so this reset would still run.
    ZrPx_SelectKernelForm(-1);
}

TEST(ZrPxRgbStagesTest, EdgeVectorsInEveryForm)
{
    ForEachRgbForm([](int32_t aForm, const char* aName) {
        SCOPED_TRACE(aName);
        // XRGB1555 0xFFFF and 0x7FFF both become RGB565 0xFFFF (the X bit is ignored).
        EXPECT_EQ((RgbRun<ZrPx555To565Stage>(aForm, {0xFF, 0xFF, 0xFF, 0x7F}, 2, ZR_PX_LAYOUT_1555, 2)),
                  (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
        // Pure green 565 to bytes 0, 255, 0, 0.
        EXPECT_EQ((RgbRun<ZrPx565To8888Stage>(aForm, {0xE0, 0x07}, 1, ZR_PX_LAYOUT_565, 4)),
                  (std::vector<uint8_t>{0, 255, 0, 0}));
        // 7, 3, 255, X to 0xF800: low bits dropped without rounding.
        EXPECT_EQ((RgbRun<ZrPx8888To565Stage>(aForm, {7, 3, 255, 0x5A}, 1, ZR_PX_LAYOUT_32, 2)),
                  (std::vector<uint8_t>{0x00, 0xF8}));
        // 565 to 1555 loses the lowest green bit: g6 = 1 becomes 0.
        EXPECT_EQ((RgbRun<ZrPx565To555Stage>(aForm, {0x20, 0x00}, 1, ZR_PX_LAYOUT_565, 2)),
                  (std::vector<uint8_t>{0x00, 0x00}));
        // 1555 white to 8888 white; 0 stays 0.
        EXPECT_EQ((RgbRun<ZrPx555To8888Stage>(aForm, {0xFF, 0x7F, 0, 0}, 2, ZR_PX_LAYOUT_1555, 4)),
                  (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}));
        // White becomes 0x7FFF, low byte first, so the unused top bit is written as 0.
        EXPECT_EQ((RgbRun<ZrPx8888To555Stage>(aForm, {255, 255, 255, 255}, 1, ZR_PX_LAYOUT_32, 2)),
                  (std::vector<uint8_t>{0xFF, 0x7F}));
        // Only three bytes are compared here because the SIMD forms may fill the fourth
        // differently.
        const std::vector<uint8_t> rgb = RgbRun<ZrPx888To8888Stage>(aForm, {1, 2, 3}, 1, ZR_PX_LAYOUT_888, 4);
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{1, 2, 3}));
    });
    // The plain form's fourth byte from RGB888 is 255.
    EXPECT_EQ((RgbRun<ZrPx888To8888Stage>(ZR_PX_STAGE_FORM_PLAIN, {1, 2, 3}, 1, ZR_PX_LAYOUT_888, 4))[3], 255);
}

struct RgbFormCase
{
    const char* name;
    std::vector<uint8_t> (*run)(int32_t, const std::vector<uint8_t>&, int32_t);
    int32_t inBytes, outBytes;
    bool fourthByteFree; // the SIMD form's fourth byte is the kernel's
};

// Turns layout and output size into template arguments, so every stage fits the one function
// pointer type in RgbFormCase.
template <class T, int32_t Layout, int32_t Out>
std::vector<uint8_t> RgbRunOf(int32_t aForm, const std::vector<uint8_t>& aRow, int32_t aWidth)
{
    return RgbRun<T>(aForm, aRow, aWidth, Layout, Out);
}

const RgbFormCase kRgbFormCases[] = {
    {"555To8888", &RgbRunOf<ZrPx555To8888Stage, ZR_PX_LAYOUT_1555, 4>, 2, 4, false},
    {"565To8888", &RgbRunOf<ZrPx565To8888Stage, ZR_PX_LAYOUT_565, 4>, 2, 4, false},
    {"888To8888", &RgbRunOf<ZrPx888To8888Stage, ZR_PX_LAYOUT_888, 4>, 3, 4, true},
    {"8888To555", &RgbRunOf<ZrPx8888To555Stage, ZR_PX_LAYOUT_32, 2>, 4, 2, false},
    {"8888To565", &RgbRunOf<ZrPx8888To565Stage, ZR_PX_LAYOUT_32, 2>, 4, 2, false},
    {"555To565", &RgbRunOf<ZrPx555To565Stage, ZR_PX_LAYOUT_1555, 2>, 2, 2, false},
    {"565To555", &RgbRunOf<ZrPx565To555Stage, ZR_PX_LAYOUT_565, 2>, 2, 2, false},
};

std::vector<uint8_t> RgbMasked(std::vector<uint8_t> aPixels, bool aFourthFree)
{
    // Clears bytes 3, 7, 11 and so on, but only when the fourth byte is free; otherwise the loop
    // ends at once and the pixels pass through whole. Both sides of a comparison must go through
    // here.
    for (size_t i = 3; aFourthFree && i < aPixels.size(); i += 4) {
        aPixels[i] = 0;
    }
    return aPixels;
}

TEST(ZrPxRgbStagesTest, EverySimdFormEqualsThePlainFormOnRowsOfOneToFortyPixels)
{
    std::mt19937 rng(31);
    for (const RgbFormCase& c : kRgbFormCases) {
        // Widths 1 to 40 reach rows shorter than a vector as well as whole vectors with different
        // tails.
        for (int32_t w = 1; w <= 40; ++w) {
            std::vector<uint8_t> row(size_t(w) * size_t(c.inBytes));
            for (auto& b : row) {
                b = static_cast<uint8_t>(rng());
            }
            const std::vector<uint8_t> plain = RgbMasked(c.run(ZR_PX_STAGE_FORM_PLAIN, row, w), c.fourthByteFree);
            ForEachRgbForm([&](int32_t aForm, const char* aName) {
                if (aForm != ZR_PX_STAGE_FORM_PLAIN) {
                    EXPECT_EQ(RgbMasked(c.run(aForm, row, w), c.fourthByteFree), plain)
                        << c.name << " " << aName << " w=" << w;
                }
            });
        }
    }
}

TEST(ZrPxRgbStagesTest, SixteenBitSourcesAgreeInEveryFormOverAllValues)
{
    std::vector<uint8_t> all(2 * 65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        all[2 * v] = static_cast<uint8_t>(v);
        all[2 * v + 1] = static_cast<uint8_t>(v >> 8);
    }
    for (const RgbFormCase& c : kRgbFormCases) {
        if (c.inBytes != 2) {
            continue;
        }
        // No masking is needed, since none of the stages with two-byte input has a free fourth
        // byte.
        const std::vector<uint8_t> plain = c.run(ZR_PX_STAGE_FORM_PLAIN, all, 65536);
        ForEachRgbForm([&](int32_t aForm, const char* aName) {
            if (aForm != ZR_PX_STAGE_FORM_PLAIN) {
                EXPECT_EQ(c.run(aForm, all, 65536), plain) << c.name << " " << aName;
            }
        });
    }
}

TEST(ZrPxRgbStagesTest, TheCodeKeepsSpaceAndSitingAndReplacesTheLayout)
{
    CZrTestStageGraph graph;
    std::vector<uint8_t> row(8);
    ZrPxPlaneSource* plane = graph.Plane(row, 8, 4, ZrPxCode_Make(ZR_PX_LAYOUT_565, 1, ZR_PX_SPACE_RGB));
    // No form is given here, unlike in RgbRun, so the stage chooses its own.
    ZrPx565To8888Stage* stage = graph.Add<ZrPx565To8888Stage>();
    stage->Link(plane, 0);
    EXPECT_EQ(stage->GetFormatCode(0), ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    EXPECT_EQ(stage->GetWidth(0), 4);
    EXPECT_EQ(stage->GetHeight(0), 1);
    // The runtime never runs at level 0, so the automatic form is the kernel one.
    EXPECT_TRUE(stage->IsSimd());
}

} // namespace
