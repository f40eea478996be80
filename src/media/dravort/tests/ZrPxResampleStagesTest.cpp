/*
 * Checks the horizontal and vertical resampling stages against a slow model that computes one axis
 * straight from the definition. Horz and the vertical tests configure a stage over a small plane,
 * pull its rows and compare them byte for byte with Reference, which builds its weights with the
 * same kernels and table function as the library. Hand-computed values cover what such a
 * comparison could share with the model, such as edge samples and row choice. The feature word is
 * global state that selects the filters, so tests that depend on it hold a CFeatures object while
 * they run.
 */
#include "ZrPxResampleStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "ZrTestStageGraph.h"

namespace {

const ZrPxCode kBytes = ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_GREY);
const ZrPxCode kPixels = ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB);

// Selection by a fixed feature word while it lives.
class CFeatures
{
public:
    // Needs a named object, since a temporary would be gone before the next statement. The
    // destructor sets -1 and not the word found before, so the end of a nested object would also
    // end the outer selection.
    explicit CFeatures(int64_t aWord) { ZrPx_SetResampleFeatures(aWord); }
    ~CFeatures() { ZrPx_SetResampleFeatures(-1); }
};

// Any mode but linear and cubic ends at Lanczos3, point included, so Reference suits only the
// three weighted modes. aC matters to cubic alone.
std::unique_ptr<ZrPxFilterKernel> Kernel(int32_t aMode, double aScale, double aC)
{
    if (aMode == ZR_PX_FILTER_LINEAR) {
        return std::make_unique<ZrPxLinearKernel>(aScale);
    }
    if (aMode == ZR_PX_FILTER_CUBIC) {
        return std::make_unique<ZrPxCubicKernel>(aScale, aC);
    }
    return std::make_unique<ZrPxLanczos3Kernel>(aScale);
}

// One axis by the definition: output k at first tap (p16 + 0x8000 - n 0x8000 + k step), taps beyond an edge read
// the edge sample, int14 per channel (bytes 0-2 of a pixel, byte 3 written 0).
std::vector<uint8_t> Reference(const std::vector<uint8_t>& aSrc, int32_t aW, int32_t aBytes, int32_t aOut, float aPhase,
                               float aStep, int32_t aMode, double aC, bool aNoWiden, bool aFixedLinear = false)
{
    // Shrinking stretches the kernel by the step, so that samples between two outputs still count:
    // step 2 gives scale 0.5 and turns 2 linear taps into 4.
    const double scale = !aNoWiden && aStep > 1.0f ? 1.0 / aStep : 1.0;
    const auto k = Kernel(aMode, scale, aC);
    const int32_t n = int32_t(k->GetTaps());
    std::vector<int32_t> table(size_t(n) * 256);
    EXPECT_TRUE(ZrPx_BuildIntWeightTable(table.data(), k.get()));
    // Phase 1 with 4 taps starts at 65536 + 32768 - 131072 = -32768, which is sample -1 with
    // fraction 128 of 256.
    const int32_t step = int32_t(aStep * 65536.0), first = int32_t(aPhase * 65536.0) + 0x8000 - n * 0x8000;
    std::vector<uint8_t> out(size_t(aOut) * aBytes);
    for (int32_t o = 0; o < aOut; ++o) {
        // The shift rounds down below zero too, so the fraction taken from the low bits stays
        // between 0 and 255 on the left of the row.
        const int32_t pos = first + o * step;
        // Outputs wholly outside the row are copies of the edge sample, byte 3 included.
        const bool outside = (pos >> 16) + n - 1 <= 0 || (pos >> 16) >= aW - 1;
        for (int32_t c = 0; c < aBytes; ++c) {
            if (aBytes == 4 && c == 3) {
                if (outside) {
                    out[size_t(o) * aBytes + c] = aSrc[size_t((pos >> 16) <= 0 ? 0 : aW - 1) * aBytes + c];
                }
                // Leaves the 0 that the vector was created with.
                continue;
            }
            if (aFixedLinear) {
                // The two-tap classes: a + (((b - a) f + 128) >> 8).
                const int32_t a = aSrc[size_t(std::clamp(pos >> 16, 0, aW - 1)) * aBytes + c];
                const int32_t b = aSrc[size_t(std::clamp((pos >> 16) + 1, 0, aW - 1)) * aBytes + c];
                // With a = 10, b = 200 and f = 128 this is 10 + ((24320 + 128) >> 8) = 105.
                out[size_t(o) * aBytes + c] = uint8_t(a + (((b - a) * ((pos >> 8) & 255) + 128) >> 8));
                continue;
            }
            // Half of 1 << 14, so the final shift rounds to nearest.
            int32_t acc = 8192;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t at = std::clamp((pos >> 16) + i, 0, aW - 1);
                acc += table[size_t(((pos >> 8) & 255) * n + i)] * aSrc[size_t(at) * aBytes + c];
            }
            // Cubic and Lanczos have negative weights, so the sum can leave the byte range on both
            // sides. 1 << 22 stands for 256 at this scale.
            out[size_t(o) * aBytes + c] = acc < 0 ? 0 : (acc >= (1 << 22) ? 255 : uint8_t(acc >> 14));
        }
    }
    return out;
}

std::vector<uint8_t> Noise(size_t aBytes, uint32_t aSeed)
{
    // The standard fixes the sequence of mt19937, so a seed gives the same bytes with every
    // library and a failing trial can be repeated.
    std::mt19937 rng(aSeed);
    std::vector<uint8_t> v(aBytes);
    for (auto& b : v) {
        b = uint8_t(rng());
    }
    return v;
}

// One row through a horizontal stage.
std::vector<uint8_t> Horz(const std::vector<uint8_t>& aRow, int32_t aW, ZrPxCode aCode, int32_t aOut, float aPhase,
                          float aStep, int32_t aMode, float aC, int32_t aNoWiden, int32_t* aTaps = nullptr)
{
    CZrTestStageGraph graph;
    const int32_t bytes = ZrPx_ResampleBytesPerSample(ZrPxCode_Layout(aCode));
    ZrPxPlaneSource* plane = graph.Plane(aRow, aW * bytes, aW, aCode);
    auto* stage = graph.Add<ZrPxHorzResampleStage>();
    EXPECT_TRUE(stage->Configure(plane, 0, aOut, aPhase, aStep, aMode, aC, aNoWiden));
    if (aTaps) {
        *aTaps = stage->Taps();
    }
    EXPECT_EQ(stage->GetWidth(0), aOut);
    EXPECT_EQ(stage->GetFormatCode(0), aCode);
    return CZrTestStageGraph::Pull(stage, 0, int64_t{aOut} * bytes);
}

TEST(ZrPxResampleStagesTest, HalvingWidensUnlessAskedNot)
{
    const std::vector<uint8_t> row{10, 200, 30, 40, 250, 60, 70, 0, 90, 100};
    int32_t taps = 0;
    const auto wide = Horz(row, 10, kBytes, 5, 1.0f, 2.0f, ZR_PX_FILTER_LINEAR, 0, 0, &taps);
    EXPECT_EQ(taps, 4);
    EXPECT_EQ(wide, Reference(row, 10, 1, 5, 1.0f, 2.0f, 1, 0, false));
    // Output 0's first tap is left of the row: s[0] stands in for it (weights 1/8, 3/8, 3/8, 1/8).
    EXPECT_EQ(wide[0], uint8_t((8192 + 2048 * 10 + 6144 * 10 + 6144 * 200 + 2048 * 30) >> 14));
    const auto narrow = Horz(row, 10, kBytes, 5, 1.0f, 2.0f, ZR_PX_FILTER_LINEAR, 0, 1, &taps);
    EXPECT_EQ(taps, 2);
    // Every output here falls at fraction 128, where the two-tap formula and the rounded table sum
    // both give (a + b + 1) >> 1, such as 105 for output 0.
    EXPECT_EQ(narrow, Reference(row, 10, 1, 5, 1.0f, 2.0f, 1, 0, true));
}

// Every edge run against the definition, with the plain filters and with the processor's (8-bit rows; bytes 0-2 of
// pixels with the plain ones, whose byte 3 is 0).
TEST(ZrPxResampleStagesTest, HorizontalRunsMatchEdgeRepetition)
{
    std::mt19937 rng(21);
    for (int64_t features : {int64_t{0}, int64_t{-1}}) {
        CFeatures f(features);
        for (int trial = 0; trial < 120; ++trial) {
            const int32_t mode = 1 + int32_t(rng() % 3), w = 1 + int32_t(rng() % 30);
            const int32_t out = 1 + int32_t(rng() % 40);
            const float step = float(0.2 + (rng() % 1000) / 300.0);
            // Phases run from -4 to about 12.65 and steps from 0.2 to about 3.53, so outputs can
            // begin before the row, run past its end, or both.
            const float phase = float(-4.0 + (rng() % 1000) / 60.0);
            const ZrPxCode code = (features == 0 && trial % 2) ? kPixels : kBytes;
            const int32_t bytes = code == kPixels ? 4 : 1;
            const auto row = Noise(size_t(w) * bytes, uint32_t(trial));
            // Kept as a float for both sides: Reference widens this very value, while a double
            // -0.6 would describe a slightly different cubic.
            const float c = mode == 2 ? -0.6f : 0.0f;
            const auto got = Horz(row, w, code, out, phase, step, mode, c, trial % 3 == 0);
            const bool unwidened = trial % 3 == 0 || step <= 1.0f;
            // The two-tap formula is expected only from the plain linear filter without widening;
            // the other combinations follow the weight table.
            const auto want = Reference(row, w, bytes, out, phase, step, mode, c, trial % 3 == 0,
                                        features == 0 && mode == 1 && unwidened);
            ASSERT_EQ(got, want) << "mode " << mode << " w " << w << " out " << out << " phase " << phase << " step "
                                 << step << " bytes " << bytes;
        }
    }
}

TEST(ZrPxResampleStagesTest, NarrowSourceGoesThroughBothEdgeCopy)
{
    const std::vector<uint8_t> row{40, 200, 90};
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(row, 3, 3, kBytes);
    auto* stage = graph.Add<ZrPxHorzResampleStage>();
    CFeatures plainOnly(0);
    ASSERT_TRUE(stage->Configure(plane, 0, 6, 0.25f, 0.5f, ZR_PX_FILTER_LANCZOS3, 0, 0));
    EXPECT_EQ(stage->Taps(), 6);
    const ZrPxSpanRuns& r = stage->Runs();
    // The first window covers samples -3 to 2 and the last 0 to 5, while the row has only 0 to 2.
    // Each window thus spans the whole row, and none can count as inside or as touching one edge
    // alone.
    EXPECT_EQ(r.partLeft + r.inside + r.partRight, 0);
    EXPECT_EQ(r.partBoth + r.fullLeft + r.fullRight, 6);
    EXPECT_EQ(CZrTestStageGraph::Pull(stage, 0, 6), Reference(row, 3, 1, 6, 0.25f, 0.5f, 3, 0, false));
}

TEST(ZrPxResampleStagesTest, OutputsOutsideRepeatTheEdges)
{
    const std::vector<uint8_t> row{7, 100, 50, 9};
    // Phase -3: the first outputs lie wholly left of the row; step 1 walks past its end.
    const auto got = Horz(row, 4, kBytes, 12, -3.0f, 1.0f, ZR_PX_FILTER_CUBIC, -0.75f, 0);
    // With 4 taps the windows of outputs 0 and 1 cover samples -5 to -2 and -4 to -1. Those of
    // outputs 10 and 11 start at 5 and 6, past the last sample, 3.
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[1], 7);
    EXPECT_EQ(got[11], 9);
    EXPECT_EQ(got[10], 9);
    std::vector<uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
    CFeatures plainOnly(0);
    const auto px = Horz(rgba, 2, kPixels, 6, -5.0f, 3.0f, ZR_PX_FILTER_LINEAR, 0, 1);
    // Output 0 reads samples -6 and -5, output 5 samples 9 and 10. Fourth bytes of 4 and 8 show
    // that edge pixels are copied whole, whereas a filtered pixel would have 0 there.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(px.end() - 4, px.end()), (std::vector<uint8_t>{5, 6, 7, 8}));
}

// A plane that records the rows asked of it.
class CRecordingPlane final : public ZrPxLeaf
{
public:
    CRecordingPlane(int32_t aW, int32_t aH) : ZrPxLeaf(aW, aH, kBytes), m_rows(size_t(aW) * aH)
    {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            // Row r holds 10 r in each column, so an output byte tells which row it came from.
            // Past row 25 the value would wrap.
            m_rows[i] = uint8_t(i / size_t(aW) * 10);
        }
    }
    // The tests keep this object on the stack, so there is nothing to free here.
    void Destroy(int32_t) override {}
    const uint8_t* GetRow(int32_t aRow, int32_t) override
    {
        // Logged before the clamp below, so the list shows whether the stage itself kept its
        // requests inside the plane.
        asked.push_back(aRow);
        return m_rows.data() + size_t(std::clamp(aRow, 0, height - 1)) * width;
    }
    // Goes through GetRow so that copied rows are logged as well.
    void ReadRow(uint8_t* aBuffer, int32_t aRow) override { std::memcpy(aBuffer, GetRow(aRow, 0), size_t(width)); }
    std::vector<int32_t> asked;

private:
    std::vector<uint8_t> m_rows;
};

TEST(ZrPxResampleStagesTest, VerticalWindowsAskClampedRowsInOrder)
{
    CRecordingPlane plane(3, 5);
    ZrPxVertResampleStage stage;
    ASSERT_TRUE(stage.Configure(&plane, 0, 5, 0.5f, 1.0f, ZR_PX_FILTER_CUBIC, -0.75f, 0));
    EXPECT_EQ(stage.Taps(), 4);
    // RequestRows and Prepare come before the first GetRow, the order in which the vertical tests
    // drive a stage by hand.
    stage.RequestRows(0, 0);
    ASSERT_TRUE(stage.Prepare());
    const uint8_t* row0 = stage.GetRow(0, 0);
    // The window starts at 0.5 + 0.5 - 2 = -1, so rows -1, 0, 1, 2 are wanted and -1 becomes 0.
    // The repeat stays in the list. This check must precede the GetRow for row 3, which may ask
    // for more.
    EXPECT_EQ(plane.asked, (std::vector<int32_t>{0, 0, 1, 2}));
    // Phase 0.5, step 1 with cubic: the rows come back as they were.
    EXPECT_EQ(std::vector<uint8_t>(row0, row0 + 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(stage.GetRow(3, 0)[1], 30);
    // The stage is a local object, so Destroy(0) must release only what it holds and not the
    // object itself.
    stage.Destroy(0);
}

TEST(ZrPxResampleStagesTest, VerticalPointAndEdgeRows)
{
    CRecordingPlane plane(2, 4);
    ZrPxVertResampleStage stage;
    ASSERT_TRUE(stage.Configure(&plane, 0, 9, -1.0f, 0.75f, ZR_PX_FILTER_POINT, 0, 0));
    EXPECT_EQ(stage.Taps(), 1);
    // A single tap copies a row, so there are no weights to apply.
    EXPECT_EQ(stage.Filter(), nullptr);
    std::vector<uint8_t> got;
    stage.RequestRows(0, 0);
    ASSERT_TRUE(stage.Prepare());
    // Output 5, for example, has its centre at 2.75, takes row 2 and reads 20.
    for (int32_t y = 0; y < 9; ++y) {
        got.push_back(stage.GetRow(y, 0)[0]);
    }
    // Centres at -1, -0.25, 0.5, ... 5: row floor(centre), clamped to the plane.
    EXPECT_EQ(got, (std::vector<uint8_t>{0, 0, 0, 10, 20, 20, 30, 30, 30}));
    stage.Destroy(0);
}

TEST(ZrPxResampleStagesTest, VerticalMatchesDefinitionPerColumn)
{
    std::mt19937 rng(4);
    for (int64_t features : {int64_t{0}, int64_t{-1}}) {
        CFeatures f(features);
        for (int trial = 0; trial < 40; ++trial) {
            const int32_t mode = 1 + int32_t(rng() % 3), h = 1 + int32_t(rng() % 25), out = 1 + int32_t(rng() % 30);
            const float step = float(0.2 + (rng() % 1000) / 300.0), phase = float(-3.0 + (rng() % 1000) / 70.0);
            const int32_t w = 5;
            const auto plane = Noise(size_t(w) * h, uint32_t(trial + 100));
            CZrTestStageGraph graph;
            ZrPxPlaneSource* src = graph.Plane(plane, w, w, kBytes);
            auto* stage = graph.Add<ZrPxVertResampleStage>();
            ASSERT_TRUE(stage->Configure(src, 0, out, phase, step, mode, -0.5f, 0));
            const auto got = CZrTestStageGraph::Pull(stage, 0, w);
            // Widening is left on here, so linear keeps its two taps only up to step 1; beyond
            // that the weight table applies even with the plain filters.
            const bool fixedLinear = features == 0 && mode == 1 && step <= 1.0f;
            for (int32_t x = 0; x < w; ++x) {
                // Reference knows one axis, so each column is lifted out and treated as a row of h
                // samples. A mix-up between columns would show as well, since they hold different
                // noise.
                std::vector<uint8_t> column(static_cast<size_t>(h)), want;
                for (int32_t y = 0; y < h; ++y) {
                    column[size_t(y)] = plane[size_t(y) * w + x];
                }
                want = Reference(column, h, 1, out, phase, step, mode, -0.5, false, fixedLinear);
                for (int32_t y = 0; y < out; ++y) {
                    ASSERT_EQ(got[size_t(y) * w + x], want[size_t(y)]) << "mode " << mode << " h " << h << " y " << y;
                }
            }
        }
    }
}

TEST(ZrPxResampleStagesTest, UnservedLayoutsFailWithALogLine)
{
    KwPlatformDebugCaptureStart();
    CZrTestStageGraph graph;
    const std::vector<float> values(8, 0.5f);
    ZrPxPlaneSource* floats = graph.PlaneOf(values, 8, 1, ZrPxCode_Make(ZR_PX_LAYOUT_FLOAT, 1, ZR_PX_SPACE_GREY));
    auto* h = graph.Add<ZrPxHorzResampleStage>();
    // Configure reports an unserved layout by returning false, and the stage stays in the graph
    // without being pulled.
    EXPECT_FALSE(h->Configure(floats, 0, 4, 1.0f, 2.0f, ZR_PX_FILTER_POINT, 0, 0));
    const std::vector<uint8_t> planar(12, 1);
    ZrPxPlaneSource* three = graph.Plane(planar, 12, 12, ZrPxCode_Make(ZR_PX_LAYOUT_BYTE3, 1, ZR_PX_SPACE_YCC601));
    auto* v = graph.Add<ZrPxVertResampleStage>();
    EXPECT_FALSE(v->Configure(three, 0, 4, 1.0f, 2.0f, ZR_PX_FILTER_LINEAR, 0, 0));
    // One capture spans both refusals, so the two messages are looked for in the same text.
    const std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_NE(log.find("ZrPxHorzResampleStage::Configure: no row filter for layout 13, mode 0"), std::string::npos)
        << log;
    // The numbers 13 and 16 are the layout values of ZR_PX_LAYOUT_FLOAT and ZR_PX_LAYOUT_BYTE3, so
    // renumbering the layouts means changing these strings.
    EXPECT_NE(log.find("ZrPxVertResampleStage::Configure: cannot resample layout 16"), std::string::npos) << log;
}

} // namespace
