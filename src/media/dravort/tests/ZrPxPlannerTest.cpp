/*
 * Checks which converter is planned for a source and destination pixel format, and what it makes
 * of real pictures. The structural tests plan from formats and sizes alone, then look for stage
 * types among the converter's nodes or follow an output to the node that feeds it. The others push
 * pixels through ConvertAll or ZrPx_BltGeneric and compare bytes, padding or log text. Pairs
 * without a converter are pinned down as strictly as those with one, so a new conversion rule also
 * means changing the expected set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KwPlatformDebug.h"
#include "ZrPxGraphBuilder.h"
#include "ZrPxHalf.h"
#include "ZrPxResampleStages.h"
#include "ZrPxScaleStages.h"
#include "ZrTestPixmap.h"

namespace {

// Ends a converter through its own Destroy instead of delete. A null result from Plan needs no
// check, since unique_ptr skips the deleter for null.
struct ConverterDeleter
{
    void operator()(IZrPxConverter* aC) const { aC->Destroy(1); }
};
using ConverterPtr = std::unique_ptr<IZrPxConverter, ConverterDeleter>;

ConverterPtr Plan(int32_t aDst, int32_t aSrc, int32_t aW, int32_t aH)
{
    // These pixmaps carry formats and sizes but no planes, and they die on return. The converter
    // must not keep their addresses; the pixels arrive later with ConvertAll.
    ZrPixmap d{}, s{};
    d.format = aDst;
    s.format = aSrc;
    s.width = d.width = aW;
    s.height = d.height = aH;
    return ConverterPtr(ZrPx_PlanConverter(&d, &s));
}

// The cast also matches classes derived from T, and the answer says nothing about where the stage
// sits or how often it occurs. aC is dereferenced at once, so it must not be null.
template <class T>
bool HasStage(const ZrPxConverter* aC)
{
    for (int32_t i = 0; i < aC->NodeCount(); ++i) {
        if (dynamic_cast<T*>(aC->Node(i))) {
            return true;
        }
    }
    return false;
}

TEST(ZrPxPlannerTest, FormatCodes)
{
    const std::vector<ZrPxCode> want{0,      0x1041, 0x1042, 0x1043, 0x1044, 0x3047, 0x3046, 0x3048,
                                     0x3049, 0x5044, 0x7091, 0x7092, 0x7049, 0x7050, 0x7090, 0x7110,
                                     0x7210, 0x7250, 0x70D0, 0x7190, 0x708C, 0x7093, 0x8091, 0x7114};
    // The table index is the format number, so entries must stay in format order. 24 and -1 lie
    // just outside and must give 0, the same code as format 0.
    for (int32_t f = 0; f < 24; ++f) {
        EXPECT_EQ(ZrPx_FormatCode(f), want[size_t(f)]) << f;
    }
    EXPECT_EQ(ZrPx_FormatCode(24), 0u);
    EXPECT_EQ(ZrPx_FormatCode(-1), 0u);
}

// Every pair the blit matrix may route here: a converter that converts an odd-sized picture without touching a byte
// outside the destination's planes, or a clean failure for exactly the pairs without a rule.
TEST(ZrPxPlannerTest, EveryPairConvertsOrFailsCleanly)
{
    std::set<std::pair<int32_t, int32_t>> failed;
    for (int32_t src = 1; src <= 23; ++src) {
        for (int32_t dst = 5; dst <= 23; ++dst) {
            // Odd both ways, so halved chroma has to round up: a 4:2:0 picture has chroma planes
            // of 7 x 4 here.
            constexpr int32_t w = 13, h = 7;
            ConverterPtr conv = Plan(dst, src, w, h);
            if (conv == nullptr) {
                failed.emplace(src, dst);
                continue;
            }
            CZrTestPixmap in(src, w, h, 3), out(dst, w, h, 5, dst % 2 == 0);
            // dst stays below 100, so each pair gets a seed of its own, such as 1208 for 12 -> 8.
            in.FillRandom(uint32_t(src * 100 + dst));
            ASSERT_TRUE(conv->ConvertAll(out.Get(), in.Get())) << src << " -> " << dst;
            EXPECT_TRUE(out.PaddingIntact()) << src << " -> " << dst;
        }
    }
    std::set<std::pair<int32_t, int32_t>> want;
    for (int32_t dst = 5; dst <= 23; ++dst) {
        // Palette sources have no colour-space rule; XVYU (layout 9 in YCbCr) no way out.
        for (int32_t src = 1; src <= 4; ++src) {
            want.emplace(src, dst);
        }
        // XVYU to itself stays out of the set, so that pair must convert. This adds 18 pairs to
        // the 76 with a palette source.
        if (dst != ZR_PIXMAP_XVYU) {
            want.emplace(ZR_PIXMAP_XVYU, dst);
        }
    }
    // Into XVYU within one colour space the layout walk knows no way from halves, v210, packed 4:2:2 or NV12 (the
    // rules toward layout 9 start only from RGB layouts, float RGBA and three byte planes).
    for (int32_t src : {ZR_PIXMAP_UYVY, ZR_PIXMAP_YUYV, ZR_PIXMAP_YUV422_16F, ZR_PIXMAP_V210, ZR_PIXMAP_NV12}) {
        want.emplace(src, ZR_PIXMAP_XVYU);
    }
    for (const auto& p : failed) {
        EXPECT_TRUE(want.count(p)) << "no converter for " << p.first << " -> " << p.second;
    }
    for (const auto& p : want) {
        EXPECT_TRUE(failed.count(p)) << "a converter for " << p.first << " -> " << p.second;
    }
}

TEST(ZrPxPlannerTest, UnservedPairLeavesTheDestinationAndLogs)
{
    KwPlatformDebugCaptureStart();
    CZrTestPixmap in(ZR_PIXMAP_XVYU, 4, 2), out(ZR_PIXMAP_XRGB8888, 4, 2);
    in.FillRandom(1);
    out.Fill([](int, int64_t, int64_t) { return 0x42; });
    EXPECT_EQ(ZrPx_BltGeneric(out.Get(), in.Get(), 4, 2), 0);
    // 4 pixels of 4 bytes in 2 rows: a refused blit must leave every one of them as it was.
    EXPECT_EQ(out.PlaneBytes(0), std::vector<uint8_t>(32, 0x42));
    const std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_NE(log.find("ZrPx_PlanConverter: no converter from format 12 to format 8"), std::string::npos) << log;
    ZrPixmap bad{};
    bad.format = 30;
    bad.width = bad.height = 2;
    EXPECT_EQ(ZrPx_PlanConverter(out.Get(), &bad), nullptr);
    bad.format = ZR_PIXMAP_XRGB8888;
    // Format and height are valid now, and XRGB8888 into XVYU does have a converter, so the zero
    // width alone must cause the refusal.
    bad.width = 0;
    EXPECT_EQ(ZrPx_PlanConverter(in.Get(), &bad), nullptr);
}

TEST(ZrPxPlannerTest, ChromaSitingSteps)
{
    // 4:2:2 to its centred form: luma is the source plane, chroma moves a quarter sample across.
    ConverterPtr c = Plan(ZR_PIXMAP_YUV422C, ZR_PIXMAP_YUV422, 9, 4);
    auto* g = dynamic_cast<ZrPxConverter*>(c.get());
    ASSERT_NE(g, nullptr);
    EXPECT_NE(dynamic_cast<ZrPxPlaneSource*>(g->Output(1).node), nullptr);
    for (int32_t chroma : {0, 2}) {
        auto* h = dynamic_cast<ZrPxHorzResampleStage*>(g->Output(chroma).node);
        ASSERT_NE(h, nullptr);
        // 65536 is a step of 1.0 in 16.16 fixed point: as many samples out as in, so only the
        // phase moves them.
        EXPECT_EQ(h->Runs().step, 65536);
        EXPECT_EQ(h->GetHeight(0), 4);
    }
    // 4:4:4 to YUYV halves the chroma before packing; 4:2:0 to 4:4:4 doubles both ways.
    ConverterPtr yuyv = Plan(ZR_PIXMAP_YUYV, ZR_PIXMAP_YUV444, 8, 4);
    EXPECT_TRUE(HasStage<ZrPxHorzHalveStage>(dynamic_cast<ZrPxConverter*>(yuyv.get())));
    EXPECT_FALSE(HasStage<ZrPxVertHalveStage>(dynamic_cast<ZrPxConverter*>(yuyv.get())));
    ConverterPtr up = Plan(ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV420, 8, 4);
    EXPECT_TRUE(HasStage<ZrPxHorzDoubleStage>(dynamic_cast<ZrPxConverter*>(up.get())));
    EXPECT_TRUE(HasStage<ZrPxVertDoubleStage>(dynamic_cast<ZrPxConverter*>(up.get())));
    ConverterPtr down = Plan(ZR_PIXMAP_YUV420, ZR_PIXMAP_XRGB8888, 8, 4);
    EXPECT_TRUE(HasStage<ZrPxHorzHalveStage>(dynamic_cast<ZrPxConverter*>(down.get())));
    EXPECT_TRUE(HasStage<ZrPxVertHalveStage>(dynamic_cast<ZrPxConverter*>(down.get())));
}

TEST(ZrPxPlannerTest, GreyKeepsLumaAndGainsNeutralChroma)
{
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, 11, 5), grey(ZR_PIXMAP_Y8, 11, 5);
    yuv.FillRandom(2);
    ASSERT_EQ(ZrPx_BltGeneric(grey.Get(), yuv.Get(), 11, 5), 1);
    EXPECT_EQ(grey.PlaneBytes(0), yuv.PlaneBytes(0));
    CZrTestPixmap back(ZR_PIXMAP_YUV420, 11, 5);
    ASSERT_EQ(ZrPx_BltGeneric(back.Get(), grey.Get(), 11, 5), 1);
    EXPECT_EQ(back.PlaneBytes(0), yuv.PlaneBytes(0));
    // Half of 11 x 5, rounded up, is 6 x 3: 18 bytes per chroma plane, all at the neutral value.
    EXPECT_EQ(back.PlaneBytes(1), std::vector<uint8_t>(size_t(6 * 3), 128));
    EXPECT_EQ(back.PlaneBytes(2), std::vector<uint8_t>(size_t(6 * 3), 128));
}

TEST(ZrPxPlannerTest, LosslessRoundTrips)
{
    struct Case
    {
        int32_t a, b;
    };
    // In each case b can hold all that a holds; the narrow RGB formats go out to 8 bits per
    // channel and back. Swapping a and b would lose bits there.
    for (const Case& c : {Case{ZR_PIXMAP_YUV420, ZR_PIXMAP_NV12}, Case{ZR_PIXMAP_UYVY, ZR_PIXMAP_YUYV},
                          Case{ZR_PIXMAP_YUV422, ZR_PIXMAP_UYVY}, Case{ZR_PIXMAP_YUV422, ZR_PIXMAP_YUYV},
                          Case{ZR_PIXMAP_XRGB1555, ZR_PIXMAP_XRGB8888}, Case{ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888}}) {
        CZrTestPixmap a(c.a, 14, 6), b(c.b, 14, 6, 3), back(c.a, 14, 6);
        a.FillRandom(uint32_t(c.a));
        if (c.a == ZR_PIXMAP_XRGB1555) {
            a.Fill([](int, int64_t r, int64_t x) { return (x & 1) ? ((r * 7 + x) & 0x7F) : (x * 13 + r); });
        }
        ASSERT_EQ(ZrPx_BltGeneric(b.Get(), a.Get(), 14, 6), 1) << c.a << " " << c.b;
        ASSERT_EQ(ZrPx_BltGeneric(back.Get(), b.Get(), 14, 6), 1) << c.b << " " << c.a;
        // Ends at the first plane without rows, so packed formats compare one plane and YUV420 all
        // three.
        for (int p = 0; p < 3 && back.Rows(p) > 0; ++p) {
            EXPECT_EQ(back.PlaneBytes(p), a.PlaneBytes(p)) << c.a << " via " << c.b << " plane " << p;
        }
    }
}

TEST(ZrPxPlannerTest, RgbThroughHalfFloatPlanes)
{
    CZrTestPixmap rgb(ZR_PIXMAP_XRGB8888, 6, 2), half(ZR_PIXMAP_YUV422_16F, 6, 2), back(ZR_PIXMAP_XRGB8888, 6, 2);
    rgb.Fill([](int, int64_t, int64_t x) { return x % 4 == 3 ? 0 : 255; }); // white
    ASSERT_EQ(ZrPx_BltGeneric(half.Get(), rgb.Get(), 6, 2), 1);
    uint16_t y0, cb0;
    std::memcpy(&y0, half.Row(0, 0), 2);
    std::memcpy(&cb0, half.Row(1, 1), 2);
    // White has luma 235, about 0.9216. Half floats between 0.5 and 1 lie 1/2048 apart, so 1e-3
    // leaves room for their rounding but not for an error of one 8-bit level, about 0.0039.
    EXPECT_NEAR(ZrPxHalf_Value(y0), 235.0 / 255.0, 1e-3);
    EXPECT_NEAR(ZrPxHalf_Value(cb0), 128.0 / 255.0, 1e-3);
    ASSERT_EQ(ZrPx_BltGeneric(back.Get(), half.Get(), 6, 2), 1);
    for (int x = 0; x < 6; ++x) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(back.Row(0, 1)[4 * x + c], 255, 1);
        }
    }
}

} // namespace
