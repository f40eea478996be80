/*
 * Tests the builder that assembles a conversion graph on a stack of nodes, from single stack
 * operations up to whole pixmap conversions. Nodes are pushed, rearranged and resampled, then
 * Compile turns the stack into a converter and picks the run that drives its outputs. Three
 * outputs lie on the stack as Cr, Y, Cb from bottom to top, and Entry counts from the top. The
 * later tests get their converters from ZrPx_PlanConverter or blit through ZrPx_BltGeneric, and
 * compare the bytes with the source, with fill patterns or with stages linked by hand.
 */
#include "ZrPxGraphBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "KwPlatformDebug.h"
#include "ZrPxMatrixStages.h"
#include "ZrPxPackStages.h"
#include "ZrPxResampleStages.h"
#include "ZrPxScaleStages.h"
#include "ZrTestPixmap.h"
#include "ZrTestStageGraph.h"

namespace {

const ZrPxCode kByte = ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_YCC601);

// Converters are released through their own Destroy call rather than delete, so a plain unique_ptr
// would not do.
struct ConverterDeleter
{
    void operator()(IZrPxConverter* aC) const { aC->Destroy(1); }
};
using ConverterPtr = std::unique_ptr<IZrPxConverter, ConverterDeleter>;

// Gives null for a converter that is not a compiled graph, such as the copy converter planned for
// equal formats.
ZrPxConverter* AsGraph(IZrPxConverter* aC)
{
    return dynamic_cast<ZrPxConverter*>(aC);
}

TEST(ZrPxGraphBuilderTest, SwapDupDrop)
{
    ZrPxGraphBuilder b;
    // The last push is on top, so fill 1 ends up as Entry(2) and fill 3 as Entry(0).
    for (uint8_t fill : {1, 2, 3}) {
        b.PushConstPlane(fill, 4, 4, 2, kByte);
    }
    ZrPxNode* cr = b.Entry(2).node;
    ZrPxNode* y = b.Entry(1).node;
    ZrPxNode* cb = b.Entry(0).node;
    // Swap(n) exchanges the top with entry n and leaves those between alone, so doing it twice
    // restores the order.
    b.Swap(2);
    EXPECT_EQ(b.Entry(0).node, cr);
    EXPECT_EQ(b.Entry(1).node, y);
    EXPECT_EQ(b.Entry(2).node, cb);
    b.Swap(2);
    EXPECT_EQ(b.Entry(0).node, cb);
    EXPECT_EQ(b.Entry(2).node, cr);
    // From bottom to top the stack is now cr, cb, y. Dup adds a second y, and the two drops remove
    // both, which brings cb to the top.
    b.Swap(1);
    EXPECT_EQ(b.Entry(0).node, y);
    b.Dup();
    EXPECT_EQ(b.Depth(), 4);
    b.Drop();
    b.Drop();
    EXPECT_EQ(b.Entry(0).node, cb);
    EXPECT_FALSE(b.Failed());
}

TEST(ZrPxGraphBuilderTest, MissingEntriesFailTheBuildWithALogLine)
{
    KwPlatformDebugCaptureStart();
    ZrPxGraphBuilder b;
    b.PushConstPlane(9, 4, 4, 2, kByte);
    // Entry 2 exists only with three nodes on the stack. The failure sticks: Compile returns null
    // although one usable node is still there.
    b.Swap(2);
    EXPECT_TRUE(b.Failed());
    EXPECT_EQ(b.Compile(), nullptr);
    // A separate builder, so that the message for an empty stack does not depend on the failure
    // above.
    ZrPxGraphBuilder empty;
    EXPECT_EQ(empty.Compile(), nullptr);
    const std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_NE(log.find("ZrPxGraphBuilder: Swap needs 3 entries, the stack holds 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ZrPxGraphBuilder: nothing to compile"), std::string::npos) << log;
}

// Which stage a resampling of a 10 x 9 plane turns into (none: the entry is left alone).
std::string ResampleStage(bool aHorizontal, float aPhase, float aStep, int32_t aSize, int32_t aKind,
                          ZrPxCode aCode = kByte)
{
    ZrPxGraphBuilder b;
    b.PushPlaneSource(0, 10, 9, aCode, 10);
    // The node on top is remembered because a resampling that changes nothing leaves that very
    // node in place; comparing pointers tells this apart from a stage that merely copies.
    ZrPxNode* before = b.Entry(0).node;
    if (aHorizontal) {
        b.ResampleH(aPhase, aStep, aSize, aKind, 0.0f, 0.0f);
    } else {
        b.ResampleV(aPhase, aStep, aSize, aKind, 0.0f, 0.0f);
    }
    EXPECT_FALSE(b.Failed());
    ZrPxNode* after = b.Entry(0).node;
    if (after == before) {
        return "none";
    }
    EXPECT_EQ(aHorizontal ? after->GetWidth(0) : after->GetHeight(0), aSize);
    const std::string name = typeid(*after).name();
    // The class name without its mangling.
    for (const char* cls :
         {"ZrPxHorzHalveStage", "ZrPxHorzQuarterStage", "ZrPxHorzDoubleStage", "ZrPxHorzQuadrupleStage",
          "ZrPxVertHalveStage", "ZrPxVertQuarterStage", "ZrPxVertDoubleStage", "ZrPxVertQuadrupleStage",
          "ZrPxHorzResampleStage", "ZrPxVertResampleStage"}) {
        // The class name has to end the type name, so a longer name that only contains it is not
        // taken for a match. With no match the raw name is returned and shows up in the failed
        // comparison.
        if (name.find(cls) != std::string::npos && name.size() - name.find(cls) == std::strlen(cls)) {
            return cls;
        }
    }
    return name;
}

TEST(ZrPxGraphBuilderTest, ExactRatiosTakeTheExactStages)
{
    struct Case
    {
        bool horizontal;
        float phase, step;
        int32_t size, kind;
        const char* stage;
    };
    // An exact stage needs step, phase, size and kind to fit together. Horizontally the phase is
    // 0.5 for each ratio; vertically it is half the step, such as 1.0 for 2.0 or 0.125 for 0.25.
    // Sizes are rounded: 9 rows halve to 5, while a quarter of 10 columns (2.5) is 3 and a quarter
    // of 9 rows (2.25) is 2.
    const Case cases[] = {
        {true, 0.5f, 2.0f, 5, 1, "ZrPxHorzHalveStage"},
        {true, 0.5f, 4.0f, 3, 1, "ZrPxHorzQuarterStage"},
        {true, 0.5f, 0.5f, 20, 1, "ZrPxHorzDoubleStage"},
        {true, 0.5f, 0.25f, 40, 1, "ZrPxHorzQuadrupleStage"},
        {false, 1.0f, 2.0f, 5, 1, "ZrPxVertHalveStage"},
        {false, 2.0f, 4.0f, 2, 1, "ZrPxVertQuarterStage"},
        {false, 0.25f, 0.5f, 18, 1, "ZrPxVertDoubleStage"},
        {false, 0.125f, 0.25f, 36, 1, "ZrPxVertQuadrupleStage"},
        // Near misses: another size, phase or kind goes through the general stages.
        {true, 0.5f, 2.0f, 6, 1, "ZrPxHorzResampleStage"},
        {true, 0.5001f, 2.0f, 5, 1, "ZrPxHorzResampleStage"},
        {true, 0.5f, 2.0f, 5, 2, "ZrPxHorzResampleStage"},
        {false, 0.5f, 2.0f, 5, 1, "ZrPxVertResampleStage"},
        {false, 1.0f, 2.0f, 5, 3, "ZrPxVertResampleStage"},
        // Identity: nothing for point, cubic and Lanczos; linear only when the size stays.
        {true, 0.5f, 1.0f, 10, 0, "none"},
        {true, 0.5f, 1.0f, 7, 2, "none"},
        {false, 0.5f, 1.0f, 4, 3, "none"},
        {true, 0.5f, 1.0f, 10, 1, "none"},
        {true, 0.5f, 1.0f, 7, 1, "ZrPxHorzResampleStage"},
        {false, 0.75f, 1.0f, 9, 1, "ZrPxVertResampleStage"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResampleStage(c.horizontal, c.phase, c.step, c.size, c.kind), c.stage)
            << c.horizontal << " " << c.phase << " " << c.step << " " << c.size << " kind " << c.kind;
    }
    // Only 8-bit planes have exact stages.
    EXPECT_EQ(ResampleStage(true, 0.5f, 2.0f, 5, 1, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB)),
              "ZrPxHorzResampleStage");
}

// Planning gets only formats and sizes; the pixmaps have no pixel data or pitch yet. Those come
// with the pixmaps passed to Convert or ConvertAll.
ConverterPtr Plan(int32_t aDst, int32_t aSrc, int32_t aW, int32_t aH)
{
    ZrPixmap d{}, s{};
    d.format = aDst;
    s.format = aSrc;
    s.width = d.width = aW;
    s.height = d.height = aH;
    return ConverterPtr(ZrPx_PlanConverter(&d, &s));
}

TEST(ZrPxGraphBuilderTest, CompileChoosesTheRunBySharedRings)
{
    struct Case
    {
        int32_t dst, src;
        ZrPxConverter::Run run;
    };
    for (const Case& c : {Case{ZR_PIXMAP_YUV444, ZR_PIXMAP_XRGB8888, ZrPxConverter::RUN_I3},
                          Case{ZR_PIXMAP_YUV420, ZR_PIXMAP_XRGB8888, ZrPxConverter::RUN_I3},
                          Case{ZR_PIXMAP_YUV422, ZR_PIXMAP_UYVY, ZrPxConverter::RUN_P3},
                          Case{ZR_PIXMAP_NV12, ZR_PIXMAP_YUV420, ZrPxConverter::RUN_P2},
                          Case{ZR_PIXMAP_XRGB8888, ZR_PIXMAP_UYVY, ZrPxConverter::RUN_S},
                          Case{ZR_PIXMAP_NV12, ZR_PIXMAP_XRGB8888, ZrPxConverter::RUN_I2}}) {
        ConverterPtr conv = Plan(c.dst, c.src, 8, 6);
        ASSERT_NE(AsGraph(conv.get()), nullptr) << c.dst << " " << c.src;
        EXPECT_EQ(AsGraph(conv.get())->ChosenRun(), c.run) << c.dst << " from " << c.src;
    }
    // Two chroma outputs from one ring stage, luma apart: the chroma planes go together after the luma.
    ZrPxGraphBuilder b;
    // The chroma plane of an 8 x 6 NV12 image: 4 x 3 pairs, 8 bytes to a row.
    b.PushPlaneSource(1, 4, 3, ZrPxCode_Make(ZR_PX_LAYOUT_PAIRS, 4, ZR_PX_SPACE_YCC601), 8);
    b.Unary(ZrPxNode_New<ZrPxPick2Stage>(ZR_PX_STAGE_FORM_AUTO, 0), 4, 3);
    // Both chroma outputs are now the same node, so they share its ring of rows.
    b.Dup();
    b.PushPlaneSource(0, 8, 6, kByte, 8);
    // The luma was pushed last and lies on top. Swapping it with one chroma entry gives chroma,
    // luma, chroma, the order in which the middle entry becomes plane 0.
    b.Swap(1);
    ZrPxConverter* shared = b.Compile();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->LumaIndependent());
    EXPECT_FALSE(shared->AllIndependent());
    EXPECT_EQ(shared->ChosenRun(), ZrPxConverter::RUN_L3);
    CZrTestPixmap src(ZR_PIXMAP_NV12, 8, 6), dst(ZR_PIXMAP_YUV420, 8, 6);
    src.FillRandom(3);
    EXPECT_TRUE(shared->ConvertAll(dst.Get(), src.Get()));
    for (int64_t r = 0; r < 3; ++r) {
        for (int x = 0; x < 4; ++x) {
            // Both planes get the first byte of each pair, since Dup repeated the same pick
            // instead of taking the second byte for the other plane.
            EXPECT_EQ(dst.Row(1, r)[x], src.Row(1, r)[2 * x]);
            EXPECT_EQ(dst.Row(2, r)[x], src.Row(1, r)[2 * x]);
        }
    }
    EXPECT_EQ(dst.PlaneBytes(0), src.PlaneBytes(0));
    shared->Destroy(1);
}

// XRGB8888 to YUV420 with an odd height, interleaved, against each chroma plane pulled through its own chain.
TEST(ZrPxGraphBuilderTest, InterleavedRunTakesChromaAtEveryOtherLumaRow)
{
    // Five luma rows make (5 + 1) / 2 = 3 chroma rows, and the third has only luma row 4 left to
    // draw on.
    constexpr int32_t w = 10, h = 5;
    CZrTestPixmap src(ZR_PIXMAP_XRGB8888, w, h, 4), dst(ZR_PIXMAP_YUV420, w, h, 3);
    src.FillRandom(8);
    ConverterPtr conv = Plan(ZR_PIXMAP_YUV420, ZR_PIXMAP_XRGB8888, w, h);
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(conv->ConvertAll(dst.Get(), src.Get()));
    EXPECT_TRUE(dst.PaddingIntact());
    EXPECT_EQ(dst.Rows(1), 3);
    // Port 2 is Cb and goes to plane 1, port 0 is Cr and goes to plane 2. Each gets a fresh graph,
    // so its splitter serves one reader and the expected bytes do not depend on how the
    // interleaved run shares rows.
    for (int32_t port : {2, 0}) {
        CZrTestStageGraph g;
        ZrPxPlaneSource* plane =
            g.Plane(src->data, src->pitch, w, h, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
        auto* split = g.Add<ZrPxRgbToYcc601Stage>();
        split->Link(plane, 0);
        auto* halve = g.Add<ZrPxHorzHalveStage>();
        halve->Configure(split, port);
        auto* down = g.Add<ZrPxVertHalveStage>();
        down->Configure(halve, 0);
        const std::vector<uint8_t> want = CZrTestStageGraph::Pull(down, 0, (w + 1) / 2);
        EXPECT_EQ(dst.PlaneBytes(port == 2 ? 1 : 2), want) << port;
    }
    // Luma: the splitter's port 1.
    CZrTestStageGraph g;
    ZrPxPlaneSource* plane = g.Plane(src->data, src->pitch, w, h, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    auto* split = g.Add<ZrPxRgbToYcc601Stage>();
    split->Link(plane, 0);
    EXPECT_EQ(dst.PlaneBytes(0), CZrTestStageGraph::Pull(split, 1, w));
}

TEST(ZrPxGraphBuilderTest, RectanglesAndCommonAreas)
{
    CZrTestPixmap src(ZR_PIXMAP_RGB565, 6, 4), dst(ZR_PIXMAP_XRGB8888, 6, 4, 8);
    src.FillRandom(1);
    dst.Fill([](int, int64_t, int64_t) { return 0x5A; });
    ConverterPtr conv = Plan(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_RGB565, 6, 4);
    // Left 4 lies beyond right 2, so the rectangle is empty. Convert has to report success and
    // leave each byte of the fill pattern as it was.
    const int32_t backwards[4] = {4, 0, 2, 4};
    ASSERT_TRUE(conv->Convert(dst.Get(), backwards, src.Get()));
    for (int64_t r = 0; r < 4; ++r) {
        for (int b = 0; b < 24; ++b) {
            ASSERT_EQ(dst.Row(0, r)[b], 0x5A);
        }
    }
    // A wider, taller destination: only the source's area is written.
    CZrTestPixmap big(ZR_PIXMAP_XRGB8888, 9, 7);
    big.Fill([](int, int64_t, int64_t) { return 0x33; });
    // The requested 100 x 100 exceeds both pixmaps and must be cut to the 6 x 4 they share: 4 rows
    // of 24 bytes.
    ASSERT_EQ(ZrPx_BltGeneric(big.Get(), src.Get(), 100, 100), 1);
    for (int64_t r = 0; r < 7; ++r) {
        for (int b = 0; b < 36; ++b) {
            if (r >= 4 || b >= 24) {
                ASSERT_EQ(big.Row(0, r)[b], 0x33) << r << " " << b;
            }
        }
    }
    // Without this check a blit that wrote nothing would pass the loop above.
    EXPECT_NE(std::memcmp(big.Row(0, 0), std::vector<uint8_t>(24, 0x33).data(), 24), 0);
    // A narrower destination gets only its own width of each row (the sanitizer sees any byte past it).
    CZrTestPixmap narrow(ZR_PIXMAP_XRGB8888, 3, 2, 4);
    ASSERT_EQ(ZrPx_BltGeneric(narrow.Get(), src.Get(), 100, 100), 1);
    EXPECT_TRUE(narrow.PaddingIntact());
    EXPECT_EQ(std::memcmp(narrow.Row(0, 1), big.Row(0, 1), 12), 0);
}

TEST(ZrPxGraphBuilderTest, CopyConverterForEqualFormats)
{
    ConverterPtr conv = Plan(ZR_PIXMAP_YUV420, ZR_PIXMAP_YUV420, 7, 5);
    ASSERT_NE(dynamic_cast<ZrPxCopyConverter*>(conv.get()), nullptr);
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 7, 5, 2), dst(ZR_PIXMAP_YUV420, 7, 5, 3);
    src.FillRandom(4);
    ASSERT_TRUE(conv->ConvertAll(dst.Get(), src.Get()));
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(dst.PlaneBytes(p), src.PlaneBytes(p)) << p;
    }
    EXPECT_TRUE(dst.PaddingIntact());
    // A rectangle moves the destination's start; chroma by the shifted corners.
    CZrTestPixmap part(ZR_PIXMAP_YUV420, 7, 5);
    part.Fill([](int, int64_t, int64_t) { return 0; });
    // Left, top, right, bottom in luma pixels. Halved, the corners give chroma columns 1 to 2 in
    // row 1 only, so chroma column 1 receives the source's first sample and column 3 keeps its
    // zero. Reading starts at the source's origin, not at the rectangle's corner.
    const int32_t rect[4] = {2, 2, 6, 4};
    ASSERT_TRUE(conv->Convert(part.Get(), rect, src.Get()));
    EXPECT_EQ(part.Row(0, 2)[2], src.Row(0, 0)[0]);
    EXPECT_EQ(part.Row(0, 1)[2], 0);
    EXPECT_EQ(part.Row(1, 1)[1], src.Row(1, 0)[0]);
    EXPECT_EQ(part.Row(1, 1)[3], 0);
}

} // namespace
