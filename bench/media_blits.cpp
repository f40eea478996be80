// A 720p I420 picture shown as XRGB8888 at 1080p, end to end, beside libyuv (I420ToARGB, then ARGBScale bilinear)
// and swscale (one bilinear sws_scale from yuv420p to bgra) in the same run. The runtime scales through a resampler
// made once for the size, as the video engine does: the whole-pixmap blit (ZrPixmap_BltEz) into a 720p frame, then
// the XRGB8888 resampler to 1080p; or the YUV420 resampler to 1080p, then the blit. The bilinear stretch blit, the
// engine's fallback when it has no resampler, and the blit alone are timed too, to split the cost.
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
#include "ZrPxFilterKernel.h"
#include "ZrPxResampler.h"
#include "ZrPxStretch.h"

namespace {

constexpr int kSrcW = 1280, kSrcH = 720, kDstW = 1920, kDstH = 1080;

enum Who
{
    kResamplerAfterBlit,
    kResamplerBeforeBlit,
    kStretch,
    kLibyuv,
    kSwscale
};

ZrPxResampler* Resampler(int32_t aFormat)
{
    const float dst[4] = {0, 0, kDstW, kDstH}, src[4] = {0, 0, kSrcW, kSrcH};
    return ZrPixmap_CreateResampler(dst, kDstW, kDstH, aFormat, src, kSrcW, kSrcH, aFormat, ZR_PX_FILTER_LINEAR,
                                    ZR_PX_FILTER_LINEAR, 0, 0.0f);
}

void I420To1080pXrgb(benchmark::State& aState, int aWho)
{
    Frame yuv(ZR_PIXMAP_YUV420, kSrcW, kSrcH), mid(ZR_PIXMAP_XRGB8888, kSrcW, kSrcH),
        big(ZR_PIXMAP_YUV420, kDstW, kDstH), out(ZR_PIXMAP_XRGB8888, kDstW, kDstH);
    SwsContext* sws = aWho == kSwscale ? sws_getContext(kSrcW, kSrcH, AV_PIX_FMT_YUV420P, kDstW, kDstH, AV_PIX_FMT_BGRA,
                                                        SWS_BILINEAR, nullptr, nullptr, nullptr)
                                       : nullptr;
    ZrPxResampler* rs = aWho == kResamplerAfterBlit    ? Resampler(ZR_PIXMAP_XRGB8888)
                        : aWho == kResamplerBeforeBlit ? Resampler(ZR_PIXMAP_YUV420)
                                                       : nullptr;
    if ((aWho == kResamplerAfterBlit || aWho == kResamplerBeforeBlit) && rs == nullptr) {
        aState.SkipWithError("no resampler");
        return;
    }
    const uint8_t* src[3] = {yuv->data, yuv->data2, yuv->data3};
    const int srcStride[3] = {yuv->pitch, yuv->pitch2, yuv->pitch3};
    uint8_t* dst[1] = {out->data};
    const int dstStride[1] = {out->pitch};
    for (auto _ : aState) {
        switch (aWho) {
        case kResamplerAfterBlit:
            ZrPixmap_BltEz(mid.p, yuv.p);
            ZrPxResampler_Process(rs, out.p, mid.p);
            break;
        case kResamplerBeforeBlit:
            ZrPxResampler_Process(rs, big.p, yuv.p);
            ZrPixmap_BltEz(out.p, big.p);
            break;
        case kStretch:
            ZrPixmap_BltEz(mid.p, yuv.p);
            ZrPixmap_StretchBltBilinearEz(out.p, mid.p);
            break;
        case kLibyuv:
            libyuv::I420ToARGB(yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3, yuv->pitch3, mid->data,
                               mid->pitch, kSrcW, kSrcH);
            libyuv::ARGBScale(mid->data, mid->pitch, kSrcW, kSrcH, out->data, out->pitch, kDstW, kDstH,
                              libyuv::kFilterBilinear);
            break;
        default:
            sws_scale(sws, src, srcStride, 0, kSrcH, dst, dstStride);
            break;
        }
        benchmark::ClobberMemory();
    }
    ZrPixmap_DestroyResampler(rs);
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

// Creation alone: the geometry, the weight tables and the graphs, once per size change in the engine.
void CreateResampler(benchmark::State& aState, int32_t aFormat)
{
    for (auto _ : aState) {
        ZrPxResampler* rs = Resampler(aFormat);
        benchmark::DoNotOptimize(rs);
        ZrPixmap_DestroyResampler(rs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* const who[] = {"dravort-blit-then-resampler", "dravort-resampler-then-blit",
                               "dravort-blit-then-stretch", "libyuv", "swscale"};
    for (int w = 0; w < 5; ++w) {
        benchmark::RegisterBenchmark((std::string("I420ToXRGB8888/720pTo1080p/") + who[w]).c_str(), I420To1080pXrgb, w)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("I420ToXRGB8888/720p/dravort-blit-only", I420To720pXrgb)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CreateResampler/720pTo1080p/XRGB8888", CreateResampler, ZR_PIXMAP_XRGB8888)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CreateResampler/720pTo1080p/YUV420", CreateResampler, ZR_PIXMAP_YUV420)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
