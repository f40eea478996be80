// The capture's hot paths at 1920 x 1080 x 32 bits: CheckRect over a frame with 0, 1, 10 and 100 % of its
// 32-pixel blocks changed (accuracy 4, as the capture runs), beside memcmp of the whole frame; and the union of
// 10,000 small damage rectangles into a CRegion, beside pixman_region32_union_rect of the same rectangles.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "KwUserScreenSource.h"
#include "KwUserSystem.h"
#include "MirrorDriverBuffer.h"
#include "MirrorDriverManager.h"
#include "Region.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

CMirrorDriverManager& Manager()
{
    static CMirrorDriverManager* manager = [] {
        const RECT monitor{0, 0, kWidth, kHeight};
        KwPlatformSetMonitors(&monitor, 1);
        auto* m = new CMirrorDriverManager;
        m->StartMirror();
        return m;
    }();
    return *manager;
}

// Changes the top line of every n-th block of the main buffer (none for 0), so that its sampled slice differs.
void Change(CMirrorDriverBuffer& aBuffer, int aPercent, int aRound)
{
    if (aPercent == 0)
        return;
    const int step = 100 / aPercent;
    int block = 0;
    for (int by = 0; by < kHeight; by += 32) {
        for (int bx = 0; bx < kWidth; bx += 32, ++block) {
            if (block % step == 0)
                std::memset(aBuffer.MainBuffer() + static_cast<size_t>(by) * aBuffer.Stride() + bx * 4, aRound & 0xFF,
                            32 * 4);
        }
    }
}

void BM_CheckRect(benchmark::State& aState)
{
    CMirrorDriverBuffer& buffer = *Manager().GetBuffer();
    const int percent = static_cast<int>(aState.range(0));
    int round = 0;
    size_t blocks = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        Change(buffer, percent, ++round);
        buffer.SetAccuracy(4);
        aState.ResumeTiming();
        CRegion changed, cached;
        buffer.CheckRect(changed, cached, RECT{0, 0, kWidth, kHeight});
        aState.PauseTiming();
        std::vector<RECT> list;
        changed.GetRects(list, TRUE, TRUE);
        for (const RECT& r : list)
            blocks += static_cast<size_t>(r.right - r.left) * (r.bottom - r.top) / (32 * 32);
        aState.ResumeTiming();
        benchmark::DoNotOptimize(changed);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * kWidth * kHeight * 4);
    aState.counters["blocks"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CheckRect)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

void BM_MemcmpFrame(benchmark::State& aState)
{
    std::vector<BYTE> a(static_cast<size_t>(kWidth) * kHeight * 4, 7), b(a);
    for (auto _ : aState)
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_MemcmpFrame);

std::vector<RECT> DamageRects()
{
    std::mt19937 random(5);
    std::vector<RECT> rects(10000);
    for (RECT& r : rects) {
        const int x = static_cast<int>(random() % (kWidth - 64)), y = static_cast<int>(random() % (kHeight - 64));
        r = RECT{x, y, x + 1 + static_cast<int>(random() % 64), y + 1 + static_cast<int>(random() % 64)};
    }
    return rects;
}

void BM_RegionUnion(benchmark::State& aState)
{
    const std::vector<RECT> rects = DamageRects();
    for (auto _ : aState) {
        CRegion region;
        for (const RECT& r : rects)
            region.AddRect(r);
        benchmark::DoNotOptimize(region.GetRectCount());
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * rects.size());
}
BENCHMARK(BM_RegionUnion);

void BM_PixmanUnion(benchmark::State& aState)
{
    const std::vector<RECT> rects = DamageRects();
    for (auto _ : aState) {
        pixman_region32_t region;
        pixman_region32_init(&region);
        for (const RECT& r : rects)
            pixman_region32_union_rect(&region, &region, r.left, r.top, r.right - r.left, r.bottom - r.top);
        benchmark::DoNotOptimize(pixman_region32_n_rects(&region));
        pixman_region32_fini(&region);
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * rects.size());
}
BENCHMARK(BM_PixmanUnion);

} // namespace

BENCHMARK_MAIN();
