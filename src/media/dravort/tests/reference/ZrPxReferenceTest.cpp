// The converters beside two outside references on the same pictures: libyuv and FFmpeg's swscale. YCbCr
// conversions agree within 2 steps with a mean error under 1; pure byte shuffles agree exactly.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "ZrPxDirect.h"
#include "ZrPxPlanar.h"
#include "ZrTestPixmap.h"

namespace {

constexpr int kW = 96, kH = 64;

// Smooth content away from the gamut's corners (where libyuv's own 6-bit coefficients are up to 2 steps off the
// exact matrix, and ours up to 1 the other way), chroma smoother than luma: the references share chroma between neighbours where we interpolate,
// and on smooth chroma that difference stays below a step.
int Wave(double aX, double aY, double aFx, double aFy, double aPhase, int aMid, int aAmp)
{
    return aMid + int(std::lround(aAmp * std::sin(aX / aFx + aPhase) * std::cos(aY / aFy - aPhase)));
}

void FillYuv(CZrTestPixmap& aP)
{
    aP.Fill([&](int aPlane, int64_t aRow, int64_t aByte) {
        const double x = double(aByte), y = double(aRow);
        switch (aPlane) {
        case 0:
            return Wave(x, y, 9, 13, 0.3, 126, 70);
        case 1:
            return Wave(x, y, 151, 139, 1.1, 128, 45);
        default:
            return Wave(x, y, 127, 163, 2.0, 128, 45);
        }
    });
}

// XRGB8888 content inside the colours that studio-range YCbCr reaches.
void FillRgb(CZrTestPixmap& aP)
{
    aP.Fill([&](int, int64_t aRow, int64_t aByte) {
        const double x = double(aByte / 4), y = double(aRow);
        switch (aByte % 4) {
        case 0:
            return Wave(x, y, 31, 23, 0.0, 128, 100);
        case 1:
            return Wave(x, y, 27, 37, 0.7, 128, 100);
        case 2:
            return Wave(x, y, 41, 29, 1.9, 128, 100);
        default:
            return 255;
        }
    });
}

struct Diff
{
    int max = 0;
    double mean = 0;
    size_t beyond2 = 0;
    size_t count = 0;
};

// Differences over the bytes of two buffers of rows; aSkip every aStride-th byte from aSkipAt (the unused byte).
Diff Compare(const std::vector<uint8_t>& aA, const std::vector<uint8_t>& aB, int aStride = 0, int aSkipAt = -1)
{
    Diff d;
    size_t n = 0;
    double sum = 0;
    for (size_t i = 0; i < aA.size(); ++i) {
        if (aStride && int(i % size_t(aStride)) == aSkipAt) {
            continue;
        }
        const int e = std::abs(int(aA[i]) - int(aB[i]));
        d.beyond2 += e > 2;
        d.max = std::max(d.max, e);
        sum += e;
        ++n;
    }
    d.mean = n ? sum / double(n) : 0;
    d.count = n;
    return d;
}

void ExpectClose(const Diff& aD, const std::string& aWhat)
{
    EXPECT_LE(aD.max, 2) << aWhat << " (mean " << aD.mean << ")";
    EXPECT_LT(aD.mean, 1.0) << aWhat << " (max " << aD.max << ")";
}

// libyuv's YCbCr-to-RGB coefficients have 6 fractional bits and stray up to 2 steps from the exact matrix (ours: the
// table rule within one, the saturating kernels of the planar path 7 bits), and it repeats a pair's chroma where we
// interpolate: one step more on under 1% of the samples.
void ExpectCloseToLibyuv(const Diff& aD, const std::string& aWhat)
{
    EXPECT_LE(aD.max, 3) << aWhat << " (mean " << aD.mean << ")";
    EXPECT_LE(aD.beyond2 * 100, aD.count) << aWhat << ": " << aD.beyond2 << " samples beyond 2";
    EXPECT_LT(aD.mean, 1.0) << aWhat << " (max " << aD.max << ")";
}

// One swscale conversion of whole planes (limited-range BT.601 for YUV, the library's default).
void Swscale(AVPixelFormat aFrom, const uint8_t* const aSrc[], const int aSrcStride[], AVPixelFormat aTo,
             uint8_t* const aDst[], const int aDstStride[])
{
    SwsContext* ctx = sws_getContext(kW, kH, aFrom, kW, kH, aTo, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    sws_scale(ctx, aSrc, aSrcStride, 0, kH, aDst, aDstStride);
    sws_freeContext(ctx);
}

TEST(ZrPxReferenceTest, Yuv420ToXrgbMatchesLibyuvAndSwscale)
{
    CZrTestPixmap yuv(ZR_PIXMAP_YUV420, kW, kH);
    FillYuv(yuv);
    CZrTestPixmap ours(ZR_PIXMAP_XRGB8888, kW, kH);
    ASSERT_EQ(ZrPx_BltPlanarToPacked(ours.Get(), yuv.Get(), kW, kH), 1);
    std::vector<uint8_t> theirs(size_t(4 * kW * kH));
    libyuv::I420ToARGB(yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3, yuv->pitch3, theirs.data(), 4 * kW,
                       kW, kH);
    ExpectCloseToLibyuv(Compare(ours.PlaneBytes(0), theirs, 4, 3), "libyuv I420ToARGB");
    const uint8_t* src[3] = {yuv->data, yuv->data2, yuv->data3};
    const int srcStride[3] = {yuv->pitch, yuv->pitch2, yuv->pitch3};
    uint8_t* dst[1] = {theirs.data()};
    const int dstStride[1] = {4 * kW};
    Swscale(AV_PIX_FMT_YUV420P, src, srcStride, AV_PIX_FMT_BGRA, dst, dstStride);
    ExpectClose(Compare(ours.PlaneBytes(0), theirs, 4, 3), "swscale yuv420p to bgra");
}

TEST(ZrPxReferenceTest, XrgbToYuv420MatchesLibyuvAndSwscale)
{
    CZrTestPixmap rgb(ZR_PIXMAP_XRGB8888, kW, kH);
    FillRgb(rgb);
    CZrTestPixmap ours(ZR_PIXMAP_YUV420, kW, kH), theirs(ZR_PIXMAP_YUV420, kW, kH);
    ASSERT_EQ(ZrPx_BltPackedToPlanar(ours.Get(), rgb.Get(), kW, kH), 1);
    libyuv::ARGBToI420(rgb->data, rgb->pitch, theirs->data, theirs->pitch, theirs->data2, theirs->pitch2, theirs->data3,
                       theirs->pitch3, kW, kH);
    for (int plane = 0; plane < 3; ++plane) {
        ExpectClose(Compare(ours.PlaneBytes(plane), theirs.PlaneBytes(plane)),
                    "libyuv ARGBToI420 plane " + std::to_string(plane));
    }
    const uint8_t* src[1] = {rgb->data};
    const int srcStride[1] = {rgb->pitch};
    uint8_t* dst[3] = {theirs->data, theirs->data2, theirs->data3};
    const int dstStride[3] = {theirs->pitch, theirs->pitch2, theirs->pitch3};
    Swscale(AV_PIX_FMT_BGRA, src, srcStride, AV_PIX_FMT_YUV420P, dst, dstStride);
    for (int plane = 0; plane < 3; ++plane) {
        ExpectClose(Compare(ours.PlaneBytes(plane), theirs.PlaneBytes(plane)),
                    "swscale bgra to yuv420p plane " + std::to_string(plane));
    }
}

TEST(ZrPxReferenceTest, PackedYuvToXrgbMatchesLibyuvAndSwscale)
{
    CZrTestPixmap planar(ZR_PIXMAP_YUV422, kW, kH);
    FillYuv(planar);
    for (const bool uyvy : {true, false}) {
        const std::string name = uyvy ? "UYVY" : "YUYV";
        CZrTestPixmap packed(uyvy ? ZR_PIXMAP_UYVY : ZR_PIXMAP_YUYV, kW, kH);
        ASSERT_EQ(ZrPx_BltPlanarToPacked(packed.Get(), planar.Get(), kW, kH), 1);
        CZrTestPixmap ours(ZR_PIXMAP_XRGB8888, kW, kH);
        (uyvy ? ZrPx_UyvyTo8888 : ZrPx_YuyvTo8888)(ours->data, ours->pitch, packed->data, packed->pitch, kW, kH);
        std::vector<uint8_t> theirs(size_t(4 * kW * kH));
        (uyvy ? libyuv::UYVYToARGB : libyuv::YUY2ToARGB)(packed->data, packed->pitch, theirs.data(), 4 * kW, kW, kH);
        ExpectCloseToLibyuv(Compare(ours.PlaneBytes(0), theirs, 4, 3), "libyuv " + name + " to ARGB");
        const uint8_t* src[1] = {packed->data};
        const int srcStride[1] = {packed->pitch};
        uint8_t* dst[1] = {theirs.data()};
        const int dstStride[1] = {4 * kW};
        Swscale(uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422, src, srcStride, AV_PIX_FMT_BGRA, dst, dstStride);
        ExpectClose(Compare(ours.PlaneBytes(0), theirs, 4, 3), "swscale " + name + " to bgra");
    }
}

TEST(ZrPxReferenceTest, XrgbToPackedYuvMatchesLibyuvAndSwscale)
{
    // Through an XVYU row, as the two-step route of the blit goes.
    CZrTestPixmap rgb(ZR_PIXMAP_XRGB8888, kW, kH), xvyu(ZR_PIXMAP_XVYU, kW, kH);
    FillRgb(rgb);
    ZrPx_8888ToXvyu(xvyu->data, xvyu->pitch, rgb->data, rgb->pitch, kW, kH);
    for (const bool uyvy : {true, false}) {
        const std::string name = uyvy ? "UYVY" : "YUYV";
        CZrTestPixmap ours(uyvy ? ZR_PIXMAP_UYVY : ZR_PIXMAP_YUYV, kW, kH);
        (uyvy ? ZrPx_XvyuToUyvy : ZrPx_XvyuToYuyv)(ours->data, ours->pitch, xvyu->data, xvyu->pitch, kW, kH);
        std::vector<uint8_t> theirs(size_t(2 * kW * kH));
        (uyvy ? libyuv::ARGBToUYVY : libyuv::ARGBToYUY2)(rgb->data, rgb->pitch, theirs.data(), 2 * kW, kW, kH);
        ExpectClose(Compare(ours.PlaneBytes(0), theirs), "libyuv ARGB to " + name);
        const uint8_t* src[1] = {rgb->data};
        const int srcStride[1] = {rgb->pitch};
        uint8_t* dst[1] = {theirs.data()};
        const int dstStride[1] = {2 * kW};
        Swscale(AV_PIX_FMT_BGRA, src, srcStride, uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422, dst, dstStride);
        ExpectClose(Compare(ours.PlaneBytes(0), theirs), "swscale bgra to " + name);
    }
}

TEST(ZrPxReferenceTest, ShufflesAreByteExact)
{
    CZrTestPixmap planar(ZR_PIXMAP_YUV422, kW, kH);
    planar.FillRandom(7); // any bytes: a shuffle does not care
    for (const bool uyvy : {true, false}) {
        CZrTestPixmap ours(uyvy ? ZR_PIXMAP_UYVY : ZR_PIXMAP_YUYV, kW, kH);
        ASSERT_EQ(ZrPx_BltPlanarToPacked(ours.Get(), planar.Get(), kW, kH), 1);
        std::vector<uint8_t> theirs(size_t(2 * kW * kH));
        (uyvy ? libyuv::I422ToUYVY : libyuv::I422ToYUY2)(planar->data, planar->pitch, planar->data2, planar->pitch2,
                                                         planar->data3, planar->pitch3, theirs.data(), 2 * kW, kW, kH);
        EXPECT_EQ(ours.PlaneBytes(0), theirs) << (uyvy ? "libyuv I422ToUYVY" : "libyuv I422ToYUY2");
        const uint8_t* src[3] = {planar->data, planar->data2, planar->data3};
        const int srcStride[3] = {planar->pitch, planar->pitch2, planar->pitch3};
        uint8_t* dst[1] = {theirs.data()};
        const int dstStride[1] = {2 * kW};
        Swscale(AV_PIX_FMT_YUV422P, src, srcStride, uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422, dst, dstStride);
        EXPECT_EQ(ours.PlaneBytes(0), theirs) << (uyvy ? "swscale yuv422p to uyvy422" : "swscale yuv422p to yuyv422");
    }
    // UYVY to YUYV by the byte-pair swap, and both back to planar 4:2:2 through the split.
    CZrTestPixmap uyvy(ZR_PIXMAP_UYVY, kW, kH), yuyv(ZR_PIXMAP_YUYV, kW, kH);
    uyvy.FillRandom(8);
    ZrPx_SwapBytePairs(yuyv->data, yuyv->pitch, uyvy->data, uyvy->pitch, kW, kH);
    std::vector<uint8_t> theirs(size_t(2 * kW * kH));
    const uint8_t* src[1] = {uyvy->data};
    const int srcStride[1] = {uyvy->pitch};
    uint8_t* dst[1] = {theirs.data()};
    const int dstStride[1] = {2 * kW};
    Swscale(AV_PIX_FMT_UYVY422, src, srcStride, AV_PIX_FMT_YUYV422, dst, dstStride);
    EXPECT_EQ(yuyv.PlaneBytes(0), theirs) << "swscale uyvy422 to yuyv422";
    CZrTestPixmap ours(ZR_PIXMAP_YUV422, kW, kH), libyuvPlanar(ZR_PIXMAP_YUV422, kW, kH);
    ASSERT_EQ(ZrPx_BltPackedToPlanar(ours.Get(), uyvy.Get(), kW, kH), 1);
    libyuv::UYVYToI422(uyvy->data, uyvy->pitch, libyuvPlanar->data, libyuvPlanar->pitch, libyuvPlanar->data2,
                       libyuvPlanar->pitch2, libyuvPlanar->data3, libyuvPlanar->pitch3, kW, kH);
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(ours.PlaneBytes(plane), libyuvPlanar.PlaneBytes(plane)) << "libyuv UYVYToI422 plane " << plane;
    }
}

} // namespace
