/*
 * Checks which conversion routine the lookup gives for each pair of format codes and what
 * ZrPixmap_BltEz then writes. The first test builds the expected 24 by 24 table of routine names;
 * the others blit between test pixmaps and compare the bytes with a directly called row routine, a
 * lookup formula or a snapshot taken before the blit. Many destinations are first filled with one
 * byte value, so a byte that should have stayed alone can be told from a converted one. No test
 * keeps state for another.
 */
#include "ZrPxBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZrPxDirect.h"
#include "ZrPxPlanar.h"
#include "ZrTestPixmap.h"

namespace {

// Copies plane 0 and the chroma planes behind it, so one comparison covers the whole picture. The
// bound is inclusive because chromaPlanes does not count plane 0: with 2 the loop reads planes 0,
// 1 and 2, with 0 just plane 0. The format needs an entry in the info table, as the result is
// dereferenced at once.
std::vector<std::vector<uint8_t>> AllPlanes(CZrTestPixmap& aPixmap)
{
    std::vector<std::vector<uint8_t>> out;
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aPixmap->format));
    for (int p = 0; p <= info.chromaPlanes; ++p)
        out.push_back(aPixmap.PlaneBytes(p));
    return out;
}

const char* FormatName(int aFormat)
{
    return ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat))->name;
}

} // namespace

// Every cell against the fill steps in their order; a later step overwrites an earlier one.
TEST(ZrPxBlitTest, MatrixCellsFollowTheFillOrder)
{
    constexpr int N = 24;
    // A string left empty stands for a null name and a null routine. Row 0, columns 0 to 4 and the
    // diagonal are never assigned below, so they stay empty.
    std::string expected[N][N];
    for (int s = 1; s < N; ++s)
        for (int d = 5; d < N; ++d)
            if (s != d)
                expected[s][d] = "ZrPx_BltGeneric";
    for (int s : {1, 2, 3, 4})
        for (int d : {5, 6, 7, 8, 9})
            expected[s][d] = "palette expansion";
    // Two lists, because the repack names spell the first format 555 and the Y8 and YUV names
    // spell it 1555. With s = 0 and d = 1 the loop writes ZrPx_Repack555To565 into [5][6], which a
    // later step replaces.
    const char* rgb[] = {"555", "565", "888", "8888"};
    const char* rgbY[] = {"1555", "565", "888", "8888"};
    for (int s = 0; s < 4; ++s) {
        for (int d = 0; d < 4; ++d)
            if (s != d)
                expected[5 + s][5 + d] = std::string("ZrPx_Repack") + rgb[s] + "To" + rgb[d];
        expected[5 + s][9] = std::string("ZrPx_") + rgbY[s] + "ToY8";
        expected[5 + s][12] = std::string("ZrPx_") + rgbY[s] + "ToXvyu";
        expected[9][5 + s] = std::string("ZrPx_Y8To") + rgbY[s];
        expected[10][5 + s] = std::string("ZrPx_UyvyTo") + rgbY[s];
        expected[11][5 + s] = std::string("ZrPx_YuyvTo") + rgbY[s];
    }
    expected[9][10] = "ZrPx_Y8ToUyvy";
    expected[9][11] = "ZrPx_Y8ToYuyv";
    expected[10][9] = "ZrPx_UyvyToY8";
    expected[11][9] = "ZrPx_YuyvToY8";
    // One routine serves both directions, since swapping the bytes of each pair twice gives the
    // first order back.
    expected[10][11] = expected[11][10] = "ZrPx_SwapBytePairs";
    expected[12][10] = "ZrPx_XvyuToUyvy";
    expected[12][11] = "ZrPx_XvyuToYuyv";
    const int planar[] = {13, 14, 15, 16, 17, 18, 19};
    const int packed[] = {5, 6, 7, 8, 10, 11};
    for (int s : planar)
        for (int d : packed)
            expected[s][d] = "ZrPx_BltPlanarToPacked";
    for (int s : packed)
        for (int d : planar)
            expected[s][d] = "ZrPx_BltPackedToPlanar";
    // Y8 (code 9) counts as a planar format here and is absent from the packed list, so Y8 to
    // YUV410 is a planar to planar cell.
    const int planarAndY8[] = {13, 14, 15, 16, 17, 9, 18, 19};
    for (int s : planarAndY8)
        for (int d : planarAndY8)
            if (s != d)
                expected[s][d] = "ZrPx_BltPlanarToPlanar";
    // These ten cells replace repack names set above; just [5][7] and [6][7] keep theirs. Moved
    // before the repack loop, they would be overwritten by it.
    expected[5][6] = "ZrPx_Mmx555To565";
    expected[5][8] = "ZrPx_Mmx555To8888";
    expected[6][5] = "ZrPx_Mmx565To555";
    expected[6][8] = "ZrPx_Mmx565To8888";
    expected[7][5] = "ZrPx_Word888To555";
    expected[7][6] = "ZrPx_Word888To565";
    expected[7][8] = "ZrPx_Mmx888To8888";
    expected[8][5] = "ZrPx_Mmx8888To555";
    expected[8][6] = "ZrPx_Mmx8888To565";
    expected[8][7] = "ZrPx_Mmx8888To888";

    for (int s = 0; s < N; ++s) {
        for (int d = 0; d < N; ++d) {
            const char* name = ZrPx_GetBltRoutineName(s, d);
            EXPECT_EQ(name ? std::string(name) : std::string(), expected[s][d])
                << FormatName(s) << " to " << FormatName(d);
            EXPECT_EQ(ZrPx_GetBltRoutine(s, d) != nullptr, !expected[s][d].empty());
        }
    }
    // The planar converters sit in their cells themselves.
    EXPECT_EQ(ZrPx_GetBltRoutine(ZR_PIXMAP_YUV420, ZR_PIXMAP_XRGB8888), &ZrPx_BltPlanarToPacked);
    EXPECT_EQ(ZrPx_GetBltRoutine(ZR_PIXMAP_UYVY, ZR_PIXMAP_YUV420C), &ZrPx_BltPackedToPlanar);
    EXPECT_EQ(ZrPx_GetBltRoutine(ZR_PIXMAP_Y8, ZR_PIXMAP_YUV410), &ZrPx_BltPlanarToPlanar);
    EXPECT_EQ(ZrPx_GetBltRoutine(ZR_PIXMAP_UYVY, ZR_PIXMAP_YUYV), ZrPx_GetBltRoutine(ZR_PIXMAP_YUYV, ZR_PIXMAP_UYVY));
    EXPECT_EQ(ZrPx_GetBltRoutine(24, 8), nullptr);
    EXPECT_EQ(ZrPx_GetBltRoutine(8, -1), nullptr);
}

TEST(ZrPxBlitTest, OnlyTheCommonAreaIsConverted)
{
    CZrTestPixmap src(ZR_PIXMAP_XRGB8888, 640, 480, 12);
    src.FillRandom(1);
    CZrTestPixmap dst(ZR_PIXMAP_RGB565, 320, 240, 6, true);
    ASSERT_EQ(ZrPixmap_BltEz(dst.Get(), src.Get()), 1);
    EXPECT_TRUE(dst.PaddingIntact());
    CZrTestPixmap ref(ZR_PIXMAP_RGB565, 320, 240);
    // The reference calls the repack routine directly on the top left 320 by 240 pixels, so the
    // blit must crop and not scale. The table names ZrPx_Mmx8888To565 for this pair, so the two
    // routines must also agree.
    ZrPx_Repack8888To565(ref->data, ref->pitch, src->data, src->pitch, 320, 240);
    EXPECT_EQ(dst.PlaneBytes(0), ref.PlaneBytes(0));

    // A larger destination keeps what lies outside the source.
    CZrTestPixmap small(ZR_PIXMAP_UYVY, 6, 3);
    small.FillRandom(2);
    CZrTestPixmap wide(ZR_PIXMAP_XRGB8888, 9, 5, 4);
    wide.Fill([](int, int64_t, int64_t) { return 0x5A; });
    ASSERT_EQ(ZrPixmap_BltEz(wide.Get(), small.Get()), 1);
    CZrTestPixmap rows(ZR_PIXMAP_XRGB8888, 6, 3);
    ZrPx_UyvyTo8888(rows->data, rows->pitch, small->data, small->pitch, 6, 3);
    for (int y = 0; y < 5; ++y) {
        for (int b = 0; b < 36; ++b) {
            // A destination row is 9 * 4 = 36 bytes, of which the 6 source pixels cover the first
            // 24. Bytes 24 to 35 and rows 3 and 4 must still hold the fill.
            const uint8_t want = y < 3 && b < 24 ? rows.Row(0, y)[b] : 0x5A;
            ASSERT_EQ(wide.Row(0, y)[b], want) << y << "," << b;
        }
    }
    EXPECT_TRUE(wide.PaddingIntact());
}

TEST(ZrPxBlitTest, EqualFormatsCopyEveryPlaneButNotThePalette)
{
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 5, 5, 3, true);
    src.FillRandom(3);
    CZrTestPixmap dst(ZR_PIXMAP_YUV420, 7, 7, 1);
    dst.Fill([](int, int64_t, int64_t) { return 0x11; });
    uint32_t marker = 0;
    // A palette pointer of the destination's own, to show that a copy between equal formats leaves
    // that field alone.
    dst->palette = &marker;
    ASSERT_EQ(ZrPixmap_BltEz(dst.Get(), src.Get()), 1);
    EXPECT_EQ(dst->palette, &marker);
    for (int plane = 0; plane < 3; ++plane) {
        const int n = plane == 0 ? 5 : 3; // Y: 5 bytes on 5 rows; each chroma plane 3 on 3
        for (int y = 0; y < dst.Rows(plane); ++y) {
            for (int b = 0; b < dst.RowBytes(plane); ++b) {
                const uint8_t want = y < n && b < n ? src.Row(plane, y)[b] : 0x11;
                ASSERT_EQ(dst.Row(plane, y)[b], want) << plane << ":" << y << "," << b;
            }
        }
    }
    EXPECT_TRUE(dst.PaddingIntact());

    CZrTestPixmap nv12(ZR_PIXMAP_NV12, 5, 3);
    nv12.FillRandom(4);
    CZrTestPixmap nv12Copy(ZR_PIXMAP_NV12, 5, 3);
    ASSERT_EQ(ZrPixmap_BltEz(nv12Copy.Get(), nv12.Get()), 1);
    EXPECT_EQ(AllPlanes(nv12Copy), AllPlanes(nv12));

    CZrTestPixmap pal(ZR_PIXMAP_PAL4, 5, 2);
    pal.FillRandom(5);
    pal->palette[3] = 0x123456;
    CZrTestPixmap palCopy(ZR_PIXMAP_PAL4, 5, 2);
    ASSERT_EQ(ZrPixmap_BltEz(palCopy.Get(), pal.Get()), 1);
    EXPECT_EQ(palCopy.PlaneBytes(0), pal.PlaneBytes(0));
    // Entry 3 was set in the source alone, so a zero here shows that the indices were copied
    // without their colours.
    EXPECT_EQ(palCopy->palette[3], 0u);
}

TEST(ZrPxBlitTest, PaletteExpansion)
{
    // Pal8 to XRGB8888 takes the palette words themselves, fourth byte included.
    CZrTestPixmap pal8(ZR_PIXMAP_PAL8, 16, 3, 2);
    // Gives the 48 pixels different indices from 0 to 47 * 5 = 235, so a pixel taken from the
    // wrong place also shows a wrong colour.
    pal8.Fill([](int, int64_t aRow, int64_t aByte) { return (aRow * 16 + aByte) * 5; });
    for (uint32_t i = 0; i < 256; ++i)
        pal8->palette[i] = 0xA0000000u | (i * 0x010203u);
    CZrTestPixmap argb(ZR_PIXMAP_XRGB8888, 16, 3);
    ASSERT_EQ(ZrPixmap_BltEz(argb.Get(), pal8.Get()), 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t v;
            std::memcpy(&v, argb.Row(0, y) + 4 * x, 4);
            ASSERT_EQ(v, pal8->palette[pal8.Row(0, y)[x]]) << y << "," << x;
        }
    }

    // Other destinations: the palette goes through the XRGB8888 cell first.
    const int32_t formats[] = {ZR_PIXMAP_RGB565, ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB888, ZR_PIXMAP_Y8};
    for (int32_t format : formats) {
        // A 256 by 1 picture laid over the palette's own memory. Blitting it gives each palette
        // entry in the target format, and the expanded pixels must then equal the table entry of
        // their index byte for byte.
        ZrPixmap palette{
            256, 1, 0, ZR_PIXMAP_XRGB8888, reinterpret_cast<uint8_t*>(pal8->palette), nullptr, nullptr, 0, nullptr, 0};
        CZrTestPixmap table(format, 256, 1);
        ASSERT_EQ(ZrPixmap_BltEz(table.Get(), &palette), 1);
        CZrTestPixmap out(format, 16, 3, 1);
        ASSERT_EQ(ZrPixmap_BltEz(out.Get(), pal8.Get()), 1) << FormatName(format);
        const int bpp = ZrPixmap_GetFormatInfo(static_cast<uint32_t>(format))->bytesPerBlock;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(std::memcmp(out.Row(0, y) + bpp * x, table->data + bpp * pal8.Row(0, y)[x], bpp), 0)
                    << FormatName(format) << " " << y << "," << x;
    }

    // Narrow indices come from the most significant bits first; odd widths end inside a byte.
    struct Case
    {
        int32_t format;
        int bits;
    };
    for (const Case& c : {Case{ZR_PIXMAP_PAL1, 1}, Case{ZR_PIXMAP_PAL2, 2}, Case{ZR_PIXMAP_PAL4, 4}}) {
        const int width = 11;
        CZrTestPixmap src(c.format, width, 2, 1, true);
        src.FillRandom(static_cast<uint32_t>(c.bits));
        for (size_t i = 0; i < (size_t{1} << c.bits); ++i)
            src->palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x111111u);
        CZrTestPixmap out(ZR_PIXMAP_XRGB8888, width, 2);
        ASSERT_EQ(ZrPixmap_BltEz(out.Get(), src.Get()), 1);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                const int bit = x * c.bits;
                // With 2 bits and x = 5, bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4 and
                // masked with 3. At width 11 the last byte of a row has 5, 2 or 4 unused bits for
                // 1, 2 and 4 bits per pixel.
                const unsigned index = (src.Row(0, y)[bit / 8] >> (8 - c.bits - bit % 8)) & ((1u << c.bits) - 1);
                uint32_t v;
                std::memcpy(&v, out.Row(0, y) + 4 * x, 4);
                ASSERT_EQ(v, src->palette[index]) << c.bits << " bits " << y << "," << x;
            }
        }
    }

    // A palette source without its palette converts nothing.
    pal8->palette = nullptr;
    argb.Fill([](int, int64_t, int64_t) { return 0x33; });
    const auto before = argb.PlaneBytes(0);
    EXPECT_EQ(ZrPixmap_BltEz(argb.Get(), pal8.Get()), 0);
    EXPECT_EQ(argb.PlaneBytes(0), before);
}

TEST(ZrPxBlitTest, RefusedBlitsLeaveTheDestination)
{
    CZrTestPixmap src(ZR_PIXMAP_XRGB8888, 4, 4);
    src.FillRandom(6);
    CZrTestPixmap dst(ZR_PIXMAP_XRGB8888, 4, 4);
    dst.Fill([](int, int64_t, int64_t) { return 0x77; });
    const auto untouched = dst.PlaneBytes(0);
    const auto srcBytes = src.PlaneBytes(0);
    // Each case below spoils one side and restores it before the other side is touched, so a
    // refusal has a single cause. The source bytes are compared as well as the destination's.
    auto refused = [&](const char* aWhat) {
        EXPECT_EQ(ZrPixmap_BltEz(dst.Get(), src.Get()), 0) << aWhat;
        EXPECT_EQ(dst.PlaneBytes(0), untouched) << aWhat;
        EXPECT_EQ(src.PlaneBytes(0), srcBytes) << aWhat;
    };
    dst->width = 0;
    dst->height = 0;
    refused("0 x 0 destination");
    dst->width = 4;
    dst->height = 4;
    src->height = 0;
    refused("empty source");
    src->height = 4;
    dst->format = ZR_PIXMAP_PAL8;
    refused("palette destination");
    dst->format = 24;
    refused("format code 24");
    dst->format = ZR_PIXMAP_XRGB8888;
    src->format = ZR_PIXMAP_NULL;
    refused("null source");
    src->format = 31;
    refused("source code 31");
    // XVYU has a generic cell, but no converter serves an XVYU source.
    src->format = ZR_PIXMAP_XVYU;
    refused("XVYU to XRGB8888");
    EXPECT_EQ(ZrPixmap_BltEz(nullptr, src.Get()), 0);
    EXPECT_EQ(ZrPixmap_BltEz(dst.Get(), nullptr), 0);
}

// Every pair at odd sizes and pitches, bottom-up too: a routine writes only the common area of the destination's
// planes, and an empty route writes nothing.
TEST(ZrPxBlitTest, EveryPairStaysInsideThePlanes)
{
    for (int s = 0; s < 24; ++s) {
        for (int d = 0; d < 24; ++d) {
            // The common area is 6 by 5: the source is wider, the destination taller, so both
            // kinds of clipping occur. The remainders of s + d by 2 and by 3 give the four
            // combinations of the two flags within any six sums in a row.
            CZrTestPixmap src(s, 7, 5, 3, (s + d) % 2 == 0);
            src.FillRandom(static_cast<uint32_t>(s * 24 + d));
            CZrTestPixmap dst(d, 6, 7, 5, (s + d) % 3 == 0);
            dst.Fill([](int, int64_t, int64_t) { return 0x42; });
            const auto before = AllPlanes(dst);
            const char* name = ZrPx_GetBltRoutineName(s, d);
            const int result = ZrPixmap_BltEz(dst.Get(), src.Get());
            const std::string what = std::string(FormatName(s)) + " to " + FormatName(d);
            // ZrPx_BltGeneric cells are left out, since having that routine does not promise a
            // conversion: XVYU to XRGB8888 is refused above. They must still leave the planes
            // unchanged when the result is 0.
            if (s != 0 && d != 0 && (s == d || (name != nullptr && std::string(name) != "ZrPx_BltGeneric"))) {
                EXPECT_EQ(result, 1) << what;
            }
            if (name == nullptr && s != d) {
                EXPECT_EQ(result, 0) << what;
            }
            if (result == 0) {
                EXPECT_EQ(AllPlanes(dst), before) << what;
            }
            EXPECT_TRUE(dst.PaddingIntact()) << what;
            EXPECT_TRUE(src.PaddingIntact()) << what;
        }
    }
}
