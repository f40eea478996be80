// A captured 640x480 picture into the encoder's layout, as the capture side converts it, beside libyuv in the same
// run: the runtime's whole-pixmap blit (ZrPixmap_BltEz) from YUYV, RGB888 (bottom-up, as cameras deliver it) and
// XRGB8888 to YUV420, and the nearest-neighbour zoom of XRGB8888 to 352x288 (ZrPixmap_StretchBltNearestEz).
//   BM_Blt/yuy2|rgb24|rgb32        the runtime's blit;   BM_Libyuv/yuy2|rgb24|rgb32  YUY2ToI420, RGB24ToI420,
//                                                         ARGBToI420 over the same bytes;
//   BM_Zoom                        the runtime's stretch; BM_LibyuvZoom ARGBScale without filtering;
//   BM_LibyuvI420Scale             I420Scale without filtering, the same zoom done after the conversion.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <vector>

#include "ZrPixmap.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "ZrPxStretch.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kZoomW = 352;
constexpr int kZoomH = 288;

struct Pixmap
{
    ZrPixmap* p;
    Pixmap(int aFormat, int aWidth, int aHeight) : p(ZrPixmap_CreateLinear(aFormat, aWidth, aHeight, 16))
    {
        uint8_t* end = ZrPixmap_GetMemoryEnd(p);
        uint32_t seed = 7;
        for (uint8_t* at = p->data; at < end; ++at) {
            seed = seed * 1103515245u + 12345u;
            *at = static_cast<uint8_t>(seed >> 16);
        }
    }
    ~Pixmap() { ZrPixmap_DestroyLinear(p); }
};

int FormatOf(int aWhich)
{
    return aWhich == 0 ? ZR_PIXMAP_YUYV : aWhich == 1 ? ZR_PIXMAP_RGB888 : ZR_PIXMAP_XRGB8888;
}

void BM_Blt(benchmark::State& aState)
{
    Pixmap src(FormatOf(int(aState.range(0))), kW, kH);
    Pixmap dst(ZR_PIXMAP_YUV420, kW, kH);
    if (aState.range(0) == 1) {
        ZrPixmap_FlipV(src.p); // bottom-up rows
    }
    for (auto _ : aState) {
        benchmark::DoNotOptimize(ZrPixmap_BltEz(dst.p, src.p));
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_Blt)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"yuy2_rgb24_rgb32"});

void BM_Libyuv(benchmark::State& aState)
{
    Pixmap src(FormatOf(int(aState.range(0))), kW, kH);
    Pixmap dst(ZR_PIXMAP_YUV420, kW, kH);
    ZrPixmap* s = src.p;
    ZrPixmap* d = dst.p;
    for (auto _ : aState) {
        switch (aState.range(0)) {
        case 0:
            libyuv::YUY2ToI420(s->data, s->pitch, d->data, d->pitch, d->data2, d->pitch2, d->data3, d->pitch3, kW, kH);
            break;
        case 1:
            // A negative height reads the rows bottom-up.
            libyuv::RGB24ToI420(s->data, s->pitch, d->data, d->pitch, d->data2, d->pitch2, d->data3, d->pitch3, kW,
                                -kH);
            break;
        default:
            libyuv::ARGBToI420(s->data, s->pitch, d->data, d->pitch, d->data2, d->pitch2, d->data3, d->pitch3, kW, kH);
            break;
        }
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_Libyuv)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"yuy2_rgb24_rgb32"});

void BM_Zoom(benchmark::State& aState)
{
    Pixmap src(ZR_PIXMAP_XRGB8888, kW, kH);
    Pixmap dst(ZR_PIXMAP_XRGB8888, kZoomW, kZoomH);
    for (auto _ : aState) {
        benchmark::DoNotOptimize(ZrPixmap_StretchBltNearestEz(dst.p, src.p));
    }
}
BENCHMARK(BM_Zoom);

void BM_LibyuvZoom(benchmark::State& aState)
{
    Pixmap src(ZR_PIXMAP_XRGB8888, kW, kH);
    Pixmap dst(ZR_PIXMAP_XRGB8888, kZoomW, kZoomH);
    for (auto _ : aState) {
        libyuv::ARGBScale(src.p->data, src.p->pitch, kW, kH, dst.p->data, dst.p->pitch, kZoomW, kZoomH,
                          libyuv::kFilterNone);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LibyuvZoom);

void BM_LibyuvI420Scale(benchmark::State& aState)
{
    Pixmap src(ZR_PIXMAP_YUV420, kW, kH);
    Pixmap dst(ZR_PIXMAP_YUV420, kZoomW, kZoomH);
    ZrPixmap* s = src.p;
    ZrPixmap* d = dst.p;
    for (auto _ : aState) {
        libyuv::I420Scale(s->data, s->pitch, s->data2, s->pitch2, s->data3, s->pitch3, kW, kH, d->data, d->pitch,
                          d->data2, d->pitch2, d->data3, d->pitch3, kZoomW, kZoomH, libyuv::kFilterNone);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LibyuvI420Scale);

} // namespace

BENCHMARK_MAIN();
