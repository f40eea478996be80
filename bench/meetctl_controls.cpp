// The client control family beside outside references in the same run. DrawTransparentBitmap (a monochrome mask of
// the key colour built per call, then three raster operations) of a 256x256 and a 1920x1080 picture with a third of
// its pixels in the key colour, beside pixman's OVER of the same picture through an a8 mask made once (the same
// pixels land). CCodeConvert of 1,000 roster names (Chinese and Latin, UTF-8) to UTF-16 and to code page 936,
// beside bare iconv with its descriptors opened once.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CCodeConvert.h"
#include "KwBenchDib.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwPlatformCodePages.h"
#include "PellamDrawing.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr uint32_t kKeyPixel = 0x00FF00FFu; // kKey as a 32-bit DIB pixel

struct CBenchSurface
{
    CBenchSurface(int aWidth, int aHeight, bool aKeyed) : m_nWidth(aWidth), m_nHeight(aHeight)
    {
        m_Bitmap = KwBenchCreateDib(aWidth, aHeight, m_Dc, m_Bits, m_Old);
        std::mt19937 rng(11);
        auto* p = static_cast<uint32_t*>(m_Bits);
        for (size_t i = 0; i < static_cast<size_t>(aWidth) * aHeight; ++i) {
            p[i] = aKeyed && rng() % 3 == 0 ? kKeyPixel : (static_cast<uint32_t>(rng()) & 0x00FFFFFFu);
        }
    }
    ~CBenchSurface()
    {
        SelectObject(m_Dc, m_Old);
        DeleteDC(m_Dc);
        DeleteObject(m_Bitmap);
    }
    CBenchSurface(const CBenchSurface&) = delete;
    CBenchSurface& operator=(const CBenchSurface&) = delete;
    // The bitmap free of its DC, as a picture loaded from resources is.
    HBITMAP Release()
    {
        SelectObject(m_Dc, m_Old);
        return m_Bitmap;
    }
    uint32_t* Pixels() const { return static_cast<uint32_t*>(m_Bits); }

    int m_nWidth;
    int m_nHeight;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    void* m_Bits = nullptr;
};

void BM_DrawTransparentBitmap(benchmark::State& aState)
{
    const int w = static_cast<int>(aState.range(0));
    const int h = static_cast<int>(aState.range(1));
    CBenchSurface source(w, h, true);
    CBenchSurface target(w, h, false);
    HBITMAP picture = source.Release();
    for (auto _ : aState) {
        DrawTransparentBitmap(target.m_Dc, 0, 0, w, h, picture, 0, 0, kKey);
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * w * h);
}

void BM_PixmanMaskedOver(benchmark::State& aState)
{
    const int w = static_cast<int>(aState.range(0));
    const int h = static_cast<int>(aState.range(1));
    CBenchSurface source(w, h, true);
    CBenchSurface target(w, h, false);
    const int maskStride = (w + 3) / 4 * 4;
    std::vector<uint32_t> maskBits(static_cast<size_t>(maskStride) * h / 4 + 1);
    auto* mask8 = reinterpret_cast<uint8_t*>(maskBits.data());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            mask8[static_cast<size_t>(y) * maskStride + x] =
                source.Pixels()[static_cast<size_t>(y) * w + x] == kKeyPixel ? 0 : 255;
        }
    }
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, source.Pixels(), w * 4);
    pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, w, h, maskBits.data(), maskStride);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, target.Pixels(), w * 4);
    for (auto _ : aState) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * w * h);
}

// 1,000 roster names as UTF-8: two or three ideographs with a Latin suffix, or a Latin name.
const std::vector<std::string>& RosterNames()
{
    static const std::vector<std::string> names = [] {
        const char* family[] = {"\xe5\xbc\xa0", "\xe6\x9d\x8e", "\xe7\x8e\x8b", "\xe5\x88\x98", "\xe9\x99\x88"};
        const char* given[] = {"\xe4\xb8\x89", "\xe5\x9b\x9b", "\xe4\xbc\x9f", "\xe8\x8a\xb3", "\xe5\xa8\x9c"};
        const char* latin[] = {"Alice Smith", "Bob Jones", "Carol White", "Dave Brown"};
        std::vector<std::string> out;
        for (int i = 0; i < 1000; ++i) {
            if (i % 4 == 3) {
                out.push_back(std::string(latin[i % 4]) + " " + std::to_string(i));
            } else {
                out.push_back(std::string(family[i % 5]) + given[(i / 5) % 5] + given[(i / 25) % 5] + "(" +
                              std::to_string(i) + ")");
            }
        }
        return out;
    }();
    return names;
}

void BM_CodeConvertNamesToWide(benchmark::State& aState)
{
    KwPlatformSetAnsiCodePage(936);
    const std::vector<std::string>& names = RosterNames();
    for (auto _ : aState) {
        for (const std::string& name : names) {
            CCodeConvert convert(name.c_str(), -1, CCodeConvert::KIND_UTF8);
            benchmark::DoNotOptimize(convert.GetWide());
        }
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(names.size()));
}

void BM_CodeConvertNamesToAnsi(benchmark::State& aState)
{
    KwPlatformSetAnsiCodePage(936);
    const std::vector<std::string>& names = RosterNames();
    for (auto _ : aState) {
        for (const std::string& name : names) {
            CCodeConvert convert(name.c_str(), -1, CCodeConvert::KIND_UTF8);
            benchmark::DoNotOptimize(convert.GetAnsi());
        }
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(names.size()));
}

// iconv with the descriptor opened once, into a buffer per name as the converter makes one.
void IconvNames(benchmark::State& aState, const char* aTo, size_t aUnit)
{
    const std::vector<std::string>& names = RosterNames();
    iconv_t cd = iconv_open(aTo, "UTF-8");
    for (auto _ : aState) {
        for (const std::string& name : names) {
            size_t room = (name.size() + 1) * aUnit;
            std::unique_ptr<char[]> out(new char[room]);
            char* in = const_cast<char*>(name.c_str());
            size_t left = name.size() + 1;
            char* to = out.get();
            iconv(cd, &in, &left, &to, &room);
            benchmark::DoNotOptimize(out.get());
        }
    }
    iconv_close(cd);
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(names.size()));
}

void BM_IconvNamesToUtf16(benchmark::State& aState)
{
    IconvNames(aState, "UTF-16LE", 2);
}

void BM_IconvNamesToCp936(benchmark::State& aState)
{
    IconvNames(aState, "CP936", 1);
}

} // namespace

BENCHMARK(BM_DrawTransparentBitmap)->Args({256, 256})->Args({1920, 1080});
BENCHMARK(BM_PixmanMaskedOver)->Args({256, 256})->Args({1920, 1080});
BENCHMARK(BM_CodeConvertNamesToWide);
BENCHMARK(BM_IconvNamesToUtf16);
BENCHMARK(BM_CodeConvertNamesToAnsi);
BENCHMARK(BM_IconvNamesToCp936);
BENCHMARK_MAIN();
