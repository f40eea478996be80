// A 720p I420 picture shown as XRGB8888 at 1080p, end to end: the runtime's whole-pixmap blit (ZrPixmap_BltEz) into a
// 720p frame and its bilinear stretch to 1080p, beside libyuv (I420ToARGB, then ARGBScale bilinear) and swscale
// (one bilinear sws_scale from yuv420p to bgra) in the same run. The blit alone is timed too, to split the cost.
//   media_blits --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "KwBenchPixmap.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "ZrPxStretch.h"

namespace {

constexpr int kSrcW = 1280, kSrcH = 720, kDstW = 1920, kDstH = 1080;

enum Who
{
    kDravort,
    kLibyuv,
    kSwscale
};

void I420To1080pXrgb(benchmark::State& aState, int aWho)
{
    Frame yuv(ZR_PIXMAP_YUV420, kSrcW, kSrcH), mid(ZR_PIXMAP_XRGB8888, kSrcW, kSrcH),
        out(ZR_PIXMAP_XRGB8888, kDstW, kDstH);
    SwsContext* sws = aWho == kSwscale ? sws_getContext(kSrcW, kSrcH, AV_PIX_FMT_YUV420P, kDstW, kDstH, AV_PIX_FMT_BGRA,
                                                        SWS_BILINEAR, nullptr, nullptr, nullptr)
                                       : nullptr;
    const uint8_t* src[3] = {yuv->data, yuv->data2, yuv->data3};
    const int srcStride[3] = {yuv->pitch, yuv->pitch2, yuv->pitch3};
    uint8_t* dst[1] = {out->data};
    const int dstStride[1] = {out->pitch};
    for (auto _ : aState) {
        if (aWho == kDravort) {
            ZrPixmap_BltEz(mid.p, yuv.p);
            ZrPixmap_StretchBltBilinearEz(out.p, mid.p);
        } else if (aWho == kLibyuv) {
            libyuv::I420ToARGB(yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3, yuv->pitch3, mid->data,
                               mid->pitch, kSrcW, kSrcH);
            libyuv::ARGBScale(mid->data, mid->pitch, kSrcW, kSrcH, out->data, out->pitch, kDstW, kDstH,
                              libyuv::kFilterBilinear);
        } else {
            sws_scale(sws, src, srcStride, 0, kSrcH, dst, dstStride);
        }
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kDstW * kDstH);
}

void I420To720pXrgb(benchmark::State& aState)
{
    Frame yuv(ZR_PIXMAP_YUV420, kSrcW, kSrcH), rgb(ZR_PIXMAP_XRGB8888, kSrcW, kSrcH);
    for (auto _ : aState) {
        ZrPixmap_BltEz(rgb.p, yuv.p);
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kSrcW * kSrcH);
}

} // namespace

int main(int argc, char** argv)
{
    const char* const who[] = {"dravort", "libyuv", "swscale"};
    for (int w = 0; w < 3; ++w) {
        benchmark::RegisterBenchmark((std::string("I420ToXRGB8888/720pTo1080p/") + who[w]).c_str(), I420To1080pXrgb, w)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("I420ToXRGB8888/720p/dravort-blit-only", I420To720pXrgb)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
