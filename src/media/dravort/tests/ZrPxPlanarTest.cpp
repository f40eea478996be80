/*
 * Tests the converters between planar YUV, packed YUV, RGB and grey pixmaps, together with the
 * chroma filters they rest on. The filters are first pinned by small vectors; later tests use them
 * to rebuild expected rows and compare those with whole converted pictures. The plain kernel form
 * acts as the reference, and the other available forms must give the same bytes. Sizes are chosen
 * to leave odd columns, odd rows and remainders after vector blocks. Both the kernel form and the
 * CPUID source are global settings, so the tests that change them put them back.
 */
#include "ZrPxPlanar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "ZrPxChroma.h"
#include "ZrPxDirect.h"
#include "ZrPxKernels.h"
#include "ZrPxTables.h"
#include "ZrTestKernelForms.h"
#include "ZrTestPixmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ZrPxChromaTest, FiltersOnTheirVectors)
{
    struct Case
    {
        const char* name;
        void (*filter)(uint8_t*, const uint8_t*, int32_t);
        Bytes in;
        // The length of the full-resolution row: the number of inputs when halving or quartering,
        // and of outputs when doubling.
        int32_t argument;
        Bytes out;
    } cases[] = {
        {"Down2", ZrPx_ChromaDown2, {10, 20, 30}, 3, {13, 28}},
        {"Up2", ZrPx_ChromaUp2, {10, 20}, 4, {10, 15, 20, 20}},
        {"Up2 odd length", ZrPx_ChromaUp2, {10, 20}, 3, {10, 15, 20}},
        {"Up4", ZrPx_ChromaUp4, {0, 255}, 8, {0, 64, 128, 191, 255, 255, 255, 255}},
        {"Up2Centred", ZrPx_ChromaUp2Centred, {0, 255}, 4, {0, 64, 191, 255}},
        {"Down4", ZrPx_ChromaDown4, {0, 0, 0, 0, 255, 255, 255, 255}, 8, {0, 175}},
        {"Down2Centred", ZrPx_ChromaDown2Centred, {0, 0, 255, 255}, 4, {32, 223}},
        {"ToCentred", ZrPx_ChromaToCentred, {0, 255, 255}, 3, {64, 255, 255}},
        {"ToCosited", ZrPx_ChromaToCosited, {0, 255, 255}, 3, {0, 191, 255}},
        {"Down2 of one", ZrPx_ChromaDown2, {77}, 1, {77}},
        {"Up4 to one", ZrPx_ChromaUp4, {77}, 1, {77}},
    };
    for (int form : ZrTestKernelForms()) {
        ZrPx_SelectKernelForm(form);
        for (const Case& c : cases) {
            // The spare bytes catch a filter that stores a whole block beyond its last output.
            Bytes out(c.out.size() + 4, 0xEE);
            c.filter(out.data(), c.in.data(), c.argument);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.out.size())), c.out) << c.name << " form " << form;
            EXPECT_EQ(out[c.out.size()], 0xEE) << c.name << ": wrote past its outputs";
        }
    }
    ZrPx_SelectKernelForm(-1);

    const uint8_t zero[1] = {0}, full[1] = {255};
    uint8_t out = 0;
    // The phase is the weight of the second row in 256ths: 255 * 64 / 256 is 63.75 and gives 64,
    // while 192 gives 191.25 and so 191.
    const std::pair<int, int> interp2[] = {{64, 64}, {192, 191}};
    for (auto [phase, want] : interp2) {
        ZrPx_RowsInterp2(&out, zero, full, 1, phase);
        EXPECT_EQ(out, want) << phase;
    }
    // The quarter-step filter uses the odd multiples of 32: phase 32 gives 31.875, rounded to 32,
    // and phase 160 gives 159.375, rounded to 159.
    const std::pair<int, int> interp4[] = {{32, 32}, {96, 96}, {160, 159}, {224, 223}};
    for (auto [phase, want] : interp4) {
        ZrPx_RowsInterp4(&out, zero, full, 1, phase);
        EXPECT_EQ(out, want) << phase;
    }
    // With taps 1 3 3 1 the two full rows weigh half: (3 * 255 + 255 + 4) >> 3 = 128.
    const uint8_t* rows4[4] = {zero, zero, full, full};
    ZrPx_RowsDown2(&out, rows4, 1);
    EXPECT_EQ(out, 128);
    const uint8_t* rows8[8] = {zero, zero, zero, zero, full, full, full, full};
    ZrPx_RowsDown4(&out, rows8, 1);
    EXPECT_EQ(out, 128);
}

// A 4x4 YUV420 picture with flat chroma rows: output rows blend the two chroma rows 1:0, 3:1, 1:3 and 0:1.
TEST(ZrPxPlanarTest, Yuv420RowsBlendTheirChromaRows)
{
    // Luma and Cb are constant, so a wrong row can come only from the Cr blend.
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 4, 4, 3);
    src.Fill(
        [](int aPlane, int64_t aRow, int64_t) { return aPlane == 0 ? 120 : (aPlane == 1 ? 128 : 100 + 100 * aRow); });
    CZrTestPixmap dst(ZR_PIXMAP_XRGB8888, 4, 4, 5);
    ASSERT_EQ(ZrPx_BltPlanarToPacked(dst.Get(), src.Get(), 4, 4), 1);
    // The Cr rows are 100 and 200. Output row 1 is (3 * 100 + 200 + 2) >> 2 = 125, row 2 is (100 +
    // 3 * 200 + 2) >> 2 = 175, and the outer rows have one chroma row to draw on.
    const uint8_t crs[4] = {100, 125, 175, 200};
    for (int y = 0; y < 4; ++y) {
        uint8_t want[16];
        const uint8_t luma[4] = {120, 120, 120, 120}, cb[4] = {128, 128, 128, 128};
        const uint8_t cr[4] = {crs[y], crs[y], crs[y], crs[y]};
        // The expected row goes through the same colour kernel as the converter, which leaves the
        // chroma blend as the thing under test.
        ZrPx_ActiveKernels().pfnYuvTo8888(want, luma, cb, cr, 4);
        EXPECT_EQ(Bytes(dst.Row(0, y), dst.Row(0, y) + 16), Bytes(want, want + 16)) << "row " << y;
    }
    EXPECT_TRUE(dst.PaddingIntact());
}

// Co-sited pairs to XRGB8888 in one pass: 4:2:2 rows take their own chroma doubled, 4:2:0 rows the blend of the
// two chroma rows around them, and every form gives the plain form's bytes at widths past its blocks, padded and
// bottom-up.
TEST(ZrPxPlanarTest, CositedPairsToXrgbMatchThePlainForm)
{
    const int32_t sizes[][2] = {{1, 1}, {33, 3}, {34, 5}, {67, 4}, {130, 7}};
    uint32_t seed = 40;
    for (int32_t format : {ZR_PIXMAP_YUV420, ZR_PIXMAP_YUV422}) {
        for (const auto& wh : sizes) {
            const int32_t w = wh[0], h = wh[1];
            // Layout 0 is tightly packed and top-down; layout 1 has padding and runs bottom-up.
            // The seed moves on with each, so no picture is used twice.
            for (int layout = 0; layout < 2; ++layout, ++seed) {
                SCOPED_TRACE(testing::Message() << format << " " << w << "x" << h << " layout " << layout);
                CZrTestPixmap src(format, w, h, 3 * layout, layout == 1);
                src.FillRandom(seed);
                // The reference has to be made in the plain form, and it is checked against single
                // rows before the other forms are held to it.
                ZrPx_SelectKernelForm(ZR_PX_FORM_PLAIN);
                CZrTestPixmap want(ZR_PIXMAP_XRGB8888, w, h, 2 * layout, layout == 1);
                ASSERT_EQ(ZrPx_BltPlanarToPacked(want.Get(), src.Get(), w, h), 1);
                // Each row on its own: 4:2:2 from its own chroma, 4:2:0 from the two chroma rows around it (the
                // converter may take two rows at once).
                const int lastChroma = h / 2 > 0 ? h / 2 - 1 : 0;
                for (int y = 0; y < h; ++y) {
                    Bytes cb(size_t(w) + 1), cr(size_t(w) + 1), row(4 * size_t(w));
                    Bytes blended[2] = {Bytes(size_t(w)), Bytes(size_t(w))};
                    const uint8_t* chroma[2] = {nullptr, nullptr};
                    if (format == ZR_PIXMAP_YUV422) {
                        chroma[0] = src.Row(1, y);
                        chroma[1] = src.Row(2, y);
                    } else {
                        // The chroma position of row y in 256ths of a chroma row. Row 0 gives -64,
                        // so both neighbours clamp to row 0 and the phase no longer matters; row 1
                        // gives 64, which is three parts of row 0 and one of row 1.
                        const int p = -64 + 128 * y;
                        const int upper = std::clamp(p >> 8, 0, lastChroma);
                        const int lower = std::clamp((p >> 8) + 1, 0, lastChroma);
                        for (int c = 0; c < 2; ++c) {
                            // The blend runs on the short chroma rows, before they are doubled.
                            // Both steps round, so the other order could give different bytes.
                            ZrPx_RowsInterp2(blended[c].data(), src.Row(1 + c, upper), src.Row(1 + c, lower),
                                             (w + 1) / 2, p & 0xFF);
                            chroma[c] = blended[c].data();
                        }
                    }
                    ZrPx_ChromaUp2(cb.data(), chroma[0], w);
                    ZrPx_ChromaUp2(cr.data(), chroma[1], w);
                    ZrPx_ActiveKernels().pfnYuvTo8888(row.data(), src.Row(0, y), cb.data(), cr.data(), w);
                    // Only the visible 4 * w bytes are compared here; padding is checked on the
                    // pictures of the loop below.
                    EXPECT_EQ(Bytes(want.Row(0, y), want.Row(0, y) + 4 * w), row) << "row " << y;
                }
                for (int form : ZrTestKernelForms()) {
                    ZrPx_SelectKernelForm(form);
                    CZrTestPixmap got(ZR_PIXMAP_XRGB8888, w, h, 2 * layout, layout == 1);
                    // The source is the same for each form, while the destination is new each
                    // time, so no bytes of an earlier form can hide a missing write.
                    ASSERT_EQ(ZrPx_BltPlanarToPacked(got.Get(), src.Get(), w, h), 1);
                    EXPECT_EQ(got.PlaneBytes(0), want.PlaneBytes(0)) << "form " << form;
                    EXPECT_TRUE(got.PaddingIntact());
                }
            }
        }
    }
    ZrPx_SelectKernelForm(-1);
}

// XRGB8888 to co-sited 4:2:2 and 4:2:0: each chroma row is the halving of the source row's split, 4:2:0 rows then
// four of those rows (as ZrPx_RowsDown2), and every form gives the plain form's planes at widths past its blocks,
// padded and bottom-up.
TEST(ZrPxPlanarTest, XrgbToCositedChromaMatchesThePlainForm)
{
    const int32_t sizes[][2] = {{1, 1}, {2, 3}, {63, 2}, {64, 5}, {65, 4}, {129, 3}, {200, 6}};
    uint32_t seed = 70;
    for (int32_t format : {ZR_PIXMAP_YUV422, ZR_PIXMAP_YUV420}) {
        for (const auto& wh : sizes) {
            const int32_t w = wh[0], h = wh[1];
            for (int layout = 0; layout < 2; ++layout, ++seed) {
                SCOPED_TRACE(testing::Message() << format << " " << w << "x" << h << " layout " << layout);
                CZrTestPixmap src(ZR_PIXMAP_XRGB8888, w, h, 3 * layout, layout == 1);
                src.FillRandom(seed);
                ZrPx_SelectKernelForm(ZR_PX_FORM_PLAIN);
                CZrTestPixmap want(format, w, h, 2 * layout, layout == 1);
                ASSERT_EQ(ZrPx_BltPackedToPlanar(want.Get(), src.Get(), w, h), 1);
                // An odd last column still gets a chroma sample: width 65 has 33 of them.
                const int32_t samples = (w + 1) / 2;
                std::vector<Bytes> halved[2];
                for (int y = 0; y < h; ++y) {
                    Bytes luma(static_cast<size_t>(w)), cb(static_cast<size_t>(w)), cr(static_cast<size_t>(w));
                    // Still the plain form, selected above, so the expected rows do not depend on
                    // the machine.
                    ZrPx_ActiveKernels().pfnSplit8888(luma.data(), cb.data(), cr.data(), src.Row(0, y), w);
                    EXPECT_EQ(Bytes(want.Row(0, y), want.Row(0, y) + w), luma) << "row " << y;
                    for (int c = 0; c < 2; ++c) {
                        // One halved row is kept for each source row, because a 4:2:0 chroma row
                        // needs up to four of them.
                        halved[c].emplace_back(size_t(samples));
                        ZrPx_ChromaDown2(halved[c].back().data(), c == 0 ? cb.data() : cr.data(), w);
                    }
                }
                for (int c = 0; c < 2; ++c) {
                    // For 4:2:2 there are h chroma rows and halved row k is already the answer;
                    // for 4:2:0 the vertical step follows.
                    for (int k = 0; k < want.Rows(1 + c); ++k) {
                        Bytes row = halved[c][size_t(k)];
                        if (format == ZR_PIXMAP_YUV420) {
                            const auto at = [&](int aRow) {
                                // The clamp repeats the first and last rows: with h = 5, chroma
                                // row 2 asks for rows 3, 4, 5 and 6 and gets 3, 4, 4, 4.
                                return halved[c][size_t(std::clamp(aRow, 0, h - 1))].data();
                            };
                            const uint8_t* window[4] = {at(2 * k - 1), at(2 * k), at(2 * k + 1), at(2 * k + 2)};
                            ZrPx_RowsDown2(row.data(), window, samples);
                        }
                        EXPECT_EQ(Bytes(want.Row(1 + c, k), want.Row(1 + c, k) + samples), row)
                            << "plane " << 1 + c << " row " << k;
                    }
                }
                for (int form : ZrTestKernelForms()) {
                    ZrPx_SelectKernelForm(form);
                    CZrTestPixmap got(format, w, h, 2 * layout, layout == 1);
                    ASSERT_EQ(ZrPx_BltPackedToPlanar(got.Get(), src.Get(), w, h), 1);
                    for (int plane = 0; plane < 3; ++plane) {
                        // All three planes are compared, since luma and chroma come out of
                        // different steps.
                        EXPECT_EQ(got.PlaneBytes(plane), want.PlaneBytes(plane))
                            << "form " << form << " plane " << plane;
                    }
                    EXPECT_TRUE(got.PaddingIntact());
                }
            }
        }
    }
    ZrPx_SelectKernelForm(-1);
}

// Camera sources into the planar layouts: every form gives the plain form's planes (the packed 4:2:2 split by
// blocks, RGB888 through XRGB8888 rows), widths past the blocks, padded and bottom-up; packed 4:2:2 to 4:2:0 gives
// each row's split halved down four rows; and RGB888 gives what XRGB8888 of the same pixels gives.
TEST(ZrPxPlanarTest, CameraSourcesToPlanarMatchThePlainForm)
{
    // 2100 pixels: past the chunks the rows are split and halved in.
    const int32_t sizes[][2] = {{1, 1}, {3, 2}, {33, 3}, {64, 5}, {65, 4}, {129, 3}, {300, 2}, {2100, 2}};
    uint32_t seed = 90;
    for (int32_t source : {ZR_PIXMAP_YUYV, ZR_PIXMAP_UYVY, ZR_PIXMAP_RGB888}) {
        for (int32_t format : {ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV422, ZR_PIXMAP_YUV420}) {
            for (const auto& wh : sizes) {
                const int32_t w = wh[0], h = wh[1];
                for (int layout = 0; layout < 2; ++layout, ++seed) {
                    SCOPED_TRACE(testing::Message()
                                 << source << " to " << format << " " << w << "x" << h << " layout " << layout);
                    CZrTestPixmap src(source, w, h, 3 * layout, layout == 1);
                    src.FillRandom(seed);
                    ZrPx_SelectKernelForm(ZR_PX_FORM_PLAIN);
                    CZrTestPixmap want(format, w, h, 2 * layout, layout == 1);
                    // This picture is checked by rule or through XRGB8888 where such a check
                    // applies, and then becomes the reference for all forms.
                    ASSERT_EQ(ZrPx_BltPackedToPlanar(want.Get(), src.Get(), w, h), 1);
                    if (source != ZR_PIXMAP_RGB888 && format == ZR_PIXMAP_YUV420) {
                        // 4:2:2 to 4:2:0 by the rule itself: each row split, chroma row k the plain four-row halving
                        // of rows 2k - 1 .. 2k + 2, clamped into the picture.
                        const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
                        const size_t samples = size_t(w + 1) / 2;
                        // Chroma is kept for all h rows at this point, because the source is 4:2:2
                        // and loses rows only in the four-row step.
                        std::vector<uint8_t> luma(size_t(w) * h), cb(samples * h), cr(samples * h);
                        for (int y = 0; y < h; ++y) {
                            // The last argument tells the byte order: 1 when chroma leads, as in
                            // UYVY, and 0 for YUYV.
                            plain->pfnSplitPacked422(&luma[size_t(w) * y], &cb[samples * y], &cr[samples * y],
                                                     src.Row(0, y), w, source == ZR_PIXMAP_UYVY ? 1 : 0);
                            EXPECT_EQ(0, std::memcmp(want.Row(0, y), &luma[size_t(w) * y], size_t(w))) << "row " << y;
                        }
                        for (int k = 0; k < (h + 1) / 2; ++k) {
                            for (int plane = 1; plane < 3; ++plane) {
                                const std::vector<uint8_t>& c = plane == 1 ? cb : cr;
                                const uint8_t* rows[4];
                                for (int t = 0; t < 4; ++t) {
                                    // The offset t runs through the four window rows: with h = 3
                                    // and k = 1 they are 1, 2, 2, 2.
                                    rows[t] = &c[samples * size_t(std::clamp(2 * k - 1 + t, 0, h - 1))];
                                }
                                std::vector<uint8_t> row(samples);
                                plain->pfnRowsDown2(row.data(), rows, int32_t(samples));
                                EXPECT_EQ(0, std::memcmp(want.Row(plane, k), row.data(), samples))
                                    << "plane " << plane << " row " << k;
                            }
                        }
                    }
                    if (source == ZR_PIXMAP_RGB888) {
                        // The copy is tight and top-down whatever the layout of the source, so a
                        // mistake in pitch handling would show as a difference.
                        CZrTestPixmap xrgb(ZR_PIXMAP_XRGB8888, w, h);
                        for (int y = 0; y < h; ++y) {
                            for (int x = 0; x < w; ++x) {
                                // The three colour bytes keep their order, and the fourth is set
                                // to 0 so that the copy is fully defined.
                                std::memcpy(xrgb.Row(0, y) + 4 * x, src.Row(0, y) + 3 * x, 3);
                                xrgb.Row(0, y)[4 * x + 3] = 0;
                            }
                        }
                        CZrTestPixmap fromXrgb(format, w, h, 2 * layout, layout == 1);
                        ASSERT_EQ(ZrPx_BltPackedToPlanar(fromXrgb.Get(), xrgb.Get(), w, h), 1);
                        for (int plane = 0; plane < 3; ++plane) {
                            EXPECT_EQ(fromXrgb.PlaneBytes(plane), want.PlaneBytes(plane)) << "plane " << plane;
                        }
                    }
                    for (int form : ZrTestKernelForms()) {
                        ZrPx_SelectKernelForm(form);
                        CZrTestPixmap got(format, w, h, 2 * layout, layout == 1);
                        ASSERT_EQ(ZrPx_BltPackedToPlanar(got.Get(), src.Get(), w, h), 1);
                        for (int plane = 0; plane < 3; ++plane) {
                            EXPECT_EQ(got.PlaneBytes(plane), want.PlaneBytes(plane))
                                << "form " << form << " plane " << plane;
                        }
                        EXPECT_TRUE(got.PaddingIntact());
                    }
                }
            }
        }
    }
    ZrPx_SelectKernelForm(-1);
}

TEST(ZrPxPlanarTest, PackedDestinationsKeepOrResiteChroma)
{
    for (int32_t format : {ZR_PIXMAP_YUV422, ZR_PIXMAP_YUV422C}) {
        CZrTestPixmap src(format, 6, 2);
        src.FillRandom(5);
        CZrTestPixmap dst(ZR_PIXMAP_UYVY, 6, 2);
        ASSERT_EQ(ZrPx_BltPlanarToPacked(dst.Get(), src.Get(), 6, 2), 1);
        for (int y = 0; y < 2; ++y) {
            uint8_t cb[3], cr[3];
            // This layout already has its chroma where UYVY wants it, so the samples must arrive
            // unchanged. The centred layout in the other branch has to be shifted first.
            if (format == ZR_PIXMAP_YUV422) {
                std::memcpy(cb, src.Row(1, y), 3);
                std::memcpy(cr, src.Row(2, y), 3);
            } else {
                ZrPx_ChromaToCosited(cb, src.Row(1, y), 3);
                ZrPx_ChromaToCosited(cr, src.Row(2, y), 3);
            }
            for (int k = 0; k < 3; ++k) {
                // A group of four bytes holds two pixels: Cb, left luma, Cr, right luma.
                const uint8_t* g = dst.Row(0, y) + 4 * k;
                EXPECT_EQ(g[0], cb[k]);
                EXPECT_EQ(g[1], src.Row(0, y)[2 * k]);
                EXPECT_EQ(g[2], cr[k]);
                EXPECT_EQ(g[3], src.Row(0, y)[2 * k + 1]);
            }
        }
    }
}

TEST(ZrPxPlanarTest, RgbToYuv420TakesChromaRowsFromFourSourceRows)
{
    // 3x3 rows of flat colours: chroma row 1 is made from source rows 1, 2, 2, 2.
    CZrTestPixmap src(ZR_PIXMAP_XRGB8888, 3, 3);
    // Each row has one colour, so the horizontal chroma filter changes nothing and only the
    // vertical weights show.
    const uint32_t colours[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::memcpy(src.Row(0, y) + 4 * x, &colours[y], 4);
        }
    }
    CZrTestPixmap dst(ZR_PIXMAP_YUV420, 3, 3, 1);
    ASSERT_EQ(ZrPx_BltPackedToPlanar(dst.Get(), src.Get(), 3, 3), 1);
    // Three rows and three columns round up to two of each in the chroma planes.
    ASSERT_EQ(dst.Rows(1), 2);
    ASSERT_EQ(dst.RowBytes(1), 2);
    uint8_t xvyu[12];
    // One column of three pixels at a pitch of 4 is enough, as the rows are flat. Pixel y starts
    // at byte 4 * y.
    ZrPx_8888ToXvyu(xvyu, 4, src.Row(0, 0), src->pitch, 1, 3);
    for (int plane : {1, 2}) {
        const int off = plane == 1 ? 0 : 2; // Cb, Cr byte of an XVYU pixel
        const int c0 = xvyu[off], c1 = xvyu[4 + off], c2 = xvyu[8 + off];
        // Row -1 repeats row 0, which therefore weighs 1 + 3 of the eight parts.
        EXPECT_EQ(dst.Row(plane, 0)[0], (c0 + 3 * c0 + 3 * c1 + c2 + 4) >> 3); // rows -1, 0, 1, 2
        // Rows 3 and 4 repeat row 2, which takes seven of the eight parts.
        EXPECT_EQ(dst.Row(plane, 1)[1], (c1 + 3 * c2 + 3 * c2 + c2 + 4) >> 3); // rows 1, 2, 2, 2
        // Byte 9 is the luma of the third pixel, 2 * 4 + 1.
        EXPECT_EQ(dst.Row(0, 2)[1], xvyu[9]);
    }
    EXPECT_TRUE(dst.PaddingIntact());
}

TEST(ZrPxPlanarTest, Y8ToPlanarFillsNeutralChromaAndBackCopiesLuma)
{
    CZrTestPixmap grey(ZR_PIXMAP_Y8, 5, 5, 2);
    grey.FillRandom(3);
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, 5, 5, 2);
    ASSERT_EQ(ZrPx_BltPlanarToPlanar(yuv.Get(), grey.Get(), 5, 5), 1);
    EXPECT_EQ(yuv.PlaneBytes(0), grey.PlaneBytes(0));
    // A 5x5 picture has 3x3 chroma samples, and grey means 128 in both planes.
    EXPECT_EQ(yuv.PlaneBytes(1), Bytes(9, 128));
    EXPECT_EQ(yuv.PlaneBytes(2), Bytes(9, 128));
    EXPECT_TRUE(yuv.PaddingIntact());

    // Random chroma makes sure that the way back takes luma alone.
    yuv.FillRandom(4);
    CZrTestPixmap back(ZR_PIXMAP_Y8, 5, 5, 1);
    ASSERT_EQ(ZrPx_BltPlanarToPlanar(back.Get(), yuv.Get(), 5, 5), 1);
    EXPECT_EQ(back.PlaneBytes(0), yuv.PlaneBytes(0));
    EXPECT_TRUE(back.PaddingIntact());
}

TEST(ZrPxPlanarTest, ChromaResamplingWindowsAndPhases)
{
    // YUV444 rows of one value each, to YUV420: row k from source rows 2k-1 .. 2k+2 with taps 1 3 3 1, after the
    // horizontal 1 2 1 (flat rows stay flat).
    CZrTestPixmap src(ZR_PIXMAP_YUV444, 4, 5);
    // Both chroma planes hold 0, 50, 100, 150, 200 down the rows. That is why plane 1 can be
    // checked on the way down and plane 2 used on the way up.
    src.Fill([](int aPlane, int64_t aRow, int64_t) { return aPlane == 0 ? 0 : int(aRow * 50); });
    CZrTestPixmap dst(ZR_PIXMAP_YUV420, 4, 5);
    ASSERT_EQ(ZrPx_BltPlanarToPlanar(dst.Get(), src.Get(), 4, 5), 1);
    const int r[5] = {0, 50, 100, 150, 200};
    auto at = [&](int aRow) { return r[aRow < 0 ? 0 : (aRow > 4 ? 4 : aRow)]; };
    for (int k = 0; k < 3; ++k) {
        // For k = 1 this is (50 + 3 * 100 + 3 * 150 + 200 + 4) >> 3 = 125. For k = 2 the window is
        // rows 3, 4, 4, 4 and gives 194.
        const int want = (at(2 * k - 1) + 3 * at(2 * k) + 3 * at(2 * k + 1) + at(2 * k + 2) + 4) >> 3;
        // A chroma row is two bytes wide here, so index 2 * k is the first sample of row k.
        EXPECT_EQ(dst.PlaneBytes(1)[size_t(2 * k)], want) << k;
    }
    // Back up: destination row y sits at (y - 1/2) / 2 source rows.
    CZrTestPixmap up(ZR_PIXMAP_YUV444, 4, 5);
    ASSERT_EQ(ZrPx_BltPlanarToPlanar(up.Get(), dst.Get(), 4, 5), 1);
    const Bytes c = dst.PlaneBytes(2);
    const int rows[3] = {c[0], c[2], c[4]};
    // Row 1 sits at 0.25 and takes three parts of chroma row 0 and one of row 1; row 4 sits at
    // 1.75 and takes one part of row 1 and three of row 2. Row 0 would sit at -0.25 and is
    // clamped.
    const int want[5] = {rows[0], (3 * rows[0] + rows[1] + 2) >> 2, (rows[0] + 3 * rows[1] + 2) >> 2,
                         (3 * rows[1] + rows[2] + 2) >> 2, (rows[1] + 3 * rows[2] + 2) >> 2};
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(up.Row(2, y)[0], want[y]) << y;
    }
}

// The layouts crossed with each other and with the packed list below. Grey and palette pixmaps are
// left out, as they have tests of their own further up and down.
const int32_t kPlanar[] = {ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV422,  ZR_PIXMAP_YUV420, ZR_PIXMAP_YUV411,
                           ZR_PIXMAP_YUV410, ZR_PIXMAP_YUV422C, ZR_PIXMAP_YUV420C};
const int32_t kPacked[] = {ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888,
                           ZR_PIXMAP_XRGB8888, ZR_PIXMAP_UYVY,   ZR_PIXMAP_YUYV};

// Every pair at small and odd sizes, padded and bottom-up rows, every kernel form and the table path: nothing is
// read or written outside the planes (the sanitizer build checks the reads), padding stays, and the converted area
// is the one asked for.
TEST(ZrPxPlanarTest, OddSizesStayInsideTheirPlanes)
{
    const int32_t sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 2}, {7, 9}, {17, 6}, {33, 5}};
    uint32_t seed = 1;
    for (int form : ZrTestKernelForms()) {
        ZrPx_SelectKernelForm(form);
        for (const auto& wh : sizes) {
            const int32_t w = wh[0], h = wh[1];
            for (int layout = 0; layout < 2; ++layout, ++seed) {
                const int32_t pad = layout ? 3 : 0;
                const bool bottomUp = layout == 1;
                SCOPED_TRACE(testing::Message() << w << "x" << h << " layout " << layout << " form " << form);
                for (int32_t planar : kPlanar) {
                    for (int32_t packed : kPacked) {
                        SCOPED_TRACE(testing::Message() << planar << " <-> " << packed);
                        // The packed pixmap is one pixel larger each way than the area converted,
                        // so a converter that trusts the pixmap size instead of the arguments is
                        // caught.
                        CZrTestPixmap p(planar, w, h, pad, bottomUp), q(packed, w + 1, h + 1, pad, bottomUp);
                        p.FillRandom(seed);
                        q.FillRandom(seed + 1);
                        // Taken before the conversion, because the untouched last row can be
                        // judged only against its old random bytes.
                        const Bytes untouched = q.PlaneBytes(0);
                        ASSERT_EQ(ZrPx_BltPlanarToPacked(q.Get(), p.Get(), w, h), 1);
                        EXPECT_TRUE(q.PaddingIntact());
                        // The row below the converted area and the last column stay as they were.
                        const Bytes after = q.PlaneBytes(0);
                        const size_t rowBytes = size_t(q.RowBytes(0));
                        EXPECT_TRUE(
                            std::equal(after.end() - long(rowBytes), after.end(), untouched.end() - long(rowBytes)));
                        // The way back writes over the planar picture it came from and reads w by
                        // h out of the larger packed one.
                        ASSERT_EQ(ZrPx_BltPackedToPlanar(p.Get(), q.Get(), w, h), 1);
                        EXPECT_TRUE(p.PaddingIntact());
                    }
                    for (int32_t other : kPlanar) {
                        // A layout is not paired with itself; the planar converter returns 0 for
                        // YUV420 to YUV420, as the refusal test shows.
                        if (other == planar) {
                            continue;
                        }
                        CZrTestPixmap a(planar, w, h, pad, bottomUp), b(other, w, h, pad, bottomUp);
                        a.FillRandom(seed);
                        // Only the return value and the padding are checked for these pairs; the
                        // values themselves are covered by the tests above.
                        ASSERT_EQ(ZrPx_BltPlanarToPlanar(b.Get(), a.Get(), w, h), 1) << planar << " -> " << other;
                        EXPECT_TRUE(b.PaddingIntact()) << planar << " -> " << other;
                    }
                }
            }
        }
    }
    ZrPx_SelectKernelForm(-1);
}

TEST(ZrPxPlanarTest, PairsOutsideTheConvertersAreRefused)
{
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, 4, 4), rgb(ZR_PIXMAP_XRGB8888, 4, 4), pal(ZR_PIXMAP_PAL8, 4, 4);
    // The converters return 0 for a pair they do not handle and 1 when they have converted. A
    // palette pixmap is refused as destination and, two lines on, as source.
    EXPECT_EQ(ZrPx_BltPlanarToPacked(pal.Get(), yuv.Get(), 4, 4), 0);
    // An RGB pixmap is no planar source, even when both sides have the same format.
    EXPECT_EQ(ZrPx_BltPlanarToPacked(rgb.Get(), rgb.Get(), 4, 4), 0);
    EXPECT_EQ(ZrPx_BltPackedToPlanar(yuv.Get(), pal.Get(), 4, 4), 0);
    EXPECT_EQ(ZrPx_BltPlanarToPlanar(yuv.Get(), yuv.Get(), 4, 4), 0);
    // The pair is a valid one here, so the refusal comes from the width of 0.
    EXPECT_EQ(ZrPx_BltPlanarToPacked(rgb.Get(), yuv.Get(), 0, 4), 0);
}

// Smooth pictures survive a round trip through RGB within the rounding of the two conversions.
TEST(ZrPxPlanarTest, RoundTripThroughRgbKeepsSmoothPictures)
{
    for (int32_t planar : kPlanar) {
        CZrTestPixmap src(planar, 32, 16);
        src.Fill([](int aPlane, int64_t aRow, int64_t aByte) {
            // The gradients are gentle. Luma runs from 60 to at most 60 + 93 + 30 = 183, while Cb
            // rises from 110 and Cr falls from it by at most 46.
            return aPlane == 0 ? 60 + int(aByte * 3 + aRow * 2) : 110 + int(aByte + aRow) * (aPlane == 1 ? 1 : -1);
        });
        CZrTestPixmap rgb(ZR_PIXMAP_XRGB8888, 32, 16), back(planar, 32, 16);
        ASSERT_EQ(ZrPx_BltPlanarToPacked(rgb.Get(), src.Get(), 32, 16), 1);
        ASSERT_EQ(ZrPx_BltPackedToPlanar(back.Get(), rgb.Get(), 32, 16), 1);
        for (int plane = 0; plane < 3; ++plane) {
            const Bytes a = src.PlaneBytes(plane), b = back.PlaneBytes(plane);
            // Edges of the chroma planes see the filters' edge repetition; compare the inner samples.
            const int64_t rb = src.RowBytes(plane), rows = src.Rows(plane);
            // The largest difference over the plane, so one bad sample is enough to fail.
            int worst = 0;
            // The loop covers rows 1 .. rows - 2. A plane of one row has no inner rows, so it gets
            // a single pass over row 0, ended by the break below.
            for (int64_t r = 1; r + 1 < rows || (rows == 1 && r == 1); ++r) {
                for (int64_t x = 1; x + 1 < rb; ++x) {
                    const size_t i = size_t((rows == 1 ? 0 : r) * rb + x);
                    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
                }
                if (rows == 1) {
                    break;
                }
            }
            // Two conversions and, for most layouts, chroma resampling each round, so a few steps
            // of error are expected but no more than 3.
            EXPECT_LE(worst, 3) << ZrPixmap_GetFormatInfo(uint32_t(planar))->name << " plane " << plane;
        }
    }
}

} // namespace

namespace {

// Below MMX the RGB rows follow the table rule; from MMX on the saturating kernels (their own rounding, and the
// fourth byte of XRGB8888 repeats green).
TEST(ZrPxPlanarTest, ProcessorLevelChoosesTableOrSaturatingRows)
{
    // YUV444 has chroma for each pixel, so no resampling comes between the planes and the colour
    // rule.
    CZrTestPixmap src(ZR_PIXMAP_YUV444, 16, 2);
    src.FillRandom(11);
    CZrTestPixmap dst(ZR_PIXMAP_XRGB8888, 16, 2);
    CDrFakeCpuid noCpuid;
    // A processor without the CPUID instruction reports level 0, which sends the converter down
    // the table path.
    noCpuid.hasCpuid = false;
    Zr_SetCpuidSource(&noCpuid);
    ASSERT_EQ(Zr_GetCpuLevel(), 0);
    ASSERT_EQ(ZrPx_BltPlanarToPacked(dst.Get(), src.Get(), 16, 2), 1);
    // The real source has to be back before the second half, and the fake must not stay installed
    // beyond its own lifetime.
    Zr_SetCpuidSource(nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The table rule adds the luma term to the terms of the Cb and Cr pair, pixel by
            // pixel.
            const uint32_t want = ZrPxTables::To8888(ZrPxTables::kTerms.y[src.Row(0, y)[x]],
                                                     ZrPxTables::ChromaTerms(src.Row(1, y)[x], src.Row(2, y)[x]));
            uint32_t got;
            std::memcpy(&got, dst.Row(0, y) + 4 * x, 4);
            EXPECT_EQ(got, want) << x << "," << y;
        }
    }
    // The second half needs a processor of at least level 1, because the saturating rows are not
    // chosen below it.
    ASSERT_GE(Zr_GetCpuLevel(), 1);
    ASSERT_EQ(ZrPx_BltPlanarToPacked(dst.Get(), src.Get(), 16, 2), 1);
    for (int y = 0; y < 2; ++y) {
        uint8_t want[64];
        // The plain form can stand for whichever form is active, since the forms are required to
        // give equal bytes. Sixteen pixels of four bytes fill the 64-byte row.
        ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN)->pfnYuvTo8888(want, src.Row(0, y), src.Row(1, y), src.Row(2, y), 16);
        EXPECT_EQ(Bytes(dst.Row(0, y), dst.Row(0, y) + 64), Bytes(want, want + 64));
    }
}

} // namespace
