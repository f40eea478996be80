/*
 * Reads single pixels back through ZrPixmap_GetSample and compares them with colours worked out by
 * hand. Each test builds a CZrTestPixmap, writes raw bytes into its rows or planes, then samples
 * by x and y, so the byte layouts spelled out here are the storage rules the sampler has to
 * follow. Results carry blue in the low byte, then green, then red. Exact equality is used where
 * the rule fixes each bit, and a tolerance of one or two where YUV conversion or interpolation
 * rounds. The last test checks no colours, only that sampling leaves the padding alone.
 */
#include "ZrPxSample.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ZrPxHalf.h"
#include "ZrTestPixmap.h"

namespace {

TEST(ZrPxSampleTest, RgbAndPaletteFormatsReadTheirPixel)
{
    CZrTestPixmap pal1(ZR_PIXMAP_PAL1, 10, 1);
    pal1.Row(0, 0)[0] = 0x80; // pixel 0 is bit 7 of byte 0
    pal1.Row(0, 0)[1] = 0x40; // pixel 9 is bit 6 of byte 1
    pal1->palette[0] = 0x11111111;
    // The top byte 0xAB must come back too: a palette entry is returned whole, not masked to 24
    // bits.
    pal1->palette[1] = 0xAB123456;
    EXPECT_EQ(ZrPixmap_GetSample(pal1.Get(), 0, 0), 0xAB123456u);
    EXPECT_EQ(ZrPixmap_GetSample(pal1.Get(), 1, 0), 0x11111111u);
    EXPECT_EQ(ZrPixmap_GetSample(pal1.Get(), 9, 0), 0xAB123456u);
    EXPECT_EQ(ZrPixmap_GetSample(pal1.Get(), 8, 0), 0x11111111u);

    CZrTestPixmap pal4(ZR_PIXMAP_PAL4, 3, 1);
    // The high nibble is the left pixel: 0x5A holds 5 then 10, and the high half of 0xC0 is pixel
    // 2, index 12. With width 3 the last low nibble belongs to no pixel.
    pal4.Row(0, 0)[0] = 0x5A;
    pal4.Row(0, 0)[1] = 0xC0;
    for (uint32_t i = 0; i < 16; ++i) {
        pal4->palette[i] = i * 0x10101;
    }
    EXPECT_EQ(ZrPixmap_GetSample(pal4.Get(), 0, 0), 5 * 0x10101u);
    EXPECT_EQ(ZrPixmap_GetSample(pal4.Get(), 1, 0), 10 * 0x10101u);
    EXPECT_EQ(ZrPixmap_GetSample(pal4.Get(), 2, 0), 12 * 0x10101u);
    // Without a palette an index has no colour, and the expected answer is 0 rather than the
    // index.
    pal4->palette = nullptr;
    EXPECT_EQ(ZrPixmap_GetSample(pal4.Get(), 0, 0), 0u);

    struct Case
    {
        int32_t format;
        uint32_t stored;
        // Short fields widen by repeating their top bits. In 0x8410 red is 16, giving 16 << 3 | 16
        // >> 2 = 0x84, and green is 32, giving 32 << 2 | 32 >> 4 = 0x82. Bit 15 of XRGB1555 is
        // ignored, while XRGB8888 keeps its top byte. Y8 is video range, clamped outside 16..235:
        // 126 gives (126 - 16) * 255 / 219, about 128.
        uint32_t colour;
    } cases[] = {
        {ZR_PIXMAP_XRGB1555, 0x7FFF, 0x00FFFFFF},
        {ZR_PIXMAP_XRGB1555, 0x8000, 0},
        {ZR_PIXMAP_RGB565, 0x07E0, 0x0000FF00},
        {ZR_PIXMAP_RGB565, 0x8410, 0x00848284},
        {ZR_PIXMAP_RGB888, 0x123456, 0x00123456},
        {ZR_PIXMAP_XRGB8888, 0xAB123456, 0xAB123456},
        {ZR_PIXMAP_Y8, 16, 0},
        {ZR_PIXMAP_Y8, 235, 0x00FFFFFF},
        {ZR_PIXMAP_Y8, 0, 0},
        {ZR_PIXMAP_Y8, 255, 0x00FFFFFF},
        {ZR_PIXMAP_Y8, 126, 0x00808080},
    };
    for (const Case& c : cases) {
        CZrTestPixmap p(c.format, 1, 1);
        // Copies only the low bytes of stored, as many as one pixel's row takes, so this relies on
        // a little-endian host.
        std::memcpy(p.Row(0, 0), &c.stored, size_t(p.RowBytes(0)));
        EXPECT_EQ(ZrPixmap_GetSample(p.Get(), 0, 0), c.colour) << c.format << " " << std::hex << c.stored;
    }
}

TEST(ZrPxSampleTest, PositionsAreClampedAndNullReadsZero)
{
    CZrTestPixmap p(ZR_PIXMAP_XRGB8888, 3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Each pixel holds its own position, so the value read names the pixel reached: (9, 0)
            // clamps to x = 2 and gives 2, (1, 7) clamps to y = 1 and gives 11.
            const uint32_t v = uint32_t(10 * y + x);
            std::memcpy(p.Row(0, y) + 4 * x, &v, 4);
        }
    }
    EXPECT_EQ(ZrPixmap_GetSample(p.Get(), -5, -5), 0u);
    EXPECT_EQ(ZrPixmap_GetSample(p.Get(), 9, 0), 2u);
    EXPECT_EQ(ZrPixmap_GetSample(p.Get(), 1, 7), 11u);
    p->width = 0; // reads column 0 of an empty row: nothing to read, 0
    EXPECT_EQ(ZrPixmap_GetSample(p.Get(), 1, 1), 0u);
    // Borrows the data of p, so the zero has to come from the format and not from a missing plane.
    ZrPixmap none{4, 4, 4, ZR_PIXMAP_NULL, p->data, nullptr, nullptr, 0, nullptr, 0};
    EXPECT_EQ(ZrPixmap_GetSample(&none, 0, 0), 0u);
    none.format = 40;
    EXPECT_EQ(ZrPixmap_GetSample(&none, 0, 0), 0u);
}

// Flat pictures of one colour read the same colour in every YUV format.
TEST(ZrPxSampleTest, EveryYuvFormatReadsAFlatPictureAlike)
{
    struct Ycc
    {
        int y, cb, cr;
        // White, black and red in video range. Red does not convert exactly: with the BT.601
        // factors its red channel is 1.164 * 65 + 1.596 * 112, about 254.4, which is why the loop
        // below allows a difference of 1.
        uint32_t colour;
    } colours[] = {{235, 128, 128, 0x00FFFFFF}, {16, 128, 128, 0}, {81, 90, 240, 0x00FF0000}};
    const int32_t formats[] = {ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV422,  ZR_PIXMAP_YUV420,  ZR_PIXMAP_YUV411,
                               ZR_PIXMAP_YUV410, ZR_PIXMAP_YUV422C, ZR_PIXMAP_YUV420C, ZR_PIXMAP_UYVY,
                               ZR_PIXMAP_YUYV,   ZR_PIXMAP_XVYU,    ZR_PIXMAP_NV12};
    for (const Ycc& c : colours) {
        for (int32_t format : formats) {
            // Odd sizes matter here: column 6 and row 4 are the last ones, where subsampled chroma
            // has no full group of luma pixels left.
            CZrTestPixmap p(format, 7, 5, 2);
            // Returns the byte for a plane and byte offset. The packed formats differ only in
            // order: UYVY is Cb Y Cr Y, YUYV is Y Cb Y Cr, XVYU is Cb Y Cr and a zero. NV12
            // alternates Cb and Cr in plane 1, and the others keep Y, Cb and Cr in planes 0, 1 and
            // 2.
            p.Fill([&](int aPlane, int64_t, int64_t aByte) {
                switch (format) {
                case ZR_PIXMAP_UYVY:
                    return aByte % 2 ? c.y : (aByte % 4 == 0 ? c.cb : c.cr);
                case ZR_PIXMAP_YUYV:
                    return aByte % 2 == 0 ? c.y : (aByte % 4 == 1 ? c.cb : c.cr);
                case ZR_PIXMAP_XVYU:
                    return aByte % 4 == 0 ? c.cb : (aByte % 4 == 1 ? c.y : (aByte % 4 == 2 ? c.cr : 0));
                case ZR_PIXMAP_NV12:
                    return aPlane == 0 ? c.y : (aByte % 2 ? c.cr : c.cb);
                default:
                    return aPlane == 0 ? c.y : (aPlane == 1 ? c.cb : c.cr);
                }
            });
            for (int y : {0, 2, 4}) {
                for (int x : {0, 3, 6}) {
                    const uint32_t got = ZrPixmap_GetSample(p.Get(), x, y);
                    for (int ch = 0; ch < 3; ++ch) {
                        EXPECT_NEAR(int((got >> (8 * ch)) & 0xFF), int((c.colour >> (8 * ch)) & 0xFF), 1)
                            << ZrPixmap_GetFormatInfo(uint32_t(format))->name << " at " << x << "," << y;
                    }
                }
            }
        }
    }
    CZrTestPixmap p(ZR_PIXMAP_YUV444, 1, 1);
    // White is expected exactly, with no tolerance: 235 must reach 255 in all three channels.
    p.Fill([](int aPlane, int64_t, int64_t) { return aPlane == 0 ? 235 : 128; });
    EXPECT_EQ(ZrPixmap_GetSample(p.Get(), 0, 0), 0x00FFFFFFu);
}

// Chroma is interpolated between its samples: co-sited 4:2:2 reads a sample at even pixels and the mean between
// two at odd ones; 4:2:0 rows sit between their two luma rows.
TEST(ZrPxSampleTest, ChromaIsInterpolatedAtItsSiting)
{
    CZrTestPixmap uyvy(ZR_PIXMAP_UYVY, 4, 1), planar(ZR_PIXMAP_YUV422, 4, 1);
    // Cb is 100 for the first pair and 140 for the second, with Y and Cr at 128 throughout. The
    // planar pixmap below holds the same picture.
    const uint8_t groups[8] = {100, 128, 128, 128, 140, 128, 128, 128};
    std::memcpy(uyvy.Row(0, 0), groups, 8);
    planar.Fill([](int aPlane, int64_t, int64_t aByte) {
        return aPlane == 0 ? 128 : (aPlane == 1 ? (aByte ? 140 : 100) : 128);
    });
    auto blue = [](uint32_t aRgb) { return int(aRgb & 0xFF); };
    // Blue rises with Cb: pixel 1 lies halfway between pixels 0 and 2.
    for (ZrPixmap* p : {uyvy.Get(), planar.Get()}) {
        const int b0 = blue(ZrPixmap_GetSample(p, 0, 0)), b1 = blue(ZrPixmap_GetSample(p, 1, 0));
        const int b2 = blue(ZrPixmap_GetSample(p, 2, 0));
        EXPECT_LT(b0, b1);
        EXPECT_LT(b1, b2);
        // Cb 100, 120 and 140 give blue of about 74, 114 and 155. None is clamped, so the mean of
        // the colours can stand for the mean of the chroma.
        EXPECT_NEAR(b1, (b0 + b2) / 2, 1);
        EXPECT_EQ(ZrPixmap_GetSample(p, 3, 0), ZrPixmap_GetSample(p, 2, 0)); // the last sample repeats
    }
    // YUV420: rows 0 and 3 of a 4-row picture take chroma rows 0 and 1 alone, rows 1 and 2 blend 3:1 and 1:3.
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, 2, 4);
    // Only Cr changes, by row, and a width of 2 has a single chroma column, so nothing blends
    // across.
    yuv.Fill(
        [](int aPlane, int64_t aRow, int64_t) { return aPlane == 0 ? 128 : (aPlane == 1 ? 128 : (aRow ? 200 : 100)); });
    auto red = [&](int aY) { return int((ZrPixmap_GetSample(yuv.Get(), 0, aY) >> 16) & 0xFF); };
    const int r100 = red(0), r200 = red(3);
    // Cr 100 and 200 give red of about 86 and 245, both short of clamping. Row 1 has Cr 125 and
    // red near 126, against (3 * 86 + 245) / 4 = 125.
    EXPECT_NEAR(red(1), (3 * r100 + r200) / 4, 1);
    EXPECT_NEAR(red(2), (r100 + 3 * r200) / 4, 1);
}

TEST(ZrPxSampleTest, HalfFloatAndV210Samples)
{
    EXPECT_EQ(ZrPxHalf_Value(0x3C00), 1.0f);
    // The smallest subnormal, which has no implicit leading one.
    EXPECT_EQ(ZrPxHalf_Value(0x0001), std::ldexp(1.0f, -24));
    // Exponent field 14 means 2^-1 and the mantissa is 4, so the value is 0.5 * (1 + 4 / 1024).
    EXPECT_EQ(ZrPxHalf_Value(0x3804), 0.50195312f);
    EXPECT_EQ(ZrPxHalf_Value(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(ZrPxHalf_Value(0x7C00)));
    EXPECT_TRUE(std::isnan(ZrPxHalf_Value(0x7C01)));
    // Checked by sign bit because negative zero compares equal to zero.
    EXPECT_TRUE(std::signbit(ZrPxHalf_Value(0x8000)));

    // White in half floats: 235/255 luma, 128/255 chroma.
    CZrTestPixmap half(ZR_PIXMAP_YUV422_16F, 3, 2);
    auto toHalf = [](double aValue) {
        // Nearest half to a value in 0..1 by search (test-side; exactness is not needed here).
        uint16_t best = 0;
        // Patterns 0 to 0x3C00 are the halves from 0 to 1 in rising order, so the scan covers the
        // whole range. It relies on ZrPxHalf_Value, which the checks above have exercised.
        for (uint16_t h = 0; h < 0x3C01; ++h) {
            if (std::fabs(ZrPxHalf_Value(h) - aValue) < std::fabs(ZrPxHalf_Value(best) - aValue)) {
                best = h;
            }
        }
        return best;
    };
    const uint16_t y = toHalf(235 / 255.0), c = toHalf(128 / 255.0);
    half.Fill([&](int aPlane, int64_t, int64_t aByte) {
        // Even bytes are the low half of a sample and odd bytes the high half; planes other than 0
        // take the chroma value.
        return aByte % 2 ? (aPlane ? c : y) >> 8 : (aPlane ? c : y) & 0xFF;
    });
    EXPECT_EQ(ZrPixmap_GetSample(half.Get(), 2, 1), 0x00FFFFFFu);

    // v210: one group of six grey pixels (luma 512, chroma 512) reads mid grey.
    CZrTestPixmap v210(ZR_PIXMAP_V210, 6, 1);
    // A v210 word packs three 10-bit samples at bits 0, 10 and 20. Six pixels need 6 Y, 3 Cb and 3
    // Cr, which is 12 samples or four words. With every sample equal, their order plays no part.
    const uint32_t w = 512 | 512 << 10 | 512 << 20;
    for (int i = 0; i < 4; ++i) {
        std::memcpy(v210.Row(0, 0) + 4 * i, &w, 4);
    }
    const uint32_t grey = ZrPixmap_GetSample(v210.Get(), 5, 0);
    // 512/1023 of the range is a hair below neutral chroma.
    EXPECT_NEAR(int(grey & 0xFF), int((grey >> 8) & 0xFF), 2);
    EXPECT_NEAR(int(grey & 0xFF), int((grey >> 16) & 0xFF), 2);
    // 512 * 255 / 1023 is 127.6, so luma alone gives 1.164 * 111.6, rounded to 130; the slightly
    // low Cb pulls blue to about 129.
    EXPECT_NEAR(int(grey & 0xFF), int(1.1643836 * (512 * 255.0 / 1023 - 16) + 0.5), 1);
}

// Every format at small and odd sizes, every position and some outside: samples read inside the planes only
// (exact-size planes under the sanitizer build).
TEST(ZrPxSampleTest, SmallPixmapsOfEveryFormatReadInsideTheirPlanes)
{
    for (int32_t format = 1; format < int32_t(ZR_PIXMAP_FORMAT_COUNT); ++format) {
        for (int32_t w = 1; w <= 5; ++w) {
            for (int32_t h = 1; h <= 4; ++h) {
                CZrTestPixmap p(format, w, h, 1, (w + h) % 2 == 0);
                // The seed differs for each format and size, so a failure repeats with the same
                // bytes.
                p.FillRandom(uint32_t(format * 100 + w * 10 + h));
                uint32_t sum = 0;
                // Runs from -1 to h inclusive, one step outside on both sides, to take the
                // clamping paths as well.
                for (int32_t y = -1; y <= h; ++y) {
                    for (int32_t x = -1; x <= w; ++x) {
                        sum += ZrPixmap_GetSample(p.Get(), x, y);
                    }
                }
                EXPECT_TRUE(p.PaddingIntact());
                (void)sum;
            }
        }
    }
}

} // namespace
