// A page buffer turned by a quarter: the drawing layer's PlgBlt between two 32-bit DIB sections, beside libyuv
// turning the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "KwBenchDib.h"
#include "KwGdiBlit.h"
#include "libyuv/rotate_argb.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1448;

// The generator starts from a fixed seed and relies on unsigned 32-bit wraparound, so each run and
// both benchmarks turn exactly the same pixels.
void Fill(void* aBits, size_t aCount)
{
    uint32_t* p = static_cast<uint32_t*>(aBits);
    uint32_t seed = 0x12345678u;
    for (size_t i = 0; i < aCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Only the low 24 bits vary; the top byte of each pixel stays zero.
        p[i] = seed & 0x00FFFFFFu;
    }
}

void BM_PlgBltQuarterTurn(benchmark::State& aState)
{
    HDC src = nullptr;
    HDC dst = nullptr;
    void* srcBits = nullptr;
    void* dstBits = nullptr;
    HGDIOBJ oldSrc = nullptr;
    HGDIOBJ oldDst = nullptr;
    HBITMAP a = KwBenchCreateDib(kWidth, kHeight, src, srcBits, oldSrc);
    // The destination has the sides swapped: 1448 pixels wide and 2048 high.
    HBITMAP b = KwBenchCreateDib(kHeight, kWidth, dst, dstBits, oldDst);
    Fill(srcBits, size_t(kWidth) * kHeight);
    // PlgBlt takes the places of the source's top left, top right and bottom left corners, in that
    // order. Top left goes to (1448, 0), top right to (1448, 2048) and bottom left to (0, 0), a
    // clockwise quarter turn: source pixel (x, y) lands at (1447 - y, x).
    const POINT turn[3] = {{kHeight, 0}, {kHeight, kWidth}, {0, 0}};
    for (auto _ : aState) {
        if (!PlgBlt(dst, turn, src, 0, 0, kWidth, kHeight, nullptr, 0, 0)) {
            aState.SkipWithError("PlgBlt refused the turn");
            break;
        }
        benchmark::DoNotOptimize(dstBits);
    }
    // The first source pixel ends in the destination's top right corner.
    if (static_cast<uint32_t*>(dstBits)[kHeight - 1] != static_cast<uint32_t*>(srcBits)[0])
        aState.SkipWithError("the turn put the pixels elsewhere");
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kWidth * kHeight * 4);
    // A bitmap cannot be deleted while it is selected into a DC, so the old objects go back in
    // first.
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteObject(a);
    DeleteObject(b);
    DeleteDC(src);
    DeleteDC(dst);
}
BENCHMARK(BM_PlgBltQuarterTurn)->Unit(benchmark::kMillisecond);

void BM_LibyuvARGBRotate90(benchmark::State& aState)
{
    std::vector<uint32_t> src(size_t(kWidth) * kHeight);
    std::vector<uint32_t> dst(src.size());
    Fill(src.data(), src.size());
    for (auto _ : aState) {
        // Strides are in bytes, 8192 for a source row and 5792 for a destination row, while width
        // and height are the source's. kRotate90 is clockwise, the same turn as the PlgBlt case.
        libyuv::ARGBRotate(reinterpret_cast<const uint8_t*>(src.data()), kWidth * 4,
                           reinterpret_cast<uint8_t*>(dst.data()), kHeight * 4, kWidth, kHeight, libyuv::kRotate90);
        benchmark::DoNotOptimize(dst.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_LibyuvARGBRotate90)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
