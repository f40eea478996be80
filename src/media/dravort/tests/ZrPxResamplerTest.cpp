/*
 * Compares resampled frames byte for byte with planes that a hand-assembled converter produces
 * from start positions and steps stated by the tests. A typical test creates a resampler for one
 * rectangle pair, checks the geometry it stored, fills the source with seeded noise and the
 * destination with a marker byte, processes, and then compares inside and outside the destination
 * rectangle. Other tests compare the resampler with itself: one kernel form against the plain one,
 * a mirrored rectangle against the straight one, or a frame before and after the setters. The last
 * tests cover refusals, both at creation and at processing. Kernel form and log capture are
 * settings outside the resampler, so the tests that change them also put them back.
 */
#include "ZrPxResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxKernels.h"
#include "ZrPxRowFilter.h"
#include "ZrTestKernelForms.h"
#include "ZrTestPixmap.h"

namespace {

// Destinations are filled with this before processing, so a byte that differs from it outside the
// expected rectangle shows a stray write.
constexpr uint8_t kUntouched = 0x5A;

// The edges may come in either order: x1 greater than x2 asks for a mirrored picture. Get hands
// out the address of x1 for a callee that reads four floats, so the members must stay in the order
// x1, y1, x2, y2 with nothing between them.
struct Rect
{
    float x1, y1, x2, y2;
    const float* Get() const { return &x1; }
};

// A plane resampled by a converter built by hand: source plane, horizontal, vertical, from the given positions.
struct Geometry
{
    // Starts are source positions of the first output sample's centre, where 0.5 is the centre of
    // source sample 0, and steps are source samples per output sample. Doubling 320 to 640 gives
    // step 0.5 and start 0.5 x 0.5 = 0.25. Width and height count output samples.
    float xStart, xStep, yStart, yStep;
    int32_t width, height;
};

// Resamples one plane alone, horizontally and then vertically, and returns its rows packed without
// padding, aG.width x aBytes bytes each. aHorz and aVert are filter modes; aA and aB go to both
// passes. Sizes are in samples of that plane, so a caller asking for chroma passes the chroma
// size.
std::vector<uint8_t> Reference(CZrTestPixmap& aSrc, int aPlane, int32_t aSrcW, int32_t aSrcH, int32_t aBytes,
                               const Geometry& aG, int32_t aHorz, int32_t aVert, float aA = 0.0f, float aB = 0.0f)
{
    ZrPxGraphBuilder b;
    b.PushPlaneSource(0, aSrcW, aSrcH, aBytes == 4 ? ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB) : ZrPxCode{4},
                      aSrcW * aBytes);
    b.ResampleH(aG.xStart, aG.xStep, aG.width, aHorz, aA, aB);
    b.ResampleV(aG.yStart, aG.yStep, aG.height, aVert, aA, aB);
    ZrPxConverter* conv = b.Compile();
    // An ASSERT macro cannot be used in a function that returns a value, so a failed build is
    // recorded here and the null test below skips the conversion. The buffer then stays zero and
    // the caller's comparison still runs.
    EXPECT_NE(conv, nullptr);
    std::vector<uint8_t> out(size_t(aG.width) * aG.height * aBytes);
    ZrPixmap src{}, dst{};
    src.width = aSrcW;
    src.height = aSrcH;
    // A chroma plane is described as a Y8 picture of its own, so the same one-source graph serves
    // luma and chroma. Only its start address and pitch come from the planar pixmap.
    src.format = dst.format = aBytes == 4 ? ZR_PIXMAP_XRGB8888 : ZR_PIXMAP_Y8;
    const int32_t pitches[3] = {aSrc->pitch, aSrc->pitch2, aSrc->pitch3};
    src.data = aSrc.Row(aPlane, 0);
    src.pitch = pitches[aPlane];
    dst.width = aG.width;
    dst.height = aG.height;
    dst.pitch = aG.width * aBytes;
    dst.data = out.data();
    if (conv) {
        EXPECT_TRUE(conv->ConvertAll(&dst, &src));
        conv->Destroy(1);
    }
    return out;
}

// Plane aPlane of aDst holds aWant inside the sample rectangle and kUntouched around it.
void ExpectPlane(CZrTestPixmap& aDst, int aPlane, int32_t aBytes, const int32_t* aRect,
                 const std::vector<uint8_t>& aWant, const std::string& aWhat)
{
    // aWant begins at the rectangle's top left corner, so destination coordinates are shifted
    // before indexing. With rectangle {10, 0, 21, 1} and one byte per sample, w is 11 and
    // destination byte 12 of row 0 is compared with aWant[2].
    const int64_t w = aRect[2] - aRect[0];
    for (int64_t y = 0; y < aDst.Rows(aPlane); ++y) {
        const uint8_t* row = aDst.Row(aPlane, y);
        for (int64_t x = 0; x < aDst.RowBytes(aPlane); ++x) {
            const int64_t sx = x / aBytes;
            const bool inside = y >= aRect[1] && y < aRect[3] && sx >= aRect[0] && sx < aRect[2];
            const uint8_t want =
                inside ? aWant[size_t(((y - aRect[1]) * w + sx - aRect[0]) * aBytes + x % aBytes)] : kUntouched;
            // The assertion leaves only this function at the first wrong byte, which keeps the
            // output to one line per plane while the calling test goes on.
            ASSERT_EQ(row[x], want) << aWhat << " plane " << aPlane << " row " << y << " byte " << x;
        }
    }
}

// Uses one filter mode for both axes, with the unwidened flag 0 and sharpness -0.5. Tests that
// build a cubic reference must pass the same -0.5, and tests that vary either value call
// ZrPixmap_CreateResampler directly.
ZrPxResampler* Create(const Rect& aDst, int32_t aDw, int32_t aDh, const Rect& aSrc, int32_t aSw, int32_t aSh,
                      int32_t aFormat, int32_t aMode = ZR_PX_FILTER_LINEAR, int32_t aSrcFormat = -1)
{
    return ZrPixmap_CreateResampler(aDst.Get(), aDw, aDh, aFormat, aSrc.Get(), aSw, aSh,
                                    aSrcFormat < 0 ? aFormat : aSrcFormat, aMode, aMode, 0, -0.5f);
}

// The geometry of one rectangle pair, and the pixels it gives against a converter built from the expected positions.
TEST(ZrPxResamplerTest, GeometryPlacesTheRectangleAndItsFirstPositions)
{
    // The rectangle is half open, {left, top, right, bottom}. The expected start is the source
    // edge plus the distance from the unclipped destination edge to the first covered pixel
    // centre, times the scale. With the left edge at -10 and scale 2 that is 0 + (0.5 + 10) x 2 =
    // 21; with source edge -5 and scale 0.5 it is -5 + 0.5 x 0.5 = -4.75.
    struct Case
    {
        const char* what;
        int32_t format, dw, dh;
        Rect dst;
        int32_t sw, sh;
        Rect src;
        int32_t rect[4];
        float scaleX, scaleY, xStart, yStart;
    } cases[] = {
        {"320x240 doubled onto 640x480",
         ZR_PIXMAP_XRGB8888,
         640,
         480,
         {0, 0, 640, 480},
         320,
         240,
         {0, 0, 320, 240},
         {0, 0, 640, 480},
         0.5f,
         0.5f,
         0.25f,
         0.25f},
        // The source start moves right by 10 x 2.
        {"left edge 10 pixels off the destination",
         ZR_PIXMAP_XRGB8888,
         320,
         240,
         {-10, 0, 310, 240},
         640,
         480,
         {0, 0, 640, 480},
         {0, 0, 310, 240},
         2.0f,
         2.0f,
         21.0f,
         1.0f},
        // Pixel 10's centre 10.5 and pixel 20's centre 20.5 lie inside.
        {"fractional edges",
         ZR_PIXMAP_Y8,
         32,
         2,
         {10.4f, 0, 20.6f, 1},
         32,
         2,
         {10.4f, 0, 20.6f, 1},
         {10, 0, 21, 1},
         1.0f,
         1.0f,
         10.5f,
         0.5f},
        {"right and bottom clipped",
         ZR_PIXMAP_Y8,
         100,
         50,
         {50, 25, 150, 75},
         40,
         20,
         {0, 0, 40, 20},
         {50, 25, 100, 50},
         0.4f,
         0.4f,
         0.2f,
         0.2f},
        // Samples left of and below the source repeat its edges.
        {"source rectangle beyond the source",
         ZR_PIXMAP_XRGB8888,
         40,
         30,
         {0, 0, 40, 30},
         20,
         15,
         {-5, 10, 15, 25},
         {0, 0, 40, 30},
         0.5f,
         0.5f,
         -4.75f,
         10.25f},
    };
    for (const Case& c : cases) {
        const int32_t bytes = c.format == ZR_PIXMAP_XRGB8888 ? 4 : 1;
        ZrPxResampler* r = Create(c.dst, c.dw, c.dh, c.src, c.sw, c.sh, c.format);
        ASSERT_NE(r, nullptr) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r->mainRect[i], c.rect[i]) << c.what << " coordinate " << i;
        }
        EXPECT_FLOAT_EQ(r->scaleX, c.scaleX) << c.what;
        EXPECT_FLOAT_EQ(r->scaleY, c.scaleY) << c.what;
        // The starts are sums of rounded products of edges such as 10.4, so they are compared
        // within a tolerance and not to the last bit.
        EXPECT_NEAR(r->xStart, c.xStart, 1e-5) << c.what;
        EXPECT_NEAR(r->yStart, c.yStart, 1e-5) << c.what;
        // The cases use only XRGB8888 and Y8, which have a single plane and so need no second
        // converter.
        EXPECT_EQ(r->chromaConverter, nullptr);
        CZrTestPixmap src(c.format, c.sw, c.sh, 3), dst(c.format, c.dw, c.dh, 5);
        src.FillRandom(7);
        dst.Fill([](int, int64_t, int64_t) { return kUntouched; });
        ZrPxResampler_Process(r, dst.Get(), src.Get());
        // Built from the table's numbers and not from the resampler's fields, so the pixel
        // comparison stays independent of what the resampler computed. The filter 1 passed to
        // Reference has to stay the mode that Create uses by default, or the two sides would
        // filter differently.
        const Geometry g{c.xStart, c.scaleX, c.yStart, c.scaleY, c.rect[2] - c.rect[0], c.rect[3] - c.rect[1]};
        ExpectPlane(dst, 0, bytes, c.rect, Reference(src, 0, c.sw, c.sh, bytes, g, 1, 1), c.what);
        EXPECT_TRUE(dst.PaddingIntact()) << c.what;
        ZrPixmap_DestroyResampler(r);
    }
}

// Every format on the whole frame, up and down, in each filter: the luma (or the packed plane) from the pixel
// centres, the chroma planes from the chroma siting (offset 0.25 for 4:2:2 and 4:2:0, 0.375 for 4:1:1, none for
// 4:4:4 and 4:1:0, horizontally only).
TEST(ZrPxResamplerTest, EachFormatResamplesEveryPlane)
{
    struct Format
    {
        int32_t format;
        double offset;
    } formats[] = {{ZR_PIXMAP_XRGB8888, 0},  {ZR_PIXMAP_Y8, 0},         {ZR_PIXMAP_YUV444, 0}, {ZR_PIXMAP_YUV422, 0.25},
                   {ZR_PIXMAP_YUV420, 0.25}, {ZR_PIXMAP_YUV411, 0.375}, {ZR_PIXMAP_YUV410, 0}};
    // One size goes up and one goes down on both axes. The side of 61 x 37 is not a multiple of
    // the chroma subsampling, which brings in the rounding of chroma sizes on the source side, as
    // 61 x 37 and 23 x 13 do on the destination side.
    struct Size
    {
        int32_t sw, sh, dw, dh;
    } sizes[] = {{40, 24, 61, 37}, {61, 37, 23, 13}};
    for (const Format& f : formats) {
        const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(uint32_t(f.format));
        const int32_t bytes = f.format == ZR_PIXMAP_XRGB8888 ? 4 : 1;
        for (const Size& s : sizes) {
            // Counts through the modes, so the filter constants must stay consecutive from POINT
            // to LANCZOS3.
            for (int32_t mode = ZR_PX_FILTER_POINT; mode <= ZR_PX_FILTER_LANCZOS3; ++mode) {
                const std::string what = std::string(info.name) + " " + std::to_string(s.sw) + "x" +
                                         std::to_string(s.sh) + " mode " + std::to_string(mode);
                const Rect dr{0, 0, float(s.dw), float(s.dh)}, sr{0, 0, float(s.sw), float(s.sh)};
                ZrPxResampler* r = Create(dr, s.dw, s.dh, sr, s.sw, s.sh, f.format, mode);
                ASSERT_NE(r, nullptr) << what;
                CZrTestPixmap src(f.format, s.sw, s.sh), dst(f.format, s.dw, s.dh, 2);
                src.FillRandom(uint32_t(mode + 11 * f.format));
                dst.Fill([](int, int64_t, int64_t) { return kUntouched; });
                ZrPxResampler_Process(r, dst.Get(), src.Get());
                const float scaleX = float(s.sw) / float(s.dw), scaleY = float(s.sh) / float(s.dh);
                // Create passes -0.5 in each mode, but the reference gets it only for cubic and 0
                // otherwise. The comparison therefore also requires that sharpness has no effect
                // on the other filters.
                const float a = mode == ZR_PX_FILTER_CUBIC ? -0.5f : 0.0f;
                const int32_t rect[4] = {0, 0, s.dw, s.dh};
                const Geometry luma{0.5f * scaleX, scaleX, 0.5f * scaleY, scaleY, s.dw, s.dh};
                ExpectPlane(dst, 0, bytes, rect, Reference(src, 0, s.sw, s.sh, bytes, luma, mode, mode, a), what);
                if (info.chromaPlanes == 2) {
                    const int32_t cw = int32_t(ZrPxGeometry::ChromaSamples(info, s.dw)),
                                  ch = int32_t(ZrPxGeometry::ChromaRows(info, s.dh));
                    const int32_t crect[4] = {0, 0, cw, ch};
                    for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(r->chromaRect[i], crect[i]) << what << " coordinate " << i;
                    }
                    // The siting offset is taken off the first centre, the result is scaled, and
                    // the offset is added back on the source side. For offset 0.25 and scale 2
                    // this gives (0.5 - 0.25) x 2 + 0.25 = 0.75, where plain centres would give 1.
                    // The luma scale serves for chroma too, because source and destination share
                    // one format and thus one subsampling.
                    const Geometry chroma{
                        float((0.5 - f.offset) * scaleX + f.offset), scaleX, 0.5f * scaleY, scaleY, cw, ch};
                    EXPECT_FLOAT_EQ(r->chromaXStart, chroma.xStart) << what;
                    EXPECT_FLOAT_EQ(r->chromaYStart, chroma.yStart) << what;
                    const int32_t csw = int32_t(ZrPxGeometry::ChromaSamples(info, s.sw)),
                                  csh = int32_t(ZrPxGeometry::ChromaRows(info, s.sh));
                    for (int plane : {1, 2}) {
                        ExpectPlane(dst, plane, 1, crect, Reference(src, plane, csw, csh, 1, chroma, mode, mode, a),
                                    what);
                    }
                } else {
                    EXPECT_EQ(r->chromaConverter, nullptr) << what;
                }
                EXPECT_TRUE(dst.PaddingIntact()) << what;
                ZrPixmap_DestroyResampler(r);
            }
        }
    }
}

// Every kernel form the resampler can be made under gives the bytes of the plain filters (the packed forms also
// filter byte 3 of a pixel, which the plain ones write 0): the kept and two-at-a-time horizontal rows, the split and
// wrapping vertical rows, with the row tails of odd widths, going up by two (the renderer's case) and at odd ratios.
TEST(ZrPxResamplerTest, EveryFormGivesThePlainBytes)
{
    struct Case
    {
        int32_t format, sw, sh, dw, dh, mode, unwidened;
        float sharpness;
    } cases[] = {
        {ZR_PIXMAP_XRGB8888, 67, 21, 134, 42, ZR_PX_FILTER_LANCZOS3, 1, -0.6f},
        {ZR_PIXMAP_XRGB8888, 67, 21, 134, 42, ZR_PX_FILTER_CUBIC, 1, -0.6f},
        {ZR_PIXMAP_XRGB8888, 45, 17, 131, 39, ZR_PX_FILTER_LANCZOS3, 0, -0.5f},
        {ZR_PIXMAP_XRGB8888, 131, 39, 71, 23, ZR_PX_FILTER_LANCZOS3, 1, -0.75f},
        {ZR_PIXMAP_XRGB8888, 131, 39, 71, 23, ZR_PX_FILTER_CUBIC, 0, -0.5f},
        {ZR_PIXMAP_Y8, 75, 19, 150, 38, ZR_PX_FILTER_LANCZOS3, 1, -0.6f},
        {ZR_PIXMAP_Y8, 150, 38, 97, 21, ZR_PX_FILTER_CUBIC, 1, -0.75f},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) +
                                 "x" + std::to_string(c.dh) + " mode " + std::to_string(c.mode) + " format " +
                                 std::to_string(c.format);
        const int32_t bytes = c.format == ZR_PIXMAP_XRGB8888 ? 4 : 1;
        CZrTestPixmap src(c.format, c.sw, c.sh);
        src.FillRandom(uint32_t(c.sw * c.mode + c.dw));
        // The features and the kernel form are set only around creation and return to -1 before
        // the frame is processed. The test thus depends on the resampler choosing its kernels when
        // it is made, and a failing case cannot leave a forced form behind for later tests.
        const auto run = [&](int64_t aFeatures, int aForm) {
            ZrPx_SetResampleFeatures(aFeatures);
            ZrPx_SelectKernelForm(aForm);
            const Rect dr{0, 0, float(c.dw), float(c.dh)}, sr{0, 0, float(c.sw), float(c.sh)};
            ZrPxResampler* r = ZrPixmap_CreateResampler(dr.Get(), c.dw, c.dh, c.format, sr.Get(), c.sw, c.sh, c.format,
                                                        c.mode, c.mode, c.unwidened, c.sharpness);
            ZrPx_SetResampleFeatures(-1);
            ZrPx_SelectKernelForm(-1);
            CZrTestPixmap dst(c.format, c.dw, c.dh);
            EXPECT_NE(r, nullptr) << what;
            ZrPxResampler_Process(r, dst.Get(), src.Get());
            ZrPixmap_DestroyResampler(r);
            std::vector<uint8_t> out;
            for (int64_t y = 0; y < c.dh; ++y) {
                for (int64_t x = 0; x < int64_t{c.dw} * bytes; ++x) {
                    // Only the visible bytes of each row are collected, so a reported index leads
                    // back to a pixel: at width 134 and 4 bytes a row takes 536, and byte 1000 is
                    // row 1, pixel 116, byte 0.
                    out.push_back(bytes == 4 && x % 4 == 3 ? 0 : dst.Row(0, y)[x]);
                }
            }
            return out;
        };
        // The baseline is made with no features at all, while the runs compared with it get -1 and
        // a form from the list.
        const std::vector<uint8_t> plain = run(0, ZR_PX_FORM_PLAIN);
        for (int form : ZrTestKernelForms()) {
            const std::vector<uint8_t> got = run(-1, form);
            ASSERT_EQ(got.size(), plain.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], plain[i]) << what << " form " << form << " byte " << i;
            }
        }
    }
}

// Checks the siting with literal numbers, so that a mistake in the formula of the test over all
// formats would not pass unnoticed here. Luma starts at 0.5 x 2 = 1, chroma at 0.25 x 2 + 0.25 =
// 0.75 across and at 1 down.
TEST(ZrPxResamplerTest, Yuv420HalvedTakesChromaFromItsSiting)
{
    ZrPxResampler* r = Create({0, 0, 320, 240}, 320, 240, {0, 0, 640, 480}, 640, 480, ZR_PIXMAP_YUV420);
    ASSERT_NE(r, nullptr);
    const int32_t rect[4] = {0, 0, 320, 240}, crect[4] = {0, 0, 160, 120};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->mainRect[i], rect[i]);
        EXPECT_EQ(r->chromaRect[i], crect[i]);
    }
    // Luma centres at 1, 3, 5 ...; chroma 0.25 further right in chroma samples (0.5 luma), not moved vertically.
    EXPECT_FLOAT_EQ(r->xStart, 1.0f);
    EXPECT_FLOAT_EQ(r->yStart, 1.0f);
    EXPECT_FLOAT_EQ(r->chromaXStart, 0.75f);
    EXPECT_FLOAT_EQ(r->chromaYStart, 1.0f);
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 640, 480), dst(ZR_PIXMAP_YUV420, 320, 240);
    src.FillRandom(3);
    dst.Fill([](int, int64_t, int64_t) { return kUntouched; });
    ZrPxResampler_Process(r, dst.Get(), src.Get());
    ExpectPlane(dst, 0, 1, rect, Reference(src, 0, 640, 480, 1, {1.0f, 2.0f, 1.0f, 2.0f, 320, 240}, 1, 1), "luma");
    for (int plane : {1, 2}) {
        ExpectPlane(dst, plane, 1, crect, Reference(src, plane, 320, 240, 1, {0.75f, 2.0f, 1.0f, 2.0f, 160, 120}, 1, 1),
                    "chroma");
    }
    ZrPixmap_DestroyResampler(r);
}

// A destination given right to left (or bottom to top) is the same rectangle with the source's edges exchanged:
// the picture comes out mirrored along that axis. Chroma sited between luma columns mirrors only where the siting
// is symmetric about the rectangle (not across 4:2:0 columns).
TEST(ZrPxResamplerTest, MirroredDestinationGivesTheMirrorImage)
{
    // The chroma flag says whether planes 1 and 2 are compared as well. Under the 4:2:0 siting,
    // chroma sample k lies at luma position 2k + 0.5. Mirroring the rectangle 4 to 100 sends x to
    // 104 - x, so 4.5 lands on 99.5, between the samples at 98.5 and 100.5, and no exact mirror
    // image exists.
    struct Case
    {
        int32_t format;
        bool x, y, chroma;
    } cases[] = {{ZR_PIXMAP_XRGB8888, true, false, false}, {ZR_PIXMAP_XRGB8888, false, true, false},
                 {ZR_PIXMAP_Y8, true, true, false},        {ZR_PIXMAP_YUV420, false, true, true},
                 {ZR_PIXMAP_YUV420, true, false, false},   {ZR_PIXMAP_YUV410, true, true, true}};
    for (const Case& c : cases) {
        const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(uint32_t(c.format));
        const std::string what = std::string(info.name) + (c.x ? " x" : "") + (c.y ? " y" : "");
        const int32_t bytes = c.format == ZR_PIXMAP_XRGB8888 ? 4 : 1;
        // The destination rectangle is 96 x 64, exactly twice the source, and leaves a border of 4
        // pixels in the 104 x 72 pixmap. Row 0, column 0 is thus outside it.
        const Rect src{0, 0, 48, 32}, plain{4, 4, 100, 68};
        const Rect mirrored{c.x ? plain.x2 : plain.x1, c.y ? plain.y2 : plain.y1, c.x ? plain.x1 : plain.x2,
                            c.y ? plain.y1 : plain.y2};
        ZrPxResampler* straight = Create(plain, 104, 72, src, 48, 32, c.format, ZR_PX_FILTER_CUBIC);
        ZrPxResampler* turned = Create(mirrored, 104, 72, src, 48, 32, c.format, ZR_PX_FILTER_CUBIC);
        ASSERT_NE(straight, nullptr) << what;
        ASSERT_NE(turned, nullptr) << what;
        // Exchanged edges must be put back in order: the stored rectangles match the straight
        // ones, and only the direction of sampling differs.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(turned->mainRect[i], straight->mainRect[i]) << what;
            EXPECT_EQ(turned->chromaRect[i], straight->chromaRect[i]) << what;
        }
        CZrTestPixmap in(c.format, 48, 32), a(c.format, 104, 72), b(c.format, 104, 72);
        in.FillRandom(5);
        a.Fill([](int, int64_t, int64_t) { return kUntouched; });
        b.Fill([](int, int64_t, int64_t) { return kUntouched; });
        ZrPxResampler_Process(straight, a.Get(), in.Get());
        ZrPxResampler_Process(turned, b.Get(), in.Get());
        for (int plane = 0; plane < (c.chroma ? 3 : 1); ++plane) {
            const int32_t* rect = plane ? straight->chromaRect : straight->mainRect;
            const int32_t n = plane ? 1 : bytes;
            for (int32_t y = rect[1]; y < rect[3]; ++y) {
                // The right and bottom edges are exclusive, hence the - 1: row 4 of the rectangle
                // 4 to 68 pairs with row 4 + 68 - 1 - 4 = 67.
                const int32_t my = c.y ? rect[1] + rect[3] - 1 - y : y;
                for (int32_t x = rect[0]; x < rect[2]; ++x) {
                    const int32_t mx = c.x ? rect[0] + rect[2] - 1 - x : x;
                    // Whole pixels change places, but the bytes inside a pixel keep their order,
                    // so k is the same on both sides.
                    for (int32_t k = 0; k < n; ++k) {
                        ASSERT_EQ(b.Row(plane, my)[mx * n + k], a.Row(plane, y)[x * n + k])
                            << what << " plane " << plane << " at " << x << ", " << y;
                    }
                }
            }
            // Outside the rectangle nothing is written.
            EXPECT_EQ(b.Row(plane, 0)[0], kUntouched) << what;
        }
        EXPECT_TRUE(b.PaddingIntact()) << what;
        ZrPixmap_DestroyResampler(straight);
        ZrPixmap_DestroyResampler(turned);
    }
}

// Creation must return null for each row. From 3.6 to 4.4 there is no pixel centre, as the nearest
// are 3.5 and 4.5. From 0.9 to 1.6 there is luma centre 1.5, but the 4:2:0 chroma samples sit at
// luma 0.5 and 2.5, so luma alone is not enough.
TEST(ZrPxResamplerTest, CreationRefusesWhatItCannotResample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int32_t dstFormat, srcFormat;
        Rect dst, src;
        int32_t dw, mode;
    } cases[] = {
        {"different formats", ZR_PIXMAP_XRGB8888, ZR_PIXMAP_Y8, {0, 0, 64, 48}, {0, 0, 32, 24}, 64, 1},
        {"RGB565", ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB565, {0, 0, 64, 48}, {0, 0, 32, 24}, 64, 1},
        {"UYVY", ZR_PIXMAP_UYVY, ZR_PIXMAP_UYVY, {0, 0, 64, 48}, {0, 0, 32, 24}, 64, 1},
        {"empty destination rectangle", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {10, 0, 10, 48}, {0, 0, 32, 24}, 64, 1},
        {"empty source rectangle", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {0, 0, 64, 48}, {0, 5, 32, 5}, 64, 1},
        {"not a number", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {0, 0, nan, 48}, {0, 0, 32, 24}, 64, 1},
        {"wholly right of the destination", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {70, 0, 90, 48}, {0, 0, 32, 24}, 64, 1},
        {"no pixel centre inside", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {3.6f, 0, 4.4f, 48}, {0, 0, 32, 24}, 64, 1},
        {"no chroma sample inside", ZR_PIXMAP_YUV420, ZR_PIXMAP_YUV420, {0.9f, 0, 1.6f, 48}, {0, 0, 32, 24}, 64, 1},
        {"empty destination pixmap", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {0, 0, 64, 48}, {0, 0, 32, 24}, 0, 1},
        {"unknown filter", ZR_PIXMAP_Y8, ZR_PIXMAP_Y8, {0, 0, 64, 48}, {0, 0, 32, 24}, 64, 4},
    };
    for (const Case& c : cases) {
        // Heights and the source size are fixed, and the vertical filter is always 1, so the
        // unknown filter is tried on the horizontal axis only.
        EXPECT_EQ(ZrPixmap_CreateResampler(c.dst.Get(), c.dw, 48, c.dstFormat, c.src.Get(), 32, 24, c.srcFormat, c.mode,
                                           1, 0, 0.0f),
                  nullptr)
            << c.what;
    }
    const Rect r{0, 0, 64, 48};
    EXPECT_EQ(ZrPixmap_CreateResampler(nullptr, 64, 48, ZR_PIXMAP_Y8, r.Get(), 32, 24, ZR_PIXMAP_Y8, 1, 1, 0, 0.0f),
              nullptr);
    // Destroying null has to be accepted, which lets callers release the result of a failed
    // creation without a test.
    ZrPixmap_DestroyResampler(nullptr);
}

// The setters store their values; the converters keep what they were built with.
TEST(ZrPxResamplerTest, SettersLeaveProcessingUnchanged)
{
    ZrPxResampler* r = Create({0, 0, 50, 30}, 50, 30, {0, 0, 37, 22}, 37, 22, ZR_PIXMAP_YUV420);
    ASSERT_NE(r, nullptr);
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 37, 22), before(ZR_PIXMAP_YUV420, 50, 30), after(ZR_PIXMAP_YUV420, 50, 30);
    src.FillRandom(9);
    ZrPxResampler_Process(r, before.Get(), src.Get());
    // Both modes differ from the linear filter used at creation, so noise processed with the new
    // values would give other bytes and show up in the comparison below.
    ZrPxResampler_SetFilters(r, ZR_PX_FILTER_LANCZOS3, ZR_PX_FILTER_POINT, 1);
    ZrPxResampler_SetSplineFactor(r, -2.0f);
    EXPECT_EQ(r->horzMode, ZR_PX_FILTER_LANCZOS3);
    EXPECT_EQ(r->vertMode, ZR_PX_FILTER_POINT);
    EXPECT_EQ(r->unwidened, 1);
    EXPECT_EQ(r->sharpness, -2.0f);
    ZrPxResampler_Process(r, after.Get(), src.Get());
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(after.PlaneBytes(plane), before.PlaneBytes(plane)) << "plane " << plane;
    }
    ZrPixmap_DestroyResampler(r);
}

// Frames of another format or smaller than at creation would take the converters past their planes: refused with
// a log line, nothing written.
TEST(ZrPxResamplerTest, ProcessRefusesPixmapsThatDoNotFit)
{
    ZrPxResampler* r = Create({0, 0, 64, 48}, 64, 48, {0, 0, 32, 24}, 32, 24, ZR_PIXMAP_YUV420);
    ASSERT_NE(r, nullptr);
    // The two size cases miss by a single column or row, 63 for 64 and 23 for 24, which pins the
    // limit exactly. The other two keep the size and change the format on one side only.
    struct Case
    {
        const char* what;
        int32_t dstFormat, dw, dh, srcFormat, sw, sh;
    } cases[] = {
        {"smaller destination", ZR_PIXMAP_YUV420, 63, 48, ZR_PIXMAP_YUV420, 32, 24},
        {"shorter source", ZR_PIXMAP_YUV420, 64, 48, ZR_PIXMAP_YUV420, 32, 23},
        {"other destination format", ZR_PIXMAP_YUV422, 64, 48, ZR_PIXMAP_YUV420, 32, 24},
        {"other source format", ZR_PIXMAP_YUV420, 64, 48, ZR_PIXMAP_YUV444, 32, 24},
    };
    KwPlatformDebugCaptureStart();
    for (const Case& c : cases) {
        CZrTestPixmap src(c.srcFormat, c.sw, c.sh), dst(c.dstFormat, c.dw, c.dh);
        src.FillRandom(1);
        dst.Fill([](int, int64_t, int64_t) { return kUntouched; });
        ZrPxResampler_Process(r, dst.Get(), src.Get());
        for (int plane = 0; plane < 3; ++plane) {
            for (uint8_t b : dst.PlaneBytes(plane)) {
                ASSERT_EQ(b, kUntouched) << c.what;
            }
        }
        // Taking the log also has to empty it: each case must find its own message, and the
        // accepted frame further down expects an empty log.
        const std::string log = KwPlatformDebugCaptureTake();
        EXPECT_NE(log.find("ZrPxResampler_Process: pixmaps"), std::string::npos) << c.what << ": " << log;
    }
    // A larger destination takes the rectangle of creation.
    CZrTestPixmap src(ZR_PIXMAP_YUV420, 32, 24), big(ZR_PIXMAP_YUV420, 80, 50);
    // Weights that add up to one leave a constant picture constant, so the value 200 can be
    // expected without a reference converter. Column 63 of row 47 is the last pixel of the 64 x 48
    // rectangle; column 64 and row 48 are the first ones beyond it.
    src.Fill([](int, int64_t, int64_t) { return 200; });
    big.Fill([](int, int64_t, int64_t) { return kUntouched; });
    ZrPxResampler_Process(r, big.Get(), src.Get());
    EXPECT_EQ(big.Row(0, 47)[63], 200);
    EXPECT_EQ(big.Row(0, 47)[64], kUntouched);
    EXPECT_EQ(big.Row(0, 48)[0], kUntouched);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "");
    KwPlatformDebugCaptureStop();
    // A null resampler must be tolerated. The call comes after the capture has stopped, so
    // whatever it may log is not part of the check.
    ZrPxResampler_Process(nullptr, big.Get(), src.Get());
    ZrPixmap_DestroyResampler(r);
}

} // namespace
