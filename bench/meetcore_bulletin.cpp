// The bulletin strip's tick beside an outside reference in the same run: the strip's timer message (the text drawn
// into its memory bitmap at the scroll position, then copied 720x52 to a visible window with the icon), beside
// cairo showing the same line on a 720x52 image surface and pixman copying that surface to a second image.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pixman.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BulletinShowDlg.h"
#include "KwPlatformModules.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace {

// Both benchmarks draw at this size, so changing it alters the two sides together; the 18-pixel
// offset and the 20 pixels taken off the width in the pixman copy are separate literals.
constexpr int kWidth = 720;
constexpr int kHeight = 52;
const char16_t kLine[] = u"The meeting resumes at 14:00, please be back in time";

// Splits each UTF-16 unit into two bytes, low byte first, and adds no terminator: 'T' (0x0054)
// becomes 54 00. A zero unit ends the text.
std::string Utf16Bytes(const char16_t* aText)
{
    std::string bytes;
    for (const char16_t* p = aText; *p != 0; ++p) {
        bytes.push_back(static_cast<char>(*p & 0xFF));
        bytes.push_back(static_cast<char>(*p >> 8));
    }
    return bytes;
}

void BM_BulletinStripTick(benchmark::State& aState)
{
    HINSTANCE resources = LoadLibraryA("kwConfRes.dll");
    KwMeetCoreSetResourceInstance(resources);
    CBulletinShowDlg strip(nullptr);
    strip.Create(nullptr, RECT{0, 0, kWidth, kHeight}, WS_POPUP | WS_VISIBLE, "BULLET_WINDOW");
    CBulletinMsg msg;
    msg.SetText(Utf16Bytes(kLine));
    msg.m_nFontSize = CBulletinMsg::kLargeFont;
    msg.m_nShowTime = 0x7FFFFFFF;
    msg.m_crColor = RGB(255, 0, 0);
    strip.SetMsg(msg);
    // SendMessageW returns only once the window procedure has handled the message, so an iteration
    // holds one whole tick and no wait for a real timer.
    for (auto _ : aState) {
        ::SendMessageW(strip.m_hWnd, WM_TIMER, CBulletinShowDlg::kTimerId, 0);
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()));
    strip.DestroyWindow();
    // The resource instance is cleared before the library is freed, so that it does not go on
    // naming an unloaded module.
    KwMeetCoreSetResourceInstance(nullptr);
    if (resources != nullptr) {
        FreeLibrary(resources);
    }
}

void BM_CairoLinePixmanCopy(benchmark::State& aState)
{
    // RGB24 keeps each pixel in 32 bits with the top byte unused, the same layout as pixman's
    // x8r8g8b8, so the copy needs no conversion.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 38);
    const std::string line(kLine, kLine + std::char_traits<char16_t>::length(kLine)); // ASCII only
    // The vector owns the target's pixels; pixman only borrows them, so it must outlive the target
    // image.
    std::vector<uint32_t> window(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, window.data(), kWidth * 4);
    int x = kWidth;
    for (auto _ : aState) {
        cairo_set_source_rgb(cr, 1.0, 253.0 / 255, 215.0 / 255);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
        cairo_move_to(cr, x, 40);
        cairo_show_text(cr, line.c_str());
        // Cairo must finish any pending drawing before its pixels are read directly.
        cairo_surface_flush(surface);
        // This wraps cairo's own pixels without copying them, using cairo's stride; the unref
        // below frees only the wrapper.
        pixman_image_t* source = pixman_image_create_bits(
            PIXMAN_x8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
            cairo_image_surface_get_stride(surface));
        // Copies 700 columns to target columns 18 to 717, from source column 0.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 18, 0, kWidth - 20, kHeight);
        pixman_image_unref(source);
        benchmark::ClobberMemory();
        // The text moves 3 pixels left per frame, from 720 down to -900, then starts again at the
        // right edge: a cycle of 541 positions.
        x = x > -900 ? x - 3 : kWidth;
    }
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations()));
    pixman_image_unref(target);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_BulletinStripTick);
BENCHMARK(BM_CairoLinePixmanCopy);
BENCHMARK_MAIN();
