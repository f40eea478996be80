// The drawing layer's hot paths beside outside references in the same run: BitBlt SRCCOPY of 1920x1080 beside
// memcpy of its bytes and pixman's SRC composite; a raster-operation blit (SRCINVERT, and DSna through the general
// evaluator) beside pixman's OVER (the nearest per-pixel operation it has) and a plain XOR loop; StretchBlt
// 1280x720 -> 1920x1080 beside pixman with a nearest-filter scale; DrawText of a 100-character line beside cairo
// drawing the same line with the same font file; a 24-bit picture copied into 32 bits beside pixman's conversion;
// a window's background fill beside pixman's solid fill.
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include <pixman.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include "KwBenchDib.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace {

// One full frame is 1920 * 1080 * 4 = 8,294,400 bytes, the amount the 1080p cases count per
// iteration.
constexpr int kW = 1920;
constexpr int kH = 1080;

// A memory DC with a bitmap selected in it and direct access to the pixels. It owns both handles,
// and m_Bits is usable only while the object lives, so anything that borrows the pixels has to go
// first or be used no later.
struct CKwBenchSurface
{
    CKwBenchSurface(int aWidth, int aHeight)
    {
        HGDIOBJ old = nullptr; // not put back: the DC goes first
        m_Bitmap = KwBenchCreateDib(aWidth, aHeight, m_Dc, m_Bits, old);
        auto* p = static_cast<uint32_t*>(m_Bits);
        // The fill is the same in each run and treats the store as one block without row gaps. The
        // product is cut to 32 bits and the mask clears the top byte: i = 1 gives 0x9E3779B1 and
        // stores 0x003779B1.
        for (size_t i = 0; i < static_cast<size_t>(aWidth) * aHeight; ++i)
            p[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    }
    ~CKwBenchSurface()
    {
        // The bitmap is still selected in the DC, and GDI does not delete a bitmap in that state,
        // so the DC has to go before it.
        DeleteDC(m_Dc);
        DeleteObject(m_Bitmap);
    }
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    void* m_Bits = nullptr;
};

// Wraps existing 32-bit pixels without copying them; the format ignores the top byte. The stride
// is in bytes. Dropping the image leaves the pixels alone, so their owner must outlive it.
pixman_image_t* Pixman(void* aBits, int aWidth, int aHeight)
{
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, aWidth, aHeight, static_cast<uint32_t*>(aBits), aWidth * 4);
}

// Call it after the timing loop, when the iteration count is final. aBytes is the amount for a
// single iteration.
void SetBytes(benchmark::State& aState, size_t aBytes)
{
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(aBytes));
}

void BM_BitBltSrcCopy1080p(benchmark::State& aState)
{
    CKwBenchSurface src(kW, kH);
    CKwBenchSurface dst(kW, kH);
    for (auto _ : aState) {
        BitBlt(dst.m_Dc, 0, 0, kW, kH, src.m_Dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_Memcpy1080p(benchmark::State& aState)
{
    // Both vectors are written when constructed, so their pages are already in memory when timing
    // starts.
    std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 1);
    std::vector<uint32_t> b(a.size());
    for (auto _ : aState) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, a.size() * 4);
}

// pixman's SRC composite of a whole 1920x1080 image for every iteration; takes both images.
void RunPixmanSrc(benchmark::State& aState, pixman_image_t* aSrc, pixman_image_t* aDst)
{
    for (auto _ : aState) {
        pixman_image_composite32(PIXMAN_OP_SRC, aSrc, nullptr, aDst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    // The references made by the caller end here; the pixels stay with the caller, whose surface
    // or vector is still in scope.
    pixman_image_unref(aSrc);
    pixman_image_unref(aDst);
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_PixmanSrc1080p(benchmark::State& aState)
{
    CKwBenchSurface src(kW, kH);
    CKwBenchSurface dst(kW, kH);
    RunPixmanSrc(aState, Pixman(src.m_Bits, kW, kH), Pixman(dst.m_Bits, kW, kH));
}

// A 24-bit picture into a 32-bit store (what loading a picture does), with the row form off (0) and on (1).
void BM_BitBlt24To32_1080p(benchmark::State& aState)
{
    void* bits = nullptr;
    HDC srcDc = nullptr;
    HGDIOBJ old = nullptr; // not put back: the DC goes first
    HBITMAP src = KwBenchCreateDib(kW, kH, srcDc, bits, old, 24);
    // Counting 3 bytes per pixel covers the rows exactly, because 1920 * 3 = 5760 is already a
    // multiple of 4 and needs no padding. The shift applies to the product, and the cast keeps its
    // bits 24 to 31: i = 1 gives 0x9E, i = 2 gives 0x3C.
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH * 3; ++i)
        static_cast<BYTE*>(bits)[i] = static_cast<BYTE>(i * 2654435761u >> 24);
    CKwBenchSurface dst(kW, kH);
    KwGdiUseBlitRows(aState.range(0) != 0);
    for (auto _ : aState) {
        BitBlt(dst.m_Dc, 0, 0, kW, kH, srcDc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // The switch is not tied to a DC, so it would outlast this case; it is turned on again for the
    // cases that run later.
    KwGdiUseBlitRows(true);
    DeleteDC(srcDc);
    DeleteObject(src);
    // Counts the 32-bit bytes written, not the 24-bit bytes read, as RunPixmanSrc does, so the two
    // rates can be compared.
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_Pixman24To32_1080p(benchmark::State& aState)
{
    // Rows are rounded up to whole 32-bit words, as pixman wants its stride: (5760 + 3) / 4 = 1440
    // words, which is the 5760-byte stride passed below.
    std::vector<uint32_t> src((static_cast<size_t>(kW) * 3 + 3) / 4 * kH);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint32_t>(i * 2654435761u);
    CKwBenchSurface dst(kW, kH);
    RunPixmanSrc(aState, pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, src.data(), (kW * 3 + 3) / 4 * 4),
                 Pixman(dst.m_Bits, kW, kH));
}

// A window's background erase: FillRect of a solid brush over 1032x776 beside pixman's solid fill.
constexpr int kWindowW = 1032;
constexpr int kWindowH = 776;

void BM_FillRectWindow(benchmark::State& aState)
{
    CKwBenchSurface dst(kWindowW, kWindowH);
    HBRUSH brush = CreateSolidBrush(RGB(0xEC, 0xE9, 0xD8));
    // FillRect leaves out the right and bottom edges, so these bounds cover exactly the whole
    // surface.
    const RECT all{0, 0, kWindowW, kWindowH};
    for (auto _ : aState) {
        FillRect(dst.m_Dc, &all, brush);
        benchmark::ClobberMemory();
    }
    DeleteObject(brush);
    SetBytes(aState, static_cast<size_t>(kWindowW) * kWindowH * 4);
}

void BM_PixmanFillWindow(benchmark::State& aState)
{
    CKwBenchSurface dst(kWindowW, kWindowH);
    for (auto _ : aState) {
        // pixman_fill takes its stride in 32-bit words, not in bytes as the image constructor
        // does, hence the bare width.
        pixman_fill(static_cast<uint32_t*>(dst.m_Bits), kWindowW, 32, 0, 0, kWindowW, kWindowH, 0x00D8E9ECu);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, static_cast<size_t>(kWindowW) * kWindowH * 4);
}

void BM_BitBltSrcInvert1080p(benchmark::State& aState)
{
    CKwBenchSurface src(kW, kH);
    CKwBenchSurface dst(kW, kH);
    for (auto _ : aState) {
        // XORs the source into the destination, so a second pass restores the first picture; the
        // work per pass stays the same.
        BitBlt(dst.m_Dc, 0, 0, kW, kH, src.m_Dc, 0, 0, SRCINVERT);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_BitBltGeneralRop1080p(benchmark::State& aState)
{
    CKwBenchSurface src(kW, kH);
    CKwBenchSurface dst(kW, kH);
    // 0xB8 (PSDPxax) goes through the general evaluator with the brush.
    SelectObject(dst.m_Dc, GetStockObject(GRAY_BRUSH));
    for (auto _ : aState) {
        // The operation is P ^ (S & (D ^ P)): where a source bit is 1 the destination bit stays,
        // where it is 0 the brush bit is taken. All three operands are therefore needed for a
        // pixel.
        BitBlt(dst.m_Dc, 0, 0, kW, kH, src.m_Dc, 0, 0, 0x00B8074Au);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_XorLoop1080p(benchmark::State& aState)
{
    std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 0x123456);
    std::vector<uint32_t> b(a.size(), 0x654321);
    for (auto _ : aState) {
        // The values alternate between 0x777777 and 0x654321 from pass to pass.
        for (size_t i = 0; i < a.size(); ++i)
            b[i] ^= a[i];
        benchmark::ClobberMemory();
    }
    SetBytes(aState, a.size() * 4);
}

void BM_PixmanOver1080p(benchmark::State& aState)
{
    CKwBenchSurface src(kW, kH);
    CKwBenchSurface dst(kW, kH);
    // Unlike Pixman(), this format reads the top byte as alpha. The surface fill leaves it 0, so
    // OVER keeps the destination at full weight and adds the source colours to it, clamped at the
    // channel maximum.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, static_cast<uint32_t*>(src.m_Bits), kW * 4);
    pixman_image_t* d = Pixman(dst.m_Bits, kW, kH);
    for (auto _ : aState) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_StretchBlt720To1080(benchmark::State& aState)
{
    CKwBenchSurface src(1280, 720);
    CKwBenchSurface dst(kW, kH);
    // COLORONCOLOR repeats or drops pixels without averaging, which matches the nearest filter of
    // the pixman case. The mode belongs to the destination DC.
    SetStretchBltMode(dst.m_Dc, COLORONCOLOR);
    for (auto _ : aState) {
        StretchBlt(dst.m_Dc, 0, 0, kW, kH, src.m_Dc, 0, 0, 1280, 720, SRCCOPY);
        benchmark::ClobberMemory();
    }
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

void BM_PixmanScale720To1080(benchmark::State& aState)
{
    CKwBenchSurface src(1280, 720);
    CKwBenchSurface dst(kW, kH);
    pixman_image_t* s = Pixman(src.m_Bits, 1280, 720);
    pixman_image_t* d = Pixman(dst.m_Bits, kW, kH);
    pixman_transform_t t;
    // A pixman transform maps destination positions back to the source, so the factor for
    // enlarging is below one: 1280 / 1920 = 0.667. The centre of destination column 1919 lands
    // near 1279.7, inside the last source column.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1280.0 / kW), pixman_double_to_fixed(720.0 / kH));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : aState) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    SetBytes(aState, static_cast<size_t>(kW) * kH * 4);
}

const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog while the meeting starts; everyone joins "
                         u"on time, today.";
// The count includes the terminator. Both text cases hard-code 100 characters, so a changed line
// must keep that length.
static_assert(sizeof(kLine) / sizeof(kLine[0]) == 101, "a line of 100 characters");

void BM_DrawText100(benchmark::State& aState)
{
    CKwBenchSurface s(900, 40);
    LOGFONTW lf{};
    // A negative height asks for a 13-pixel em size rather than a cell height, in line with the
    // font size of 13 given to cairo.
    lf.lfHeight = -13;
    const char16_t face[] = u"Arial";
    std::memcpy(lf.lfFaceName, face, sizeof(face));
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(s.m_Dc, font);
    // Only the glyphs are drawn, with no background box, as in the cairo case.
    SetBkMode(s.m_Dc, TRANSPARENT);
    for (auto _ : aState) {
        RECT r{0, 0, 900, 40};
        DrawTextW(s.m_Dc, reinterpret_cast<const WCHAR*>(kLine), 100, &r, DT_SINGLELINE | DT_VCENTER);
        benchmark::ClobberMemory();
    }
    // The font has to leave the DC before it is deleted, since the surface and its DC live until
    // the function returns.
    SelectObject(s.m_Dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

void BM_CairoText100(benchmark::State& aState)
{
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    // Without this font file the case is reported as skipped and the timing loop is not entered.
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0, &face) != 0) {
        aState.SkipWithError("no Liberation Sans");
        return;
    }
    std::vector<uint32_t> pixels(900 * 40, 0xFFFFFFFF);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_RGB24, 900, 40, 900 * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, cface);
    cairo_set_font_size(cr, 13);
    cairo_set_source_rgb(cr, 0, 0, 0);
    char utf8[128];
    // One char per UTF-16 unit is valid UTF-8 only because the line is pure ASCII.
    for (int i = 0; i < 100; ++i)
        utf8[i] = static_cast<char>(kLine[i]);
    utf8[100] = '\0';
    for (auto _ : aState) {
        // cairo_show_text moves the current point to the end of the text, so it is set back for
        // each pass; otherwise the next line would start where the last one ended. The 25 is the
        // baseline, not the top of the text.
        cairo_move_to(cr, 0, 25);
        cairo_show_text(cr, utf8);
        // Finishes any pending drawing into the pixel array, so that its cost falls inside the
        // timed pass.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    // Released from user to used: the cairo objects refer to the FreeType face and the pixels, and
    // the face belongs to the library, which goes last.
    cairo_destroy(cr);
    cairo_font_face_destroy(cface);
    cairo_surface_destroy(surface);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

} // namespace

BENCHMARK(BM_BitBltSrcCopy1080p);
BENCHMARK(BM_Memcpy1080p);
BENCHMARK(BM_PixmanSrc1080p);
// The argument reaches the case as range(0): first without the row form, then with it.
BENCHMARK(BM_BitBlt24To32_1080p)->Arg(0)->Arg(1);
BENCHMARK(BM_Pixman24To32_1080p);
BENCHMARK(BM_FillRectWindow);
BENCHMARK(BM_PixmanFillWindow);
BENCHMARK(BM_BitBltSrcInvert1080p);
BENCHMARK(BM_BitBltGeneralRop1080p);
BENCHMARK(BM_XorLoop1080p);
BENCHMARK(BM_PixmanOver1080p);
BENCHMARK(BM_StretchBlt720To1080);
BENCHMARK(BM_PixmanScale720To1080);
BENCHMARK(BM_DrawText100);
BENCHMARK(BM_CairoText100);
BENCHMARK_MAIN();
