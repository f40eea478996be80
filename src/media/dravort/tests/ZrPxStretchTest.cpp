#include "ZrPxStretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "ZrPxKernels.h"
#include "ZrTestKernelForms.h"
#include "ZrTestPixmap.h"

namespace {

constexpr int32_t kPx = 65536;

uint32_t At(CZrTestPixmap& aP, int aX, int aY)
{
    uint32_t v = 0;
    std::memcpy(&v, aP.Row(0, aY) + 4 * aX, 4);
    return v;
}
void Put(CZrTestPixmap& aP, int aX, int aY, uint32_t aV)
{
    std::memcpy(aP.Row(0, aY) + 4 * aX, &aV, 4);
}
// A source whose pixel (x, y) is 0x00yyxx01 (x and y up to 255).
void Number(CZrTestPixmap& aP)
{
    for (int y = 0; y < aP->height; ++y) {
        for (int x = 0; x < aP->width; ++x) {
            Put(aP, x, y, uint32_t(y) << 16 | uint32_t(x) << 8 | 1);
        }
    }
}

TEST(ZrPxStretchTest, NearestDoublesAndMirrors)
{
    CZrTestPixmap src(ZR_PIXMAP_XRGB8888, 2, 2), dst(ZR_PIXMAP_XRGB8888, 4, 4, 4);
    Number(src);
    ASSERT_EQ(ZrPixmap_StretchBltNearestEz(dst.Get(), src.Get()), 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(dst, x, y), At(src, x / 2, y / 2)) << x << "," << y;
        }
    }
    EXPECT_TRUE(dst.PaddingIntact());
    // sx1 = width and sx2 = 0: the mirror image.
    CZrTestPixmap wide(ZR_PIXMAP_XRGB8888, 5, 1), mirror(ZR_PIXMAP_XRGB8888, 5, 1);
    Number(wide);
    ASSERT_EQ(ZrPixmap_StretchBltNearest(mirror.Get(), 0, 0, 5 * kPx, kPx, wide.Get(), 5 * kPx, 0, 0, kPx), 1);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(At(mirror, x, 0), At(wide, 4 - x, 0));
    }
    // A source rectangle from -1 pixel: the first columns repeat column 0.
    CZrTestPixmap shifted(ZR_PIXMAP_XRGB8888, 5, 1);
    ASSERT_EQ(ZrPixmap_StretchBltNearest(shifted.Get(), 0, 0, 5 * kPx, kPx, wide.Get(), -kPx, 0, 4 * kPx, kPx), 1);
    EXPECT_EQ(At(shifted, 0, 0), At(wide, 0, 0));
    EXPECT_EQ(At(shifted, 1, 0), At(wide, 0, 0));
    EXPECT_EQ(At(shifted, 4, 0), At(wide, 3, 0));
}

// The nearest stretch of one-, two- and three-byte pixels takes the pixels the four-byte one takes: each source
// pixel's bytes are its own number, so the results are the first bytes of the four-byte result. Enlarging (rows
// repeated), reducing, mirrored and from outside the source, at odd sizes.
TEST(ZrPxStretchTest, NearestTakesThePixelsOfEverySize)
{
    struct Case
    {
        int32_t sw, sh, dw, dh, sx1, sy1, sx2, sy2;
    } cases[] = {
        {7, 5, 19, 13, 0, 0, 7 * kPx, 5 * kPx},
        {19, 13, 7, 5, 0, 0, 19 * kPx, 13 * kPx},
        {9, 6, 23, 11, 9 * kPx, 0, 0, 6 * kPx},
        {9, 6, 13, 17, -2 * kPx, kPx / 3, 11 * kPx, 7 * kPx},
    };
    const int32_t formats[] = {ZR_PIXMAP_PAL8, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        CZrTestPixmap src(ZR_PIXMAP_XRGB8888, c.sw, c.sh), want(ZR_PIXMAP_XRGB8888, c.dw, c.dh);
        Number(src);
        ASSERT_EQ(
            ZrPixmap_StretchBltNearest(want.Get(), 0, 0, c.dw * kPx, c.dh * kPx, src.Get(), c.sx1, c.sy1, c.sx2, c.sy2),
            1);
        for (int bytes = 1; bytes <= 3; ++bytes) {
            CZrTestPixmap narrow(formats[bytes - 1], c.sw, c.sh), got(formats[bytes - 1], c.dw, c.dh, 3);
            for (int y = 0; y < c.sh; ++y) {
                for (int x = 0; x < c.sw; ++x) {
                    // Numbers that fit the narrow pixel: one byte holds x + 16 y of these sizes.
                    const uint32_t v = bytes == 1 ? uint32_t(x + 16 * y) : At(src, x, y) >> 8;
                    std::memcpy(narrow.Row(0, y) + bytes * x, &v, size_t(bytes));
                }
            }
            ASSERT_EQ(ZrPixmap_StretchBltNearest(got.Get(), 0, 0, c.dw * kPx, c.dh * kPx, narrow.Get(), c.sx1, c.sy1,
                                                 c.sx2, c.sy2),
                      1);
            for (int y = 0; y < c.dh; ++y) {
                for (int x = 0; x < c.dw; ++x) {
                    const uint32_t from = At(want, x, y);
                    const uint32_t sx = (from >> 8) & 0xFF, sy = from >> 16;
                    const uint32_t v = bytes == 1 ? sx + 16 * sy : from >> 8;
                    uint32_t g = 0;
                    std::memcpy(&g, got.Row(0, y) + bytes * x, size_t(bytes));
                    ASSERT_EQ(g, v & ((uint64_t{1} << (8 * bytes)) - 1)) << bytes << " bytes at " << x << "," << y;
                }
            }
            EXPECT_TRUE(got.PaddingIntact());
        }
    }
}

TEST(ZrPxStretchTest, ClipRunsSplitTheAxis)
{
    struct Case
    {
        int64_t count, position, step, samples;
        int64_t lead, middle, trail, leadSample, trailSample, firstMiddle;
    } cases[] = {
        {4, 0, int64_t{1} << 31, 2, 0, 4, 0, 0, 1, 0},
        {6, -(int64_t{3} << 31), int64_t{1} << 31, 2, 3, 3, 0, 0, 1, 0},
        {6, 0, int64_t{1} << 32, 3, 0, 3, 3, 0, 2, 0},
        {3, int64_t{5} << 32, -(int64_t{1} << 32), 3, 3, 0, 0, 2, 0, int64_t{2} << 32},
        {4, 7, 0, 3, 0, 4, 0, 0, 2, 7},
        {4, int64_t{9} << 32, 0, 3, 4, 0, 0, 0, 0, int64_t{9} << 32},
    };
    for (const Case& c : cases) {
        int64_t p = c.position;
        const ZrPxAxisRuns r = ZrPx_ClipStretchAxis(c.count, p, c.step, c.samples);
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.position << " by " << c.step);
        EXPECT_EQ(r.lead, c.lead);
        EXPECT_EQ(r.middle, c.middle);
        EXPECT_EQ(r.trail, c.trail);
        EXPECT_EQ(r.lead + r.middle + r.trail, c.count);
        if (r.lead) {
            EXPECT_EQ(r.leadSample, c.leadSample);
        }
        if (r.trail) {
            EXPECT_EQ(r.trailSample, c.trailSample);
        }
        if (r.middle && c.step) {
            EXPECT_EQ(p, c.firstMiddle);
        }
    }
}

TEST(ZrPxStretchTest, RefusalsAndEmptyRectangles)
{
    CZrTestPixmap a(ZR_PIXMAP_XRGB8888, 4, 4), b(ZR_PIXMAP_XRGB8888, 4, 4), c565(ZR_PIXMAP_RGB565, 4, 4);
    CZrTestPixmap d565(ZR_PIXMAP_RGB565, 4, 4), yuv(ZR_PIXMAP_UYVY, 4, 4);
    a.FillRandom(1);
    const std::vector<uint8_t> before = a.PlaneBytes(0);
    EXPECT_EQ(ZrPixmap_StretchBltBilinear(a.Get(), 0, 0, 4 * kPx, 4 * kPx, b.Get(), -kPx, 0, 4 * kPx, 4 * kPx), 0);
    EXPECT_EQ(ZrPixmap_StretchBltBilinear(a.Get(), 0, 0, 4 * kPx, 4 * kPx, b.Get(), 0, 0, 5 * kPx, 4 * kPx), 0);
    EXPECT_EQ(ZrPixmap_StretchBltBilinearEz(d565.Get(), c565.Get()), 0);
    EXPECT_EQ(ZrPixmap_StretchBltNearestEz(d565.Get(), c565.Get()), 1);
    EXPECT_EQ(ZrPixmap_StretchBltNearestEz(a.Get(), c565.Get()), 0);
    EXPECT_EQ(ZrPixmap_StretchBltNearestEz(yuv.Get(), yuv.Get()), 0);
    EXPECT_EQ(ZrPixmap_StretchBltNearest(a.Get(), 0, 0, 0, 100 * kPx, b.Get(), 0, 0, kPx, kPx), 1);
    EXPECT_EQ(ZrPixmap_StretchBltBilinear(a.Get(), 0, 0, 0, 100 * kPx, b.Get(), 0, 0, kPx, kPx), 1);
    // Wholly outside the destination.
    EXPECT_EQ(ZrPixmap_StretchBltNearest(a.Get(), 10 * kPx, 0, 20 * kPx, kPx, b.Get(), 0, 0, kPx, kPx), 1);
    EXPECT_EQ(a.PlaneBytes(0), before);
    CZrTestPixmap empty(ZR_PIXMAP_XRGB8888, 0, 0);
    EXPECT_EQ(ZrPixmap_StretchBltNearest(a.Get(), 0, 0, kPx, kPx, empty.Get(), 0, 0, kPx, kPx), 0);
    EXPECT_EQ(a.PlaneBytes(0), before);
}

TEST(ZrPxStretchTest, BilinearBlendsByProcessorLevel)
{
    // 1x1 onto 3x3: every output is the source pixel.
    CZrTestPixmap one(ZR_PIXMAP_XRGB8888, 1, 1), three(ZR_PIXMAP_XRGB8888, 3, 3);
    Put(one, 0, 0, 0x80402010);
    ASSERT_EQ(ZrPixmap_StretchBltBilinearEz(three.Get(), one.Get()), 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(At(three, i % 3, i / 3), 0x80402010u);
    }
    // Two pixels 0 and 0xFFFFFFFF onto four: positions -0.25, 0.25, 0.75, 1.25 (after the half-pixel move).
    CZrTestPixmap two(ZR_PIXMAP_XRGB8888, 2, 1), four(ZR_PIXMAP_XRGB8888, 4, 1);
    Put(two, 0, 0, 0);
    Put(two, 1, 0, 0xFFFFFFFF);
    ASSERT_EQ(ZrPixmap_StretchBltBilinearEz(four.Get(), two.Get()), 1);
    // MMX rule: a + floor((b - a) f16 / 65536) on all four bytes.
    EXPECT_EQ(At(four, 0, 0), 0u);
    EXPECT_EQ(At(four, 1, 0), 0x3F3F3F3Fu);
    EXPECT_EQ(At(four, 2, 0), 0xBFBFBFBFu);
    EXPECT_EQ(At(four, 3, 0), 0xFFFFFFFFu);
    CDrFakeCpuid noCpuid;
    noCpuid.hasCpuid = false;
    Zr_SetCpuidSource(&noCpuid);
    ASSERT_EQ(Zr_GetCpuLevel(), 0);
    ASSERT_EQ(ZrPixmap_StretchBltBilinearEz(four.Get(), two.Get()), 1);
    Zr_SetCpuidSource(nullptr);
    // Plain rule: bytes 0-2 rounded, byte 3 cleared.
    EXPECT_EQ(At(four, 1, 0), 0x00404040u);
    EXPECT_EQ(At(four, 2, 0), 0x00BFBFBFu);
    EXPECT_EQ(At(four, 3, 0), 0xFFFFFFFFu); // a trail pixel repeats the edge pixel whole

    // XRGB1555 vertically: rows 0 and 31 (all fields) onto four rows.
    CZrTestPixmap src(ZR_PIXMAP_XRGB1555, 1, 2), dst(ZR_PIXMAP_XRGB1555, 1, 4);
    const uint16_t top = 0, bottom = 0x7FFF;
    std::memcpy(src.Row(0, 0), &top, 2);
    std::memcpy(src.Row(0, 1), &bottom, 2);
    ASSERT_EQ(ZrPixmap_StretchBltBilinearEz(dst.Get(), src.Get()), 1);
    uint16_t rows[4];
    for (int y = 0; y < 4; ++y) {
        std::memcpy(&rows[y], dst.Row(0, y), 2);
    }
    EXPECT_EQ(rows[0], 0);
    // f5 = 8: blue rounds up, red and green down: 31 * 8 / 32 = 7.75.
    EXPECT_EQ(rows[1], (7 << 10) | (7 << 5) | 8);
    EXPECT_EQ(rows[3], 0x7FFF);
}

// Halvings of XRGB8888 across at a half pixel take one pass over the source rows where the rows blend at a half,
// the separate rows elsewhere: every form gives the plain form's bytes, also where the destination rectangle
// reaches past the pixmap or stretches the rows by other steps.
TEST(ZrPxStretchTest, HalvingsMatchThePlainForm)
{
    struct Case
    {
        int32_t sw, sh, dw, dh; // pixmaps
        int32_t d[4], s[4]; // rectangles, 16.16
    } cases[] = {
        {40, 20, 20, 10, {0, 0, 20 * kPx, 10 * kPx}, {0, 0, 40 * kPx, 20 * kPx}},
        {83, 9, 41, 5, {0, 0, 41 * kPx, 5 * kPx}, {kPx, 0, 83 * kPx, 9 * kPx}},
        {70, 13, 35, 13, {0, 0, 35 * kPx, 13 * kPx}, {0, 0, 70 * kPx, 13 * kPx}}, // rows 1:1
        {70, 9, 30, 30, {0, 0, 35 * kPx, 30 * kPx}, {0, 0, 70 * kPx, 9 * kPx}}, // rows stretched
        {64, 16, 30, 8, {-3 * kPx, -kPx, 29 * kPx, 8 * kPx}, {0, 0, 64 * kPx, 16 * kPx}}, // clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        CZrTestPixmap src(ZR_PIXMAP_XRGB8888, c.sw, c.sh, 4, true);
        src.FillRandom(uint32_t(c.sw * c.sh));
        ZrPx_SelectKernelForm(ZR_PX_FORM_PLAIN);
        CZrTestPixmap want(ZR_PIXMAP_XRGB8888, c.dw, c.dh, 2);
        ASSERT_EQ(ZrPixmap_StretchBltBilinear(want.Get(), c.d[0], c.d[1], c.d[2], c.d[3], src.Get(), c.s[0], c.s[1],
                                              c.s[2], c.s[3]),
                  1);
        for (int form : ZrTestKernelForms()) {
            ZrPx_SelectKernelForm(form);
            CZrTestPixmap got(ZR_PIXMAP_XRGB8888, c.dw, c.dh, 2);
            ASSERT_EQ(ZrPixmap_StretchBltBilinear(got.Get(), c.d[0], c.d[1], c.d[2], c.d[3], src.Get(), c.s[0], c.s[1],
                                                  c.s[2], c.s[3]),
                      1);
            EXPECT_EQ(got.PlaneBytes(0), want.PlaneBytes(0)) << "form " << form;
            EXPECT_TRUE(got.PaddingIntact());
        }
    }
    ZrPx_SelectKernelForm(-1);
}

TEST(ZrPxStretchTest, OddSizesStayInsideTheirPixmaps)
{
    const int32_t sizes[] = {1, 2, 3, 7, 16};
    for (int32_t format :
         {ZR_PIXMAP_PAL8, ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB8888}) {
        for (int32_t sw : sizes) {
            for (int32_t dw : sizes) {
                CZrTestPixmap src(format, sw, dw, 3, true), dst(format, dw, sw, 2);
                src.FillRandom(uint32_t(sw * 31 + dw));
                ASSERT_EQ(ZrPixmap_StretchBltNearestEz(dst.Get(), src.Get()), 1);
                // Mirrored both ways, from a rectangle reaching past the source on every side.
                ASSERT_EQ(ZrPixmap_StretchBltNearest(dst.Get(), dw * kPx, sw * kPx, 0, 0, src.Get(), -kPx / 3, -kPx,
                                                     (sw + 2) * kPx, (dw + 1) * kPx),
                          1);
                if (format == ZR_PIXMAP_XRGB1555 || format == ZR_PIXMAP_XRGB8888) {
                    ASSERT_EQ(ZrPixmap_StretchBltBilinearEz(dst.Get(), src.Get()), 1);
                    ASSERT_EQ(ZrPixmap_StretchBltBilinear(dst.Get(), dw * kPx - 7, 3, -kPx, sw * kPx + kPx / 2,
                                                          src.Get(), sw * kPx, dw * kPx, 0, kPx / 3),
                              1);
                }
                EXPECT_TRUE(dst.PaddingIntact()) << format << " " << sw << " -> " << dw;
            }
        }
    }
}

// Seeded random rectangles, mirrored and reaching far outside both pixmaps, at small sizes: the runs never read a
// source pixel or write a destination pixel outside the planes (exact-size planes under the sanitizer build), and
// padding stays.
TEST(ZrPxStretchTest, RandomRectanglesStayInsideTheirPixmaps)
{
    std::mt19937 rng(2026);
    auto coordinate = [&](int32_t aPixels) {
        return static_cast<int32_t>(rng() % uint32_t(6 * aPixels * kPx + 1)) - 3 * aPixels * kPx;
    };
    const int32_t formats[] = {ZR_PIXMAP_PAL8, ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888,
                               ZR_PIXMAP_XRGB8888};
    for (int round = 0; round < 3000; ++round) {
        const int32_t format = formats[rng() % 5];
        const int32_t sw = 1 + int32_t(rng() % 9), sh = 1 + int32_t(rng() % 9);
        const int32_t dw = 1 + int32_t(rng() % 9), dh = 1 + int32_t(rng() % 9);
        CZrTestPixmap src(format, sw, sh, int32_t(rng() % 3), rng() % 2 == 0), dst(format, dw, dh, 2, rng() % 2 == 0);
        src.FillRandom(uint32_t(round));
        const int32_t d[4] = {coordinate(dw), coordinate(dh), coordinate(dw), coordinate(dh)};
        const int32_t s[4] = {coordinate(sw), coordinate(sh), coordinate(sw), coordinate(sh)};
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(ZrPixmap_StretchBltNearest(dst.Get(), d[0], d[1], d[2], d[3], src.Get(), s[0], s[1], s[2], s[3]), 1);
        if (format == ZR_PIXMAP_XRGB1555 || format == ZR_PIXMAP_XRGB8888) {
            // Inside the source, as the bilinear form demands.
            const int32_t in[4] = {int32_t(rng() % uint32_t(sw * kPx + 1)), int32_t(rng() % uint32_t(sh * kPx + 1)),
                                   int32_t(rng() % uint32_t(sw * kPx + 1)), int32_t(rng() % uint32_t(sh * kPx + 1))};
            EXPECT_EQ(
                ZrPixmap_StretchBltBilinear(dst.Get(), d[0], d[1], d[2], d[3], src.Get(), in[0], in[1], in[2], in[3]),
                1);
        }
        ASSERT_TRUE(dst.PaddingIntact());
    }
}

} // namespace
