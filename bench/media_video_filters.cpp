// Each capture filter on a 640x480 XRGB frame per form of its row routines (plain, MMX, SSE2 feature words, AVX2)
// beside libyuv's colour-matrix and shading calls (the same per-pixel kind of work), pixman's 3x3 convolution for the
// sharpen, libyuv's ARGBInterpolate for the deinterlace blend, and memcpy of the frame as the floor. The renderer's
// resample of a 640x480 picture to a 1280x960 display beside libyuv ARGBScale (box, bilinear), and the banner's
// band blend beside libyuv ARGBBlend of the same band.
//   media_video_filters --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CRenderBase.h"
#include "DrCpuInfo.h"
#include "KwBenchPixmap.h"
#include "VDBrightContFilter.h"
#include "VDDeinterlaceFilter.h"
#include "VDFilterKernels.h"
#include "VDHueSatFilter.h"
#include "VDNoiseFilter.h"
#include "VDSharpenFilter.h"
#include "ZrPxKernels.h"

namespace {

// Times filters, resampling and blending beside library calls that do like work. The filter
// benches each build one filter with its parameters and leave the rest to RunFilter, which sets
// the row routines, configures, loops and puts the routines back. The resample and banner benches
// run a real CRenderBase over CBenchView, a view with fixed sizes and no window. The chosen row
// routines, the kernel form and the stretch quality outlive a bench, so one that changes them
// restores them before the next starts. Rates count bytes of the written picture or band, which
// lets a bench be read directly against its reference.
constexpr int kW = 640, kH = 480;
// Indexed by the bench argument together with kFormVectors and kFormNames, so the three tables
// must stay in step. Entries 2, 3 and 4 hold the same feature word; what tells them apart is the
// vector word. Argument 3, for example, gives the SSE2 features plus ZR_CPU_VECTOR_AVX2 and the
// label "avx2".
const uint32_t kForms[] = {0, ZR_CPU_MMX, ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2, ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2,
                           ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2};
const uint32_t kFormVectors[] = {0, 0, 0, ZR_CPU_VECTOR_AVX2, ZR_CPU_VECTOR_AVX2 | ZR_CPU_VECTOR_AVX512};
const char* const kFormNames[] = {"plain", "mmx", "sse2", "avx2", "avx512"};

ZrPixmapLayout LayoutOf(const ZrPixmap* aPx)
{
    ZrPixmapLayout l{};
    l.width = aPx->width;
    l.height = aPx->height;
    l.pitch = aPx->pitch;
    l.format = aPx->format;
    return l;
}

// aParams goes to SetParams untyped, so the caller must pass the very type its filter reads: a
// struct for brightness and hue, a plain int32_t for noise, sharpen and deinterlace. The routines
// are chosen before Configure and the timed loop, so all of the filter's work falls under the one
// form.
void RunFilter(benchmark::State& aState, VDVideoFilter& aFilter, const void* aParams)
{
    VDFilterKernels_Use(kForms[aState.range(0)], kFormVectors[aState.range(0)]);
    aState.SetLabel(kFormNames[aState.range(0)]);
    Frame frame(ZR_PIXMAP_XRGB8888, kW, kH);
    aFilter.Configure(LayoutOf(frame.p));
    aFilter.SetParams(aParams);
    for (auto _ : aState) {
        // Process takes the address of the pointer and may change it, so a fresh copy is handed
        // over each round and frame.p stays the owner's.
        ZrPixmap* px = frame.p;
        aFilter.Process(&px, false);
        benchmark::DoNotOptimize(px->data);
    }
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
    // Back to what the processor reports, or the benches that follow would run under the form
    // measured here.
    VDFilterKernels_Use(Zr_GetCpuInfo()->features, Zr_GetCpuVectorRecord());
}

void BM_Memcpy(benchmark::State& aState)
{
    std::vector<uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4);
    for (auto _ : aState) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
}

void BM_BrightCont(benchmark::State& aState)
{
    VDBrightContFilter f;
    VDBrightContParams p{10, 20};
    RunFilter(aState, f, &p);
}

void BM_HueSat(benchmark::State& aState)
{
    VDHueSatFilter f;
    VDHueSatParams p{30, 20, 10};
    RunFilter(aState, f, &p);
}

void BM_Noise(benchmark::State& aState)
{
    VDNoiseFilter f;
    int32_t t = 16;
    RunFilter(aState, f, &t);
}

void BM_Sharpen(benchmark::State& aState)
{
    VDSharpenFilter f;
    int32_t s = 32;
    RunFilter(aState, f, &s);
}

void BM_Deinterlace(benchmark::State& aState)
{
    VDDeinterlaceFilter f;
    int32_t mode = 2;
    RunFilter(aState, f, &mode);
}

void BM_LibyuvShade(benchmark::State& aState)
{
    Frame frame(ZR_PIXMAP_XRGB8888, kW, kH);
    for (auto _ : aState)
        libyuv::ARGBShade(frame->data, frame->pitch, frame->data, frame->pitch, kW, kH, 0xFFE0E0E0u);
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
}

void BM_LibyuvColorMatrix(benchmark::State& aState)
{
    Frame frame(ZR_PIXMAP_XRGB8888, kW, kH);
    // Coefficients are in 64ths, so the last row's 64 keeps alpha as it is. The colour rows sum to
    // 100, a gain of about 1.56, and bright pixels therefore saturate.
    const int8_t matrix[16] = {70, 20, 10, 0, 10, 70, 20, 0, 20, 10, 70, 0, 0, 0, 0, 64};
    for (auto _ : aState)
        libyuv::ARGBColorMatrix(frame->data, frame->pitch, frame->data, frame->pitch, matrix, kW, kH);
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
}

void BM_LibyuvInterpolate(benchmark::State& aState)
{
    // Two sources and a separate output, so the inputs stay the same from round to round. The
    // fraction 128 of 256 weighs both sources equally.
    Frame a(ZR_PIXMAP_XRGB8888, kW, kH), b(ZR_PIXMAP_XRGB8888, kW, kH), out(ZR_PIXMAP_XRGB8888, kW, kH);
    for (auto _ : aState)
        libyuv::ARGBInterpolate(a->data, a->pitch, b->data, b->pitch, out->data, out->pitch, kW, kH, 128);
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
}

void BM_PixmanConvolution(benchmark::State& aState)
{
    Frame in(ZR_PIXMAP_XRGB8888, kW, kH), out(ZR_PIXMAP_XRGB8888, kW, kH);
    // The pixman images only wrap the frames' memory, with the pitch given in bytes, so both
    // frames must outlive them.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(in->data), in->pitch);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(out->data), out->pitch);
    // Eight neighbours at -0.125 and a centre of 2.0 add up to 1, so flat areas keep their
    // brightness while edges gain contrast. The parameter list starts with the kernel's width and
    // height, which makes 2 + 9 = 11 values.
    const pixman_fixed_t n = pixman_double_to_fixed(-0.125), c = pixman_double_to_fixed(2.0);
    pixman_fixed_t params[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3), n, n, n, n, c, n, n, n, n};
    pixman_image_set_filter(src, PIXMAN_FILTER_CONVOLUTION, params, 11);
    for (auto _ : aState)
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    aState.SetBytesProcessed(aState.iterations() * kW * kH * 4);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The renderer's view: a 640x480 buffer shown at 1280x960.
class CBenchView : public IRenderView
{
public:
    HWND GetRenderWindow() const override { return nullptr; }
    RECT GetDisplayRect() const override { return {0, 0, 1280, 960}; }
    SIZE GetBufferSize() const override { return {kW, kH}; }
    HRGN GetMarginRegion() const override { return nullptr; }
    COLORREF GetBackgroundColor() const override { return 0; }
    const VDTextAttributes& GetTextItems() const override { return m_items; }
    const tagBannerProperty& GetBannerProperty() const override { return m_banner; }
    void SetScreenCovered(BOOL) override {}
    // Handed out by reference from the getters above, so the view has to live as long as the
    // renderer that uses it.
    VDTextAttributes m_items;
    tagBannerProperty m_banner{};
};

// Quality, then the kernel form the resampler is made under (-1: the processor's own).
void BM_RenderResample(benchmark::State& aState)
{
    const int form = static_cast<int>(aState.range(1));
    // A negative form skips this test, as it names no kernel of its own. The return comes before
    // the shared settings are touched, so a skipped run leaves nothing to restore.
    if (form >= 0 && ZrPx_GetKernelForm(form) == nullptr) {
        aState.SkipWithError("form not run by this processor");
        return;
    }
    VDStretchQuality() = static_cast<int>(aState.range(0));
    // Selected before the renderer is built and told its target size, since the resampler takes
    // the form in force when it is made. Once it exists the selection goes back to -1, and the
    // loop still measures the form asked for.
    ZrPx_SelectKernelForm(form);
    const char* const forms[] = {"plain", "SSE2", "SSSE3", "AVX2", "AVX2 32-byte", "AVX-512"};
    aState.SetLabel(std::string(aState.range(0) ? "quality 1 (type 3), " : "quality 0 (type 2), ") +
                    (form >= 0 ? forms[form] : "own form"));
    CBenchView view;
    CRenderBase render(view);
    render.TargetRectChanged(1280, 960);
    ZrPx_SelectKernelForm(-1);
    Frame picture(ZR_PIXMAP_XRGB8888, kW, kH);
    for (auto _ : aState)
        render.Blt(picture.p);
    // Counted on the enlarged picture, 1280 x 960 x 4 = 4,915,200 bytes a round, four times the
    // source; BM_LibyuvScale counts the same way.
    aState.SetBytesProcessed(aState.iterations() * 1280 * 960 * 4);
    VDStretchQuality() = 1;
}

void BM_LibyuvScale(benchmark::State& aState)
{
    const auto mode = static_cast<libyuv::FilterMode>(aState.range(0));
    aState.SetLabel(mode == libyuv::kFilterBox ? "box" : "bilinear");
    Frame in(ZR_PIXMAP_XRGB8888, kW, kH), out(ZR_PIXMAP_XRGB8888, 1280, 960);
    for (auto _ : aState)
        libyuv::ARGBScale(in->data, in->pitch, kW, kH, out->data, out->pitch, 1280, 960, mode);
    aState.SetBytesProcessed(aState.iterations() * 1280 * 960 * 4);
}

// A banner over the whole buffer at the top: 100 % down, 40 % see-through, one line of text.
struct BannerBench
{
    // Declared before render so that it is destroyed after it: the renderer is built on this view.
    CBenchView view;
    std::unique_ptr<CRenderBase> render;
    BannerBench()
    {
        view.m_banner.nBgPosPercent = 100;
        view.m_banner.nBgHeightPercent = 100;
        view.m_banner.nBgTransPercent = 40;
        view.m_banner.dwBgColor = 0x00802010;
        // A negative height asks, by the GDI convention, for characters 16 units high rather than
        // a line cell of that height.
        view.m_banner.lfFont.lfHeight = -16;
        std::strcpy(view.m_banner.lfFont.lfFaceName, "Arial");
        view.m_banner.dwTextColor = 0x00FFFFFF;
        view.m_banner.strText = "Weekly meeting";
        view.m_banner.nMilliSeconds = 1000;
        view.m_banner.bEnable = TRUE;
        render = std::make_unique<CRenderBase>(view);
        render->TargetRectChanged(kW, kH); // no resample: the banner's blend alone over the buffer
        render->Banner()->CreateBannerBuffer(kW, kH);
    }
};

void BM_BannerBlend(benchmark::State& aState)
{
    BannerBench bench;
    CBanner* banner = bench.render->Banner();
    CRenderImage image;
    image.CreateEx(kW, kH, 32, BI_RGB, nullptr);
    for (auto _ : aState)
        banner->BltBanner(&image, FALSE);
    aState.SetBytesProcessed(aState.iterations() * kW * banner->BandHeight() * 4);
}

// The same work: the banner blends its band twice (background, then text).
void BM_LibyuvBlendBand(benchmark::State& aState)
{
    BannerBench bench;
    // The banner is built here only to learn how many rows its band has, so both blend benches
    // cover the same area.
    const int rows = bench.render->Banner()->BandHeight();
    aState.SetLabel(std::to_string(rows) + " rows, twice");
    Frame a(ZR_PIXMAP_XRGB8888, kW, kH), b(ZR_PIXMAP_XRGB8888, kW, kH), out(ZR_PIXMAP_XRGB8888, kW, kH);
    for (auto _ : aState) {
        libyuv::ARGBBlend(a->data, a->pitch, out->data, out->pitch, out->data, out->pitch, kW, rows);
        libyuv::ARGBBlend(b->data, b->pitch, out->data, out->pitch, out->data, out->pitch, kW, rows);
    }
    // The band is counted once although two blends run over it, just as BM_BannerBlend counts it,
    // so the two rates compare directly.
    aState.SetBytesProcessed(aState.iterations() * kW * rows * 4);
}

} // namespace

BENCHMARK(BM_Memcpy);
// The argument is an index into the form tables: 0 to 3 runs plain, mmx, sse2 and avx2. The upper
// end differs by filter, and a larger one than 4 would read past the tables. Registration order is
// also the running order, which prints a filter next to its reference.
BENCHMARK(BM_BrightCont)->DenseRange(0, 3);
BENCHMARK(BM_LibyuvShade);
BENCHMARK(BM_HueSat)->DenseRange(0, 4);
BENCHMARK(BM_LibyuvColorMatrix);
BENCHMARK(BM_Noise)->Arg(0);
BENCHMARK(BM_Sharpen)->DenseRange(0, 2);
BENCHMARK(BM_PixmanConvolution);
BENCHMARK(BM_Deinterlace)->DenseRange(0, 3);
BENCHMARK(BM_LibyuvInterpolate);
// The pairs are quality, then form. The first two compare the qualities under the processor's own
// form, the others fix quality 1 and vary the form.
BENCHMARK(BM_RenderResample)
    ->Args({0, -1})
    ->Args({1, -1})
    ->Args({1, ZR_PX_FORM_AVX2})
    ->Args({1, ZR_PX_FORM_AVX2_WIDE})
    ->Args({1, ZR_PX_FORM_AVX512});
BENCHMARK(BM_LibyuvScale)->Arg(libyuv::kFilterBox)->Arg(libyuv::kFilterBilinear);
BENCHMARK(BM_BannerBlend);
BENCHMARK(BM_LibyuvBlendBand);
BENCHMARK_MAIN();
