// The runtime's pixel converters and stretch beside libyuv and swscale, in one run: I420 to XRGB8888 and back at
// 720p and 1080p (and XRGB8888 to unfiltered 4:4:4), bilinear stretch 720p to 360p, and the temporal noise filter
// beside two frame copies. The "dravort" cases run the processor's choice of kernel forms; "dravort-avx2" and
// "dravort-avx2-16" the AVX2 forms with 32-byte and with 16-byte bodies (as on processors without AVX-512), where
// this one runs them.
//   media_pixmaps --benchmark_min_time=0.3
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "KwBenchPixmap.h"
#include "ZrPixmapAccess.h"
#include "ZrPxKernels.h"
#include "ZrPxNoiseReduction.h"
#include "ZrPxPlanar.h"
#include "ZrPxStretch.h"

namespace {

// Times pixel conversion, scaling and noise filtering, with the implementation picked at run time
// by a number: 0 for the runtime, 1 for libyuv, 2 for swscale. main crosses those numbers with
// picture sizes and kernel forms and registers a named case for each useful combination. A
// conversion or stretch case first selects its kernel form through CFormScope, then allocates its
// frames and, for swscale only, a context, so that the loop holds just the call under test. The
// form is a process-wide setting, which is why it is put back when the case ends.
struct Size
{
    const char* name;
    int w, h;
};
constexpr Size k720{"720p", 1280, 720};
constexpr Size k1080{"1080p", 1920, 1080};

// Reports throughput in pixels, so results at different sizes compare directly. The cast comes
// first to keep the product in 64 bits: at 720p, 921600 pixels a pass, 2331 passes already exceed
// 2^31.
void SetPixels(benchmark::State& aState, const Size& aSize)
{
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aSize.w * aSize.h);
}

// The converters with kernel form aForm while it lives (-1: the processor's choice).
class CFormScope
{
public:
    explicit CFormScope(int aForm) : m_bSelected(aForm >= 0)
    {
        if (m_bSelected) {
            ZrPx_SelectKernelForm(aForm);
        }
    }
    // Goes back to the processor's choice, not to whatever was selected before, so these scopes
    // must not be nested: an inner one would end the outer one's selection too.
    ~CFormScope()
    {
        if (m_bSelected) {
            ZrPx_SelectKernelForm(-1);
        }
    }
    // A copy would reset the form in its own destructor while the original still relied on it.
    CFormScope(const CFormScope&) = delete;
    CFormScope& operator=(const CFormScope&) = delete;

private:
    bool m_bSelected;
};

// The caller owns the context and releases it with sws_freeContext.
SwsContext* Sws(const Size& aFrom, AVPixelFormat aSrc, const Size& aTo, AVPixelFormat aDst, int aFlags)
{
    return sws_getContext(aFrom.w, aFrom.h, aSrc, aTo.w, aTo.h, aDst, aFlags, nullptr, nullptr, nullptr);
}

void I420ToXrgb(benchmark::State& aState, Size aSize, int aWho, int aForm)
{
    const CFormScope form(aForm);
    Frame yuv(ZR_PIXMAP_YUV420, aSize.w, aSize.h), rgb(ZR_PIXMAP_XRGB8888, aSize.w, aSize.h);
    // XRGB8888 is a little-endian 32-bit word, so its bytes lie in memory as B, G, R, X, which
    // FFmpeg calls BGRA and libyuv calls ARGB. Source and destination sizes are equal, so no
    // resizing is timed.
    SwsContext* sws = aWho == 2 ? Sws(aSize, AV_PIX_FMT_YUV420P, aSize, AV_PIX_FMT_BGRA, SWS_POINT) : nullptr;
    const uint8_t* src[3] = {yuv->data, yuv->data2, yuv->data3};
    const int srcStride[3] = {yuv->pitch, yuv->pitch2, yuv->pitch3};
    uint8_t* dst[1] = {rgb->data};
    const int dstStride[1] = {rgb->pitch};
    for (auto _ : aState) {
        if (aWho == 0) {
            // The runtime takes the destination first; libyuv and swscale take the source first.
            ZrPx_BltPlanarToPacked(rgb.p, yuv.p, aSize.w, aSize.h);
        } else if (aWho == 1) {
            libyuv::I420ToARGB(yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3, yuv->pitch3, rgb->data,
                               rgb->pitch, aSize.w, aSize.h);
        } else {
            sws_scale(sws, src, srcStride, 0, aSize.h, dst, dstStride);
        }
        // Makes the compiler treat the written pixels as observed, so the work cannot be dropped.
        benchmark::ClobberMemory();
    }
    // The context is null unless swscale ran, and sws_freeContext accepts null.
    sws_freeContext(sws);
    SetPixels(aState, aSize);
}

// aFormat YUV420 (our 4-tap chroma filter against libyuv's 2x2 box) or YUV444 (neither side filters, so the pair
// times the colour arithmetic alone).
void XrgbToYuv(benchmark::State& aState, Size aSize, int aWho, int aForm, int32_t aFormat)
{
    const CFormScope form(aForm);
    Frame rgb(ZR_PIXMAP_XRGB8888, aSize.w, aSize.h), yuv(aFormat, aSize.w, aSize.h);
    // Picks the matching libyuv function and swscale format, so all three sides write the same
    // chroma layout.
    const bool full = aFormat == ZR_PIXMAP_YUV444;
    SwsContext* sws =
        aWho == 2 ? Sws(aSize, AV_PIX_FMT_BGRA, aSize, full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P, SWS_POINT)
                  : nullptr;
    const uint8_t* src[1] = {rgb->data};
    const int srcStride[1] = {rgb->pitch};
    uint8_t* dst[3] = {yuv->data, yuv->data2, yuv->data3};
    const int dstStride[3] = {yuv->pitch, yuv->pitch2, yuv->pitch3};
    for (auto _ : aState) {
        if (aWho == 0) {
            ZrPx_BltPackedToPlanar(yuv.p, rgb.p, aSize.w, aSize.h);
        } else if (aWho == 1 && full) {
            libyuv::ARGBToI444(rgb->data, rgb->pitch, yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3,
                               yuv->pitch3, aSize.w, aSize.h);
        } else if (aWho == 1) {
            libyuv::ARGBToI420(rgb->data, rgb->pitch, yuv->data, yuv->pitch, yuv->data2, yuv->pitch2, yuv->data3,
                               yuv->pitch3, aSize.w, aSize.h);
        } else {
            sws_scale(sws, src, srcStride, 0, aSize.h, dst, dstStride);
        }
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    SetPixels(aState, aSize);
}

void StretchBilinear(benchmark::State& aState, int aWho, int aForm)
{
    const CFormScope form(aForm);
    // Exactly half in both directions, so one output pixel stands for a 2x2 block of the source.
    const Size from = k720, to{"360p", 640, 360};
    Frame src(ZR_PIXMAP_XRGB8888, from.w, from.h), dst(ZR_PIXMAP_XRGB8888, to.w, to.h);
    SwsContext* sws = aWho == 2 ? Sws(from, AV_PIX_FMT_BGRA, to, AV_PIX_FMT_BGRA, SWS_BILINEAR) : nullptr;
    const uint8_t* s[1] = {src->data};
    const int ss[1] = {src->pitch};
    uint8_t* d[1] = {dst->data};
    const int ds[1] = {dst->pitch};
    for (auto _ : aState) {
        if (aWho == 0) {
            ZrPixmap_StretchBltBilinearEz(dst.p, src.p);
        } else if (aWho == 1) {
            libyuv::ARGBScale(src->data, src->pitch, from.w, from.h, dst->data, dst->pitch, to.w, to.h,
                              libyuv::kFilterBilinear);
        } else {
            // The slice is given in source rows, hence the 720 of from.h and not the 360 of the
            // output.
            sws_scale(sws, s, ss, 0, from.h, d, ds);
        }
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    // Counts output pixels, 640 * 360 = 230400 a pass, a quarter of what was read.
    SetPixels(aState, to);
}

// Takes no form, so it runs with the processor's choice, which earlier cases restore through
// CFormScope.
void NoiseReduction(benchmark::State& aState, int aWho)
{
    Frame frame(ZR_PIXMAP_XRGB8888, k720.w, k720.h);
    // Created for the memcpy case as well, but outside the loop, so its cost is not measured.
    ZrPxNoiseReduction* nr = ZrPixmap_CreateNoiseReduction(frame.p);
    ZrPixmap_SetThresholdToNR(nr, 12);
    // Uses the pitch rather than the width, so any padding at the row ends is copied too.
    const size_t bytes = size_t(frame->pitch) * k720.h;
    std::vector<uint8_t> copy(bytes), history(bytes);
    for (auto _ : aState) {
        if (aWho == 0) {
            ZrPixmap_RunNoiseReduction(nr, frame.p);
        } else {
            // The reference: the same bytes read twice and written twice.
            std::memcpy(copy.data(), frame->data, bytes);
            // Reads what the first copy wrote, so the two copies run one after the other over
            // separate buffers.
            std::memcpy(history.data(), copy.data(), bytes);
        }
        benchmark::ClobberMemory();
    }
    ZrPixmap_DestroyNoiseReduction(nr);
    SetPixels(aState, k720);
}

// Indexed by the aWho number that the benchmark functions branch on, so the order must match their
// branches.
const char* const kWho[] = {"dravort", "libyuv", "swscale"};

// Forms the "dravort" cases run besides the processor's choice, by name suffix.
struct ForcedForm
{
    const char* suffix;
    int form;
};
// The -1 entry is the one under which libyuv and swscale are registered; without it they would not
// run at all.
const ForcedForm kForms[] = {{"", -1}, {"-avx2", ZR_PX_FORM_AVX2_WIDE}, {"-avx2-16", ZR_PX_FORM_AVX2}};

} // namespace

int main(int argc, char** argv)
{
    for (const ForcedForm& f : kForms) {
        // A null form cannot run on this processor, so its cases are left out. The test for -1
        // comes first, as that is no index of a form.
        if (f.form >= 0 && ZrPx_GetKernelForm(f.form) == nullptr) {
            continue;
        }
        const std::string dravort = std::string(kWho[0]) + f.suffix;
        for (const Size& size : {k720, k1080}) {
            for (int who = 0; who < 3; ++who) {
                // The other libraries ignore the kernel form, so repeating them would only
                // duplicate cases. The -1 entry yields 18 conversions and 3 stretches, a forced
                // one 6 and 1; with both AVX2 forms present and the two noise cases that makes 37.
                if (who > 0 && f.form >= 0) {
                    continue;
                }
                const std::string name = who == 0 ? dravort : kWho[who];
                // Names read like I420ToXRGB8888/720p/dravort-avx2-16, so a filter can pick an
                // operation, a size or an implementation. The arguments are stored by value and
                // outlive the loop variables.
                benchmark::RegisterBenchmark((std::string("I420ToXRGB8888/") + size.name + "/" + name).c_str(),
                                             I420ToXrgb, size, who, f.form)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((std::string("XRGB8888ToI420/") + size.name + "/" + name).c_str(),
                                             XrgbToYuv, size, who, f.form, int32_t{ZR_PIXMAP_YUV420})
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((std::string("XRGB8888ToI444/") + size.name + "/" + name).c_str(),
                                             XrgbToYuv, size, who, f.form, int32_t{ZR_PIXMAP_YUV444})
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        for (int who = 0; who < 3; ++who) {
            if (who > 0 && f.form >= 0) {
                continue;
            }
            const std::string name = who == 0 ? dravort : kWho[who];
            benchmark::RegisterBenchmark((std::string("StretchBilinear/720pTo360p/") + name).c_str(), StretchBilinear,
                                         who, f.form)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("NoiseReduction/720p/dravort", NoiseReduction, 0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NoiseReduction/720p/two-memcpy", NoiseReduction, 1)->Unit(benchmark::kMicrosecond);
    // Runs once registration is complete, since RunSpecifiedBenchmarks sees only the cases
    // registered before it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
