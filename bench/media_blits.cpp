// A 720p I420 picture shown as XRGB8888 at 1080p, end to end, beside libyuv (I420ToARGB, then ARGBScale bilinear)
// and swscale (one bilinear sws_scale from yuv420p to bgra) in the same run. The runtime scales through a resampler
// made once for the size, as the video engine does: the whole-pixmap blit (ZrPixmap_BltEz) into a 720p frame, then
// the XRGB8888 resampler to 1080p; or the YUV420 resampler to 1080p, then the blit. The bilinear stretch blit, the
// engine's fallback when it has no resampler, and the blit alone are timed too, to split the cost. The generic blit (a
// graph planned, built and destroyed per call) of 1080p YUV420 and YUV422 with centred chroma to XRGB8888, whose
// chroma goes through the resampling stages, is timed per call (the whole picture, and a strip of it where the setup
// outweighs the rows), through a converter kept across calls, and as the planning alone, beside libyuv's I420ToARGB
// and I422ToARGB.
//   media_blits --benchmark_min_time=0.5 [--kernel-form=N]
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <string>
#include <utility>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "KwBenchKernelForm.h"
#include "KwBenchPixmap.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxGraphBuilder.h"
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

enum GenericWay
{
    kPerCall,
    kPerCallStrip,
    kKeptConverter,
    kPlanOnly,
    kGenericLibyuv
};

// The strip: the rows of one call where the setup outweighs them.
constexpr int32_t kStripRows = 16;

void GenericTo1080pXrgb(benchmark::State& aState, int32_t aFormat, int aWay)
{
    Frame src(aFormat, kDstW, kDstH), out(ZR_PIXMAP_XRGB8888, kDstW, kDstH);
    IZrPxConverter* kept = aWay == kKeptConverter ? ZrPx_PlanConverter(out.p, src.p) : nullptr;
    const int32_t rect[4] = {0, 0, kDstW, kDstH};
    for (auto _ : aState) {
        switch (aWay) {
        case kPerCall:
            ZrPx_BltGeneric(out.p, src.p, kDstW, kDstH);
            break;
        case kPerCallStrip:
            ZrPx_BltGeneric(out.p, src.p, kDstW, kStripRows);
            break;
        case kKeptConverter:
            kept->Convert(out.p, rect, src.p);
            break;
        case kPlanOnly: {
            IZrPxConverter* c = ZrPx_PlanConverter(out.p, src.p);
            benchmark::DoNotOptimize(c);
            c->Destroy(1);
            break;
        }
        default:
            (aFormat == ZR_PIXMAP_YUV420C ? libyuv::I420ToARGB : libyuv::I422ToARGB)(
                src->data, src->pitch, src->data2, src->pitch2, src->data3, src->pitch3, out->data, out->pitch, kDstW,
                kDstH);
            break;
        }
        benchmark::ClobberMemory();
    }
    if (kept) {
        kept->Destroy(1);
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kDstW * kDstH);
}

} // namespace

int main(int argc, char** argv)
{
    if (!KwBenchTakeKernelForm(argc, argv)) {
        return 1;
    }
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
    const char* const ways[] = {"dravort-per-call", "dravort-per-call-16-rows", "dravort-kept-converter",
                                "dravort-plan-only", "libyuv"};
    for (const auto& [format, name] :
         {std::pair{ZR_PIXMAP_YUV420C, "YUV420C"}, std::pair{ZR_PIXMAP_YUV422C, "YUV422C"}}) {
        for (int w = 0; w < 5; ++w) {
            benchmark::RegisterBenchmark((std::string("GenericBlt/1080p/") + name + "ToXRGB8888/" + ways[w]).c_str(),
                                         GenericTo1080pXrgb, int32_t(format), w)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
