/*
 * Tests the stages that pick, swap, interleave, pack and convert the samples of a row. The helpers
 * build a small graph of plane sources and one stage, pull row 0 and return its bytes. Short
 * vectors fix the byte order by hand, then random rows compare the SIMD stage form under each
 * available kernel form with the plain one. That comparison works because both sides draw their
 * input from generators with the same seed.
 */
#include "ZrPxPackStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ZrPxKernels.h"
#include "ZrTestKernelForms.h"
#include "ZrTestStageGraph.h"

namespace {

const ZrPxCode kPackCode = ZrPxCode_Make(ZR_PX_LAYOUT_UYVY, 2, ZR_PX_SPACE_YCC601);

// One source row of aIn bytes through T (parameter aParam), aOutBytes of the output; aSize sets the builder's size.
template <class T>
std::vector<uint8_t> PackRun1(int32_t aForm, const std::vector<uint8_t>& aIn, int32_t aWidth, int32_t aParam,
                              int64_t aOutBytes, int32_t aSize = -1)
{
    CZrTestStageGraph graph;
    // The pitch is the length of the whole input, so the plane is a single row.
    ZrPxPlaneSource* plane = graph.Plane(aIn, static_cast<int32_t>(aIn.size()), aWidth, kPackCode);
    T* stage = graph.Add<T>(aForm, aParam);
    stage->Link(plane, 0);
    // A negative aSize keeps the size that Link gave the stage. The Pick4 runs set it, because
    // their number of output samples is not the plane width: two pixels in four bytes give one
    // sample.
    if (aSize >= 0) {
        stage->SetSize(aSize, 1);
    }
    return CZrTestStageGraph::Pull(stage, 0, aOutBytes);
}

template <class T>
std::vector<uint8_t> PackRun3(int32_t aForm, const std::vector<std::vector<uint8_t>>& aPlanes, int64_t aOutBytes)
{
    CZrTestStageGraph graph;
    std::vector<ZrPxNode*> planes;
    for (const auto& p : aPlanes) {
        // Each plane is as wide as its own data, which lets chroma rows be shorter than the luma
        // row.
        planes.push_back(graph.Plane(p, static_cast<int32_t>(p.size()), static_cast<int32_t>(p.size()),
                                     ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 2, ZR_PX_SPACE_YCC601)));
    }
    T* stage = graph.Add<T>(aForm);
    // This is a run-time test, so both Link calls are compiled for every T and T must accept two
    // sources as well as three.
    if (planes.size() == 2) {
        stage->Link(planes[0], 0, planes[1], 0);
    } else {
        stage->Link(planes[0], 0, planes[1], 0, planes[2], 0);
    }
    return CZrTestStageGraph::Pull(stage, 0, aOutBytes);
}

TEST(ZrPxPackStagesTest, ExtractionAndPackingVectorsInEveryForm)
{
    const std::vector<uint8_t> uyvy{16, 235, 128, 81};
    for (int32_t form : {ZR_PX_STAGE_FORM_PLAIN, ZR_PX_STAGE_FORM_SIMD}) {
        SCOPED_TRACE(form);
        // The parameter is the offset in each byte pair: 1 takes bytes 1 and 3, and 0 takes bytes
        // 0 and 2.
        EXPECT_EQ(PackRun1<ZrPxPick2Stage>(form, uyvy, 2, 1, 2), (std::vector<uint8_t>{235, 81}));
        EXPECT_EQ(PackRun1<ZrPxPick2Stage>(form, uyvy, 2, 0, 2), (std::vector<uint8_t>{16, 128}));
        EXPECT_EQ(PackRun1<ZrPxPick4Stage>(form, uyvy, 2, 2, 1, 1), (std::vector<uint8_t>{128}));
        // The parameter is the byte count. The fifth byte has no partner and is copied as it is.
        EXPECT_EQ(PackRun1<ZrPxSwapPairsStage>(form, {1, 2, 3, 4, 5}, 3, 5, 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
        const std::vector<std::vector<uint8_t>> planes{{10, 20, 30}, {100, 110}, {200, 210}};
        const std::vector<uint8_t> yuyv = PackRun3<ZrPxPackYuyvStage>(form, planes, 8);
        // Three luma samples fill only part of the second group. Byte 6 would be the fourth luma,
        // so it is left out of the check, while byte 7 must still be the second Cr.
        EXPECT_EQ(std::vector<uint8_t>(yuyv.begin(), yuyv.begin() + 6),
                  (std::vector<uint8_t>{10, 100, 20, 200, 30, 110}));
        EXPECT_EQ(yuyv[7], 210);
        const std::vector<uint8_t> uyvyOut = PackRun3<ZrPxPackUyvyStage>(form, planes, 8);
        // In this order the absent fourth luma is byte 7, so the first seven bytes can be compared
        // in one go.
        EXPECT_EQ(std::vector<uint8_t>(uyvyOut.begin(), uyvyOut.begin() + 7),
                  (std::vector<uint8_t>{100, 10, 200, 20, 110, 30, 210}));
        EXPECT_EQ(PackRun3<ZrPxInterleaveStage>(form, {{1, 2}, {7, 8}}, 4), (std::vector<uint8_t>{1, 7, 2, 8}));
        const std::vector<uint8_t> rgb = PackRun1<ZrPxDropFourthByteStage>(form, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 0, 6);
        EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    }
    EXPECT_EQ(PackRun3<ZrPxPackXvyuStage>(0, {{10}, {100}, {200}}, 4), (std::vector<uint8_t>{100, 10, 200, 255}));
}

TEST(ZrPxPackStagesTest, NumericVectors)
{
    struct Case
    {
        float in;
        uint8_t out;
    };
    // The value is scaled by 255, rounded and clamped: 0.5 gives 127.5 and so 128, 0.001 gives
    // 0.255 and so 0, and 0.003 gives 0.765 and so 1. Huge values of either sign must end at 255
    // or 0 and not wrap.
    const Case cases[] = {{0.5f, 128}, {1.0f, 255},  {1.5f, 255}, {-0.1f, 0}, {0.001f, 0},
                          {0.003f, 1}, {1e30f, 255}, {-1e30f, 0}, {0.0f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZrPx_FloatToByte(c.in), c.out) << c.in;
    }
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(all, 256, 256, ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_GREY));
    ZrPxByteToFloatStage* toFloat = graph.Add<ZrPxByteToFloatStage>();
    toFloat->Link(plane, 0);
    ZrPxFloatToByteStage* back = graph.Add<ZrPxFloatToByteStage>();
    // The stages are chained, so pulling from the last one runs byte to float and back again.
    back->Link(toFloat, 0);
    EXPECT_EQ(toFloat->GetFormatCode(0), ZrPxCode_Make(ZR_PX_LAYOUT_FLOAT, 1, ZR_PX_SPACE_GREY));
    EXPECT_EQ(CZrTestStageGraph::Pull(back, 0, 256), all); // every byte survives
    const std::vector<float> floats = CZrTestStageGraph::PullAs<float>(toFloat, 0, 256);
    // The top value gets a small tolerance for the rounding of the scale, whereas zero has to be
    // exact.
    EXPECT_NEAR(floats[255], 1.0f, 1e-7f);
    EXPECT_EQ(floats[0], 0.0f);

    const std::vector<float> rgba{1.0f, 0.0f, 0.5f, 0.7f};
    std::vector<uint8_t> raw(16);
    std::memcpy(raw.data(), rgba.data(), 16);
    // Blue comes first in memory, so the colours turn round. The fourth float is not carried over;
    // its byte is 0.
    EXPECT_EQ(PackRun1<ZrPxFloat4ToXrgbStage>(0, raw, 1, 0, 4), (std::vector<uint8_t>{128, 0, 255, 0}));
}

struct PackFormCase
{
    const char* name;
    // A case draws its own input from aRng, so two runs see the same bytes only if their
    // generators start in the same state.
    std::vector<uint8_t> (*run)(int32_t aForm, std::mt19937& aRng, int32_t aWidth);
};

std::vector<uint8_t> PackRandom(std::mt19937& aRng, size_t aBytes)
{
    std::vector<uint8_t> v(aBytes);
    for (auto& b : v) {
        // One draw for each byte, low eight bits kept, which makes the sequence depend on the byte
        // count alone.
        b = static_cast<uint8_t>(aRng());
    }
    return v;
}

template <int32_t K>
std::vector<uint8_t> RunPick2(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    return PackRun1<ZrPxPick2Stage>(aForm, PackRandom(aRng, 2 * size_t(aWidth)), aWidth, K, aWidth);
}
template <int32_t K>
std::vector<uint8_t> RunPick4(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    return PackRun1<ZrPxPick4Stage>(aForm, PackRandom(aRng, 4 * size_t(aWidth)), aWidth, K, aWidth, aWidth);
}
std::vector<uint8_t> RunSwap(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    return PackRun1<ZrPxSwapPairsStage>(aForm, PackRandom(aRng, size_t(aWidth)), aWidth, aWidth, aWidth);
}
std::vector<uint8_t> RunInterleave(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    // Items of a braced list are evaluated left to right, so the two rows are drawn in the same
    // order in each run.
    return PackRun3<ZrPxInterleaveStage>(aForm, {PackRandom(aRng, size_t(aWidth)), PackRandom(aRng, size_t(aWidth))},
                                         2 * aWidth);
}
template <class T>
std::vector<uint8_t> RunPack422(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    // An odd width still has a chroma sample for its last pixel: width 5 gives three samples and
    // 12 output bytes. The filler luma at the end is compared too, so the forms must agree on it.
    const size_t c = size_t(aWidth + 1) / 2;
    std::vector<uint8_t> out = PackRun3<T>(
        aForm, {PackRandom(aRng, size_t(aWidth)), PackRandom(aRng, c), PackRandom(aRng, c)}, int64_t(c) * 4);
    return out;
}
std::vector<uint8_t> RunDrop(int32_t aForm, std::mt19937& aRng, int32_t aWidth)
{
    return PackRun1<ZrPxDropFourthByteStage>(aForm, PackRandom(aRng, 4 * size_t(aWidth)), aWidth, 0, 3 * aWidth);
}

const PackFormCase kPackFormCases[] = {
    {"Pick2/0", &RunPick2<0>},
    {"Pick2/1", &RunPick2<1>},
    {"Pick4/0", &RunPick4<0>},
    {"Pick4/3", &RunPick4<3>},
    {"Swap", &RunSwap},
    {"Interleave", &RunInterleave},
    {"Yuyv", &RunPack422<ZrPxPackYuyvStage>},
    {"Uyvy", &RunPack422<ZrPxPackUyvyStage>},
    {"Drop", &RunDrop},
};

TEST(ZrPxPackStagesTest, EverySimdFormEqualsThePlainFormAtWidthsOneToForty)
{
    for (const PackFormCase& c : kPackFormCases) {
        for (int32_t w = 1; w <= 40; ++w) {
            std::mt19937 a(w);
            // The plain result is computed once for each width and serves all kernel forms below.
            const std::vector<uint8_t> plain = c.run(ZR_PX_STAGE_FORM_PLAIN, a, w);
            for (int k : ZrTestKernelForms()) {
                ZrPx_SelectKernelForm(k);
                // A fresh generator with the same seed; going on with the first one would give
                // different input.
                std::mt19937 again(w);
                EXPECT_EQ(c.run(ZR_PX_STAGE_FORM_SIMD, again, w), plain)
                    << c.name << " w=" << w << " " << ZrPx_GetKernelForm(k)->name;
            }
            // The choice of kernel is global and would otherwise carry over into the next case.
            ZrPx_SelectKernelForm(-1);
        }
    }
}

TEST(ZrPxPackStagesTest, CodesReplaceTheLayoutOrKeepIt)
{
    CZrTestStageGraph graph;
    std::vector<uint8_t> row(8);
    ZrPxPlaneSource* plane = graph.Plane(row, 8, 4, kPackCode);
    ZrPxSwapPairsStage* swap = graph.Add<ZrPxSwapPairsStage>(ZR_PX_STAGE_FORM_AUTO, 8);
    swap->Link(plane, 0);
    // Swapping pairs keeps the code of the source, while picking one channel below replaces only
    // its layout.
    EXPECT_EQ(swap->GetFormatCode(0), kPackCode);
    ZrPxPick2Stage* luma = graph.Add<ZrPxPick2Stage>(ZR_PX_STAGE_FORM_AUTO, 1);
    luma->Link(plane, 0);
    EXPECT_EQ(luma->GetFormatCode(0), ZrPxCode_WithLayout(kPackCode, ZR_PX_LAYOUT_BYTE));
    EXPECT_TRUE(luma->IsSimd());
}

} // namespace
