// A 1920x1080 picture page painted turned by 90 degrees at zoom 0.75 the way the page view paints it (the page
// drawn into a zoomed buffer, turned by PlgBlt, copied to the view's 810x1440 client), beside libyuv scaling the
// same pixels to 1440x810 (bilinear) and turning them (ARGBScale plus ARGBRotate), in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CDsApplication.h"
#include "CDsDibObject.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsWbView.h"
#include "DsMetafileRaster.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "libyuv/rotate_argb.h"
#include "libyuv/scale_argb.h"

namespace {

// Builds one picture twice and times two ways of shrinking and turning it. The first route wraps a
// generated BMP in a page of a document, attaches a view to that document and repaints one memory
// DC in each iteration. The second fills 32-bit pixels by the same formulas, then scales and
// rotates them into buffers that are reused. All setup stands ahead of the loops, so only the
// repeated work is timed.
constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr double kZoom = 0.75;
// Written out by hand, not derived from kZoom: 1920 * 0.75 = 1440 and 1080 * 0.75 = 810. Change
// the zoom or the page size and both must follow.
constexpr int kZw = 1440;
constexpr int kZh = 810;

// Gradients and squares, as a 24-bit BMP file and as 32-bit pixels.
std::vector<uint8_t> Bmp()
{
    // BMP rows are padded to a multiple of 4 bytes; 1920 * 3 = 5760 already is one, so no padding
    // is added. Another width could need it.
    const size_t stride = size_t(kW) * 3;
    std::vector<uint8_t> b(54 + stride * kH);
    const uint32_t size = static_cast<uint32_t>(b.size());
    b[0] = 'B';
    b[1] = 'M';
    std::memcpy(&b[2], &size, 4);
    // The pixels start after the 14-byte file header and the 40-byte info header; the upper bytes
    // of this field stay zero from the vector.
    b[10] = 54;
    // A positive height means the rows are stored bottom-up, so y = 0 below is the bottom row of
    // the picture.
    BITMAPINFOHEADER h{40, kW, kH, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(&b[14], &h, 40);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &b[54 + stride * y + size_t(x) * 3];
            p[0] = uint8_t(x * 255 / kW);
            p[1] = uint8_t(y * 255 / kH);
            p[2] = uint8_t(((x / 40 + y / 40) % 2) ? 220 : 40);
        }
    return b;
}

void BM_PageViewTurned90(benchmark::State& aState)
{
    CDsApplication app;
    CDsDocument doc(1, 1, "photo.bmp");
    doc.SetApplication(&app);
    CDsPage* page = doc.CreatePage();
    doc.SetCurrentPage(1);
    auto* body = new CDsDibObject;
    std::vector<uint8_t> bmp = Bmp();
    body->SetData(bmp.data(), static_cast<uint32_t>(bmp.size()));
    body->Decode();
    page->PushBlock(body, true, 0, 1);
    page->SetRotation(90);
    doc.m_dZoom = kZoom;
    CDsWbView view(&app);
    view.SetMasterDoc(&doc);
    HDC reference = DsReferenceDC();
    HDC target = CreateCompatibleDC(reference);
    // Made from the reference DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with it would be monochrome too. Width and height are swapped for the turned
    // page.
    HBITMAP bitmap = CreateCompatibleBitmap(reference, kZh, kZw);
    HGDIOBJ old = SelectObject(target, bitmap);
    const RECT client{0, 0, kZh, kZw};
    for (auto _ : aState) {
        if (!view.CircumPaint(reference, target, client)) {
            aState.SkipWithError("the turned paint failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    // A paint can succeed by another route, so a run that ended on a different path is reported as
    // an error instead of a time.
    if (view.m_nLastTurnPath != 1)
        aState.SkipWithError("not painted through zoomed buffers");
    aState.SetItemsProcessed(aState.iterations());
    // The bitmap must leave the DC first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
    view.SetMasterDoc(nullptr);
}
BENCHMARK(BM_PageViewTurned90)->Unit(benchmark::kMillisecond);

void BM_LibyuvScaleRotate90(benchmark::State& aState)
{
    std::vector<uint32_t> src(size_t(kW) * kH);
    // Blue lies in the low byte, then green, then red, with alpha 0. At x = 960, y = 540 both
    // gradients give 127 and 24 + 13 is odd, so the pixel is 0x00DC7F7F.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            src[size_t(y) * kW + x] = uint32_t(x * 255 / kW) | uint32_t(y * 255 / kH) << 8 |
                                      uint32_t(((x / 40 + y / 40) % 2) ? 220 : 40) << 16;
    std::vector<uint32_t> scaled(size_t(kZw) * kZh);
    std::vector<uint32_t> turned(scaled.size());
    for (auto _ : aState) {
        libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(src.data()), kW * 4, kW, kH,
                          reinterpret_cast<uint8_t*>(scaled.data()), kZw * 4, kZw, kZh, libyuv::kFilterBilinear);
        // The size passed is that of the source, 1440x810, while the target stride is 810 pixels
        // because the turned rows are that long.
        libyuv::ARGBRotate(reinterpret_cast<const uint8_t*>(scaled.data()), kZw * 4,
                           reinterpret_cast<uint8_t*>(turned.data()), kZh * 4, kZw, kZh, libyuv::kRotate90);
        benchmark::DoNotOptimize(turned.data());
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_LibyuvScaleRotate90)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
