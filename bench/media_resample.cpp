// The resampling stages beside swscale and libyuv's scaler in the same run: 1080p to 720p and 720p to 1080p, an
// 8-bit plane in each filter (linear, cubic, Lanczos3) and 32-bit pixels in linear. Our side is a converter built
// once through the graph builder (horizontal then vertical stage), run whole per iteration.
//   media_resample --benchmark_min_time=0.3 [--kernel-form=N]
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "KwBenchKernelForm.h"
#include "ZrPxGraphBuilder.h"

namespace {

// Measures how fast a picture can be resized by three scalers that get identical input. Each
// benchmark function fills a source picture, sets its scaler up once, and then times only the
// repeated whole-picture scaling into a buffer that is reused. The kind number 1, 2 or 3 picks
// linear, cubic or Lanczos3 for the graph-built converter and for swscale alike, while libyuv
// takes its own filter mode. One macro registers the same set of cases for each scaling direction,
// and throughput is counted in destination pixels.
struct Size
{
    int w, h;
};
constexpr Size k1080{1920, 1080}, k720{1280, 720};

// A diagonal ramp with a little noise: 3 per byte along the row, 5 per row, plus 0 to 15 from a
// generator with a fixed seed, wrapped to 8 bits. Byte 100 of row 2 gives 300 + 10 = 310, which
// wraps to 54 before noise. The fixed seed gives all scalers the same bytes.
std::vector<uint8_t> Picture(int aW, int aH, int aBytes)
{
    std::vector<uint8_t> v(size_t(aW) * aH * aBytes);
    std::mt19937 rng(7);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = uint8_t(((i % size_t(aW * aBytes)) * 3 + (i / size_t(aW * aBytes)) * 5 + (rng() & 15)) & 255);
    }
    return v;
}

void Ours(benchmark::State& aState, Size aFrom, Size aTo, int aKind, bool aPixels)
{
    const int bytes = aPixels ? 4 : 1;
    std::vector<uint8_t> in = Picture(aFrom.w, aFrom.h, bytes), out(size_t(aTo.w) * aTo.h * bytes);
    ZrPxGraphBuilder b;
    b.PushPlaneSource(0, aFrom.w, aFrom.h, aPixels ? ZrPxCode_Make(9, 1, 3) : ZrPxCode_Make(4, 1, 5), aFrom.w * bytes);
    // Source pixels per output pixel: 1920 / 1280 = 1.5 going down, 1280 / 1920 = 0.667 going up.
    // Half a step puts the first sample at the centre of output pixel 0, 0.75 in source units
    // going down.
    const float sx = float(aFrom.w) / float(aTo.w), sy = float(aFrom.h) / float(aTo.h);
    // Only the cubic kind gets a non-zero shape parameter; linear and Lanczos3 pass 0. Both stages
    // must use the same kind and parameter, or the two axes would be filtered differently.
    b.ResampleH(0.5f * sx, sx, aTo.w, aKind, aKind == 2 ? -0.6f : 0.0f, 0.0f);
    b.ResampleV(0.5f * sy, sy, aTo.h, aKind, aKind == 2 ? -0.6f : 0.0f, 0.0f);
    ZrPxConverter* conv = b.Compile();
    const int32_t format = aPixels ? ZR_PIXMAP_XRGB8888 : ZR_PIXMAP_Y8;
    ZrPixmap src{}, dst{};
    src.width = aFrom.w;
    src.height = aFrom.h;
    src.pitch = aFrom.w * bytes;
    src.format = format;
    src.data = in.data();
    dst.width = aTo.w;
    dst.height = aTo.h;
    dst.pitch = aTo.w * bytes;
    dst.format = format;
    dst.data = out.data();
    // Graph building and compiling are finished by now, so the loop times conversion alone.
    for (auto _ : aState) {
        conv->ConvertAll(&dst, &src);
        benchmark::DoNotOptimize(out.data());
    }
    conv->Destroy(1);
    // Destination pixels are counted, 921600 per iteration going down and 2073600 going up. The
    // other two scalers count the same way, so the rates compare directly within one direction.
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aTo.w * aTo.h);
}

void Swscale(benchmark::State& aState, Size aFrom, Size aTo, int aKind, bool aPixels)
{
    const int bytes = aPixels ? 4 : 1;
    // BGRA names the byte order in memory, which is how a 32-bit XRGB value lies on a
    // little-endian machine.
    const AVPixelFormat fmt = aPixels ? AV_PIX_FMT_BGRA : AV_PIX_FMT_GRAY8;
    std::vector<uint8_t> in = Picture(aFrom.w, aFrom.h, bytes), out(size_t(aTo.w) * aTo.h * bytes);
    // Indexed directly by aKind, so the order must match the kind numbers given to the converter:
    // 1 linear, 2 cubic, 3 Lanczos.
    const int flags[4] = {SWS_POINT, SWS_BILINEAR, SWS_BICUBIC, SWS_LANCZOS};
    SwsContext* ctx = sws_getContext(aFrom.w, aFrom.h, fmt, aTo.w, aTo.h, fmt, flags[aKind], nullptr, nullptr, nullptr);
    // swscale takes arrays of plane pointers and strides. Both formats here have a single plane,
    // so the remaining entries stay null or zero.
    const uint8_t* sp[4] = {in.data()};
    const int ss[4] = {aFrom.w * bytes};
    uint8_t* dp[4] = {out.data()};
    const int ds[4] = {aTo.w * bytes};
    for (auto _ : aState) {
        sws_scale(ctx, sp, ss, 0, aFrom.h, dp, ds);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(ctx);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aTo.w * aTo.h);
}

// Takes a libyuv filter mode instead of a kind number, because libyuv has no cubic or Lanczos
// filter to match the other two.
void Libyuv(benchmark::State& aState, Size aFrom, Size aTo, libyuv::FilterMode aMode, bool aPixels)
{
    const int bytes = aPixels ? 4 : 1;
    std::vector<uint8_t> in = Picture(aFrom.w, aFrom.h, bytes), out(size_t(aTo.w) * aTo.h * bytes);
    for (auto _ : aState) {
        if (aPixels) {
            libyuv::ARGBScale(in.data(), aFrom.w * 4, aFrom.w, aFrom.h, out.data(), aTo.w * 4, aTo.w, aTo.h, aMode);
        } else {
            libyuv::ScalePlane(in.data(), aFrom.w, aFrom.w, aFrom.h, out.data(), aTo.w, aTo.w, aTo.h, aMode);
        }
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aTo.w * aTo.h);
}

// NAME is pasted in front of each case name, so both directions can be registered without clashes.
// The last entry has no semicolon; the line that uses the macro supplies it.
#define KW_RESAMPLE_BENCH(NAME, FROM, TO)                                                                            \
    BENCHMARK_CAPTURE(Ours, NAME##_plane_linear, FROM, TO, 1, false)->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(Swscale, NAME##_plane_linear, FROM, TO, 1, false)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(Libyuv, NAME##_plane_bilinear, FROM, TO, libyuv::kFilterBilinear, false)                       \
        ->Unit(benchmark::kMillisecond);                                                                             \
    BENCHMARK_CAPTURE(Libyuv, NAME##_plane_box, FROM, TO, libyuv::kFilterBox, false)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(Ours, NAME##_plane_cubic, FROM, TO, 2, false)->Unit(benchmark::kMillisecond);                  \
    BENCHMARK_CAPTURE(Swscale, NAME##_plane_cubic, FROM, TO, 2, false)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(Ours, NAME##_plane_lanczos3, FROM, TO, 3, false)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(Swscale, NAME##_plane_lanczos3, FROM, TO, 3, false)->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(Ours, NAME##_xrgb_linear, FROM, TO, 1, true)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK_CAPTURE(Swscale, NAME##_xrgb_linear, FROM, TO, 1, true)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(Libyuv, NAME##_xrgb_bilinear, FROM, TO, libyuv::kFilterBilinear, true)                         \
        ->Unit(benchmark::kMillisecond)

KW_RESAMPLE_BENCH(down_1080p_720p, k1080, k720);
KW_RESAMPLE_BENCH(up_720p_1080p, k720, k1080);

} // namespace

int main(int argc, char** argv)
{
    // Runs before the benchmark library parses the arguments; a false result ends the program with
    // exit code 1 before anything is measured.
    if (!KwBenchTakeKernelForm(argc, argv)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
