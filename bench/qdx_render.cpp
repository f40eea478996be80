// The canvas's pixel work and the record drawing beside pixman and cairo doing the same, in one run:
//   AlphaBlend (a 1280x720 canvas with per-pixel alpha onto another) / PixmanOver (pixman OVER of the same pixels);
//   Premultiply (the canvas premultiplied pixel by pixel; PremultiplyFromCopy restores it first) / PixmanOver;
//   GaussMix (a 3x3 blur of the whole canvas) / PixmanConvolution3x3;
//   AlphaToRegion (a canvas of short runs, as text leaves, to a region and a drawing-layer region) /
//   PixmanRegionFromRuns (pixman_region32_init_rects of the same runs);
//   RecordPage (50 filled and stroked paths, Beziers, wide outlines and text runs at 1280x720) / CairoPage;
//   TextToPaths (a line of text captured as its glyph outlines) / CairoTextPath;
//   GradientLinear, GradientRadial (the whole canvas) / PixmanLinearGradient, PixmanRadialGradient;
//   VertexValues (the outline gradient's reduction of a 2,000-point outline) / MonotoneChainHull.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"
#include "render/QDXGradient.h"
#include "util/QDXCanvasRegion.h"
#include "util/QDXGeometry.h"

namespace {
// Shared by the canvases, the pixman images and the cairo surfaces. Row strides are computed as
// kWidth * 4 and TextRuns indexes pixels as y * kWidth + x, so the canvases must be created with
// exactly this width.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Two canvases and plain copies of their pixels, so that both sides of a comparison start from the
// same data. Each benchmark builds its own set, so the changes one makes to the pixels do not
// reach the next.
struct Canvases
{
    HDC screen = CreateCompatibleDC(nullptr);
    CQDXDibSection source{screen};
    CQDXDibSection target{screen};
    std::vector<uint32_t> pixmanSource;
    std::vector<uint32_t> pixmanTarget;

    Canvases()
    {
        source.QDXCreateDibSection(kWidth, kHeight);
        target.QDXCreateDibSection(kWidth, kHeight);
        // A fixed seed gives every benchmark the same pixels in every run.
        std::mt19937 random(7);
        for (size_t i = 0; i < source.GetPixelCount(); ++i) {
            const uint32_t a = random() & 0xFF;
            // The colour is scaled by the alpha, so it never exceeds it, as premultiplied formats
            // require. With a = 128 and a random byte of 200, c = 200 * 128 / 255 = 100.
            const uint32_t c = (random() & 0xFF) * a / 255;
            source.GetBits()[i] = a << 24 | c << 16 | c << 8 | c;
            target.GetBits()[i] = 0xFF404040u;
        }
        // Taken after the loop has filled the canvases. Pixman and cairo later hold pointers into
        // these vectors, so they must not be resized while an image or surface is using them.
        pixmanSource.assign(source.GetBits(), source.GetBits() + source.GetPixelCount());
        pixmanTarget.assign(target.GetBits(), target.GetBits() + target.GetPixelCount());
    }
    ~Canvases() { DeleteDC(screen); }
};

// The same pixels as pixman images.
struct PixmanImages
{
    // Both images work directly on the vectors of the Canvases passed in and do not copy them, so
    // that object must outlive this one.
    pixman_image_t* src;
    pixman_image_t* dst;

    explicit PixmanImages(Canvases& aCanvases)
        : src(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, aCanvases.pixmanSource.data(), kWidth * 4)),
          dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, aCanvases.pixmanTarget.data(), kWidth * 4))
    {}
    // Drops the images' references. The pixel memory stays with the Canvases.
    ~PixmanImages()
    {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    // Composes the full frame once per iteration, without a mask. The destination is not restored
    // in between, so with OVER each pass blends onto the result of the last one. Items are pixels,
    // which makes the reported rate pixels per second.
    void Run(benchmark::State& aState, pixman_op_t aOp)
    {
        for (auto _ : aState) {
            pixman_image_composite32(aOp, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            benchmark::ClobberMemory();
        }
        aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
    }
};

// The target is not reset between iterations, just as in PixmanOver, so both keep composing the
// same source onto their own earlier result.
void AlphaBlend(benchmark::State& aState)
{
    Canvases c;
    for (auto _ : aState) {
        c.target.QDXAlphaBlend(0, 0, kWidth, kHeight, &c.source, 0, 0, kWidth, kHeight, kQDXBlendOpaque);
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}
BENCHMARK(AlphaBlend)->Unit(benchmark::kMillisecond);

// The canvas's loop does the same work whatever its pixels hold, so the canvas is premultiplied again and again
// in place, as pixman composes onto the same target; PremultiplyFromCopy restores the pixels first each time.
void Premultiply(benchmark::State& aState)
{
    Canvases c;
    // Replaces the grey target, whose alpha is 255 throughout, with the source's pixels of varied
    // alpha.
    std::memcpy(c.target.GetBits(), c.pixmanSource.data(), c.pixmanSource.size() * 4);
    for (auto _ : aState) {
        c.target.QDXRGBForAlphaBlend();
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}
BENCHMARK(Premultiply)->Unit(benchmark::kMillisecond);

// The memcpy is inside the timed loop, so this figure includes one full-frame copy as well as the
// premultiplication.
void PremultiplyFromCopy(benchmark::State& aState)
{
    Canvases c;
    for (auto _ : aState) {
        std::memcpy(c.target.GetBits(), c.pixmanSource.data(), c.pixmanSource.size() * 4);
        c.target.QDXRGBForAlphaBlend();
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}
BENCHMARK(PremultiplyFromCopy)->Unit(benchmark::kMillisecond);

void PixmanOver(benchmark::State& aState)
{
    Canvases c;
    // The temporary lives until the end of this statement, which covers the whole timed loop, and
    // c is declared before it and so outlives it.
    PixmanImages(c).Run(aState, PIXMAN_OP_OVER);
}
BENCHMARK(PixmanOver)->Unit(benchmark::kMillisecond);

void GaussMix(benchmark::State& aState)
{
    Canvases c;
    CQDXDibSection mask(c.screen);
    // The mask is created and filled once, before timing, and then reused by every pass over the
    // source.
    mask.QDXCreateDibSection(kWidth, kHeight);
    mask.QDXFill(0, 0, 1, 0);
    for (auto _ : aState) {
        c.source.QDXGaussMix(mask, 255);
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}
BENCHMARK(GaussMix)->Unit(benchmark::kMillisecond);

void PixmanConvolution3x3(benchmark::State& aState)
{
    Canvases c;
    PixmanImages images(c);
    // A 3x3 binomial kernel. The weights add up to 16, so dividing by 16 keeps the overall
    // brightness: the centre counts 0.25, the edge neighbours 0.125 and the corners 0.0625.
    const double weights[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    // Pixman expects the kernel's width and height ahead of its values, all in 16.16 fixed point.
    // That makes 2 + 9 = 11 parameters, the count passed to the filter call; the centre weight
    // 0.25 is stored as 16384.
    pixman_fixed_t params[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
    for (int i = 0; i < 9; ++i)
        params[2 + i] = pixman_double_to_fixed(weights[i] / 16);
    pixman_image_set_filter(images.src, PIXMAN_FILTER_CONVOLUTION, params, 11);
    // SRC writes the filtered pixels straight over the destination, so blending adds nothing to
    // the cost of the blur.
    images.Run(aState, PIXMAN_OP_SRC);
}
BENCHMARK(PixmanConvolution3x3)->Unit(benchmark::kMillisecond);

// Rows of short runs two to six pixels long with gaps between, as glyphs leave them.
std::vector<pixman_box32_t> TextRuns(CQDXDibSection& aCanvas)
{
    std::vector<pixman_box32_t> runs;
    // The same seed on each call means that AlphaToRegion, RegionToHrgn and PixmanRegionFromRuns
    // all work on the same runs.
    std::mt19937 random(11);
    aCanvas.QDXFill(0, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y) {
        // Bands of 12 rows alternate like lines of text: rows 0 to 11 are drawn, 12 to 23 stay
        // empty, and so on.
        if ((y / 12) % 2 == 1)
            continue;
        // A run starts at 1271 at the latest and is at most 6 pixels long, so it ends by 1277 and
        // never spills into the next row.
        for (int x = int(random() % 4); x < kWidth - 8;) {
            const int length = 2 + int(random() % 5);
            for (int i = 0; i < length; ++i)
                aCanvas.GetBits()[y * kWidth + x + i] = 0xFF000000u;
            // The right and bottom edges are exclusive, as pixman's boxes expect, so a run of 3
            // pixels at x = 10 becomes 10 to 13.
            runs.push_back(pixman_box32_t{x, y, x + length, y + 1});
            // The gap is one to four pixels, so two runs in a row never touch and cannot merge.
            // After the run 10 to 13 the next one starts between 14 and 17.
            x += length + 1 + int(random() % 4);
        }
    }
    return runs;
}

void AlphaToRegion(benchmark::State& aState)
{
    Canvases c;
    // The call is needed for what it paints into the source canvas; of the returned boxes just the
    // count is kept, for the counter.
    const size_t runs = TextRuns(c.source).size();
    for (auto _ : aState) {
        // A new region for every pass, so its construction and destruction are part of the
        // measured time.
        QDXRegion region;
        c.source.QDXAlphaToRegion(region);
        benchmark::DoNotOptimize(region.GetBoxCount());
    }
    aState.counters["runs"] = double(runs);
}
BENCHMARK(AlphaToRegion)->Unit(benchmark::kMillisecond);

void RegionToHrgn(benchmark::State& aState)
{
    Canvases c;
    TextRuns(c.source);
    QDXRegion region;
    // The region is built once, ahead of the loop, so the timing covers the conversion and the
    // release of the handle, not the scan of the canvas.
    c.source.QDXAlphaToRegion(region);
    for (auto _ : aState) {
        HRGN hrgn = nullptr;
        c.source.QDXRegionToHrgn(region, &hrgn);
        // Each pass creates a new GDI region. Without this call the handles would pile up over the
        // iterations.
        DeleteObject(hrgn);
    }
    aState.counters["boxes"] = double(region.GetBoxCount());
}
BENCHMARK(RegionToHrgn)->Unit(benchmark::kMillisecond);

void PixmanRegionFromRuns(benchmark::State& aState)
{
    Canvases c;
    const std::vector<pixman_box32_t> runs = TextRuns(c.source);
    for (auto _ : aState) {
        pixman_region32_t region;
        pixman_region32_init_rects(&region, runs.data(), int(runs.size()));
        benchmark::DoNotOptimize(pixman_region32_n_rects(&region));
        // Frees the boxes that init_rects allocated. This is timed, as the destruction of
        // QDXRegion is in AlphaToRegion.
        pixman_region32_fini(&region);
    }
    aState.counters["runs"] = double(runs.size());
}
BENCHMARK(PixmanRegionFromRuns)->Unit(benchmark::kMillisecond);

// The page: 50 shapes in a 10 x 5 grid, by turns a filled polygon, a stroked and filled Bezier figure, a wide
// stroked zigzag, and a text run.
struct PageShape
{
    // 0 is the polygon, 1 the Bezier figure, 2 the open zigzag and 3 the text run. A text run uses
    // just its first point, as an anchor.
    int kind;
    std::vector<QDXPoint> points;
    // One GDI path type for each point, in the same order as points.
    std::vector<BYTE> types;
};

std::vector<PageShape> PageShapes()
{
    std::vector<PageShape> shapes;
    for (int i = 0; i < 50; ++i) {
        // Cells are 128 x 144 pixels with the shape set in by 10. Shape 37 is in column 7, row 3,
        // so it starts at x = 906, y = 442, and 37 % 4 makes it a Bezier figure.
        const int x = (i % 10) * 128 + 10, y = (i / 10) * 144 + 10;
        PageShape s{i % 4, {}, {}};
        // These five points trace a star whose edges cross. Under the winding rule, which both
        // renderers use, its middle is filled too; an even-odd rule would leave it open.
        if (s.kind == 0)
            s.points = {{x, y + 100}, {x + 54, y}, {x + 108, y + 100}, {x, y + 36}, {x + 108, y + 36}};
        else if (s.kind == 1)
            s.points = {{x, y + 60},        {x, y},       {x + 108, y}, {x + 108, y + 60},
                        {x + 108, y + 120}, {x, y + 120}, {x, y + 60}};
        else
            s.points = {{x, y}, {x + 36, y + 120}, {x + 72, y}, {x + 108, y + 120}};
        // Bezier points come in threes after the starting point, so that figure needs 1 + 2 * 3 =
        // 7 points. The first entry is overwritten next, because a figure has to begin with
        // PT_MOVETO.
        s.types.assign(s.points.size(), s.kind == 1 ? PT_BEZIERTO : PT_LINETO);
        s.types[0] = PT_MOVETO;
        // The close flag is added to the last point's type and does not replace it. The zigzag
        // stays open, so its two ends get round caps.
        s.types.back() |= s.kind != 2 ? PT_CLOSEFIGURE : 0;
        shapes.push_back(s);
    }
    return shapes;
}

void RecordPage(benchmark::State& aState)
{
    Canvases c;
    const std::vector<PageShape> shapes = PageShapes();
    HDC target = c.target.GetDC();
    LOGBRUSH brush{BS_SOLID, RGB(40, 120, 220), 0};
    // Zeroed, so the pen colour stays 0, black, which CairoPage sets explicitly for its strokes.
    EXTLOGPEN wide{};
    wide.elpPenStyle = PS_GEOMETRIC | PS_JOIN_ROUND | PS_ENDCAP_ROUND;
    wide.elpBrushStyle = BS_SOLID;
    LOGFONTW font{};
    // A negative height asks for the size of the em square, not of the whole character cell, and
    // so corresponds to cairo's font size of 24.
    font.lfHeight = -24;
    const char16_t face[] = u"Arial";
    // sizeof counts the terminating zero, so the face name arrives terminated.
    std::memcpy(font.lfFaceName, face, sizeof(face));
    HFONT hfont = CreateFontIndirectW(&font);
    SelectObject(target, hfont);
    for (auto _ : aState) {
        for (const PageShape& s : shapes) {
            if (s.kind == 3) {
                // GDI places text by its top edge by default, while cairo places it by the
                // baseline, hence the offset of 40 here and 60 in CairoPage.
                TextOutW(target, s.points[0].x, s.points[0].y + 40, u"Page text", 9);
                continue;
            }
            // The one pen description is shared by all shapes, so its width has to be set before
            // each record is drawn.
            wide.elpWidth = s.kind == 2 ? 9 : 2;
            QDXDrawShapeRecord(&target, 12, WORD(s.points.size()), s.types.data(), s.points.data(), s.kind == 2 ? 0 : 2,
                               WINDING, TRANSPARENT, 0, 0, R2_COPYPEN, 2, &wide, &brush);
        }
        benchmark::ClobberMemory();
    }
    DeleteObject(hfont);
}
BENCHMARK(RecordPage)->Unit(benchmark::kMillisecond);

void CairoPage(benchmark::State& aState)
{
    Canvases c;
    const std::vector<PageShape> shapes = PageShapes();
    // The surface draws straight into pixmanTarget, so it must be destroyed before c goes out of
    // scope.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(c.pixmanTarget.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    for (auto _ : aState) {
        for (const PageShape& s : shapes) {
            if (s.kind == 3) {
                cairo_move_to(cr, s.points[0].x, s.points[0].y + 60);
                cairo_show_text(cr, "Page text");
                continue;
            }
            cairo_new_path(cr);
            for (size_t i = 0; i < s.points.size(); ++i) {
                const QDXPoint& p = s.points[i];
                // A curve takes three points at once, and the extra i += 2 together with the
                // loop's ++i steps past them. For the seven-point figure i goes 0, 1, 4 and then
                // ends the loop.
                if (i == 0)
                    cairo_move_to(cr, p.x, p.y);
                else if (s.kind == 1 && i + 2 < s.points.size())
                    cairo_curve_to(cr, p.x, p.y, s.points[i + 1].x, s.points[i + 1].y, s.points[i + 2].x,
                                   s.points[i + 2].y),
                        i += 2;
                else
                    cairo_line_to(cr, p.x, p.y);
            }
            if (s.kind != 2) {
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, 0.16, 0.47, 0.86);
                // Keeps the path, so that the stroke below follows the same outline. A plain
                // cairo_fill would clear it and leave nothing to stroke.
                cairo_fill_preserve(cr);
            }
            // The fill has left the source blue, so black has to be set again for every shape.
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, s.kind == 2 ? 9 : 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        }
        // Makes cairo finish any pending drawing inside the timed pass.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoPage)->Unit(benchmark::kMillisecond);

// A line of text turned into its glyphs' outlines, as a text run with effects captures it: the drawing layer's
// path bracket around TextOutW and GetPath, beside cairo_text_path and cairo_copy_path on the same face and size.
const char16_t kPathText[] = u"Quarterly results: revenue up 12%, costs flat";
// The array has 46 elements including the terminating zero. TextOutW needs the number of
// characters, 45.
constexpr int kPathTextLength = int(sizeof(kPathText) / sizeof(char16_t)) - 1;

void TextToPaths(benchmark::State& aState)
{
    Canvases c;
    HDC dc = c.target.GetDC();
    LOGFONTW font{};
    font.lfHeight = -32;
    const char16_t face[] = u"Liberation Sans";
    std::memcpy(font.lfFaceName, face, sizeof(face));
    HFONT hfont = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, hfont);
    std::vector<POINT> points;
    std::vector<BYTE> types;
    size_t total = 0;
    for (auto _ : aState) {
        // Between BeginPath and EndPath the text is recorded as outlines in the DC and not
        // painted. GetPath can read the path only once EndPath has closed it.
        BeginPath(dc);
        TextOutW(dc, 10, 40, kPathText, kPathTextLength);
        EndPath(dc);
        // With a size of 0 GetPath returns the number of points without storing them, so the
        // buffers can be sized before the second call.
        const int count = GetPath(dc, nullptr, nullptr, 0);
        // GetPath returns -1 on failure, which would turn into a huge size_t without the max. Both
        // vectors live outside the loop, so later passes reuse their memory.
        points.resize(size_t(std::max(count, 0)));
        types.resize(points.size());
        GetPath(dc, points.data(), types.data(), count);
        // Discards the path, which reading it leaves in the DC.
        AbortPath(dc);
        total = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    aState.counters["points"] = double(total);
    // The old font goes back in first, because a GDI object should not be deleted while it is
    // selected into a DC.
    SelectObject(dc, old);
    DeleteObject(hfont);
}
BENCHMARK(TextToPaths)->Unit(benchmark::kMicrosecond);

void CairoTextPath(benchmark::State& aState)
{
    Canvases c;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(c.pixmanTarget.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 32);
    const char text[] = "Quarterly results: revenue up 12%, costs flat";
    size_t total = 0;
    for (auto _ : aState) {
        // cairo_text_path adds to the current path, so without this the outlines of earlier passes
        // would build up.
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 40);
        cairo_text_path(cr, text);
        cairo_path_t* path = cairo_copy_path(cr);
        // This counts cairo's path elements, headers as well as points: a line takes two and a
        // curve four. It is therefore not the same measure as the points counter of TextToPaths.
        total = size_t(path->num_data);
        cairo_path_destroy(path);
    }
    aState.counters["data"] = double(total);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoTextPath)->Unit(benchmark::kMicrosecond);

// A gradient over the whole canvas: stepped lines (linear at 30 degrees) and circles (radial from the centre)
// beside pixman's gradient images composed onto the same pixels.
const std::vector<QDXGradientStop> kBenchStops = {
    {0, 220, 30, 30, 255}, {50, 250, 220, 40, 255}, {100, 30, 60, 200, 255}};

void QdxGradient(benchmark::State& aState, short aType, short aVariant)
{
    Canvases c;
    const POINT box[4] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
    // The close flag on the fourth point joins it to the first, so four points are enough for the
    // full rectangle.
    const BYTE types[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    QDXGradientDesc g;
    g.type = aType, g.variant = aVariant, g.angle = 30, g.stops = kBenchStops;
    for (auto _ : aState) {
        c.target.QDXGradientFillPath(box, types, 4, &g, false);
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}

void GradientLinear(benchmark::State& aState)
{
    QdxGradient(aState, 0, 0);
}
BENCHMARK(GradientLinear)->Unit(benchmark::kMillisecond);

void GradientRadial(benchmark::State& aState)
{
    QdxGradient(aState, 1, 3);
}
BENCHMARK(GradientRadial)->Unit(benchmark::kMillisecond);

void PixmanGradient(benchmark::State& aState, bool aRadial)
{
    Canvases c;
    pixman_gradient_stop_t stops[3];
    for (int i = 0; i < 3; ++i) {
        const QDXGradientStop& s = kBenchStops[size_t(i)];
        // Stop positions go from percent to fractions, 50 becoming 0.5, and 8-bit colours to 16
        // bits. Multiplying by 257 maps the range exactly: 0 stays 0 and 255 becomes 65535.
        stops[i] =
            pixman_gradient_stop_t{pixman_double_to_fixed(s.position / 100.0),
                                   {uint16_t(s.red * 257), uint16_t(s.green * 257), uint16_t(s.blue * 257), 0xFFFF}};
    }
    pixman_image_t* gradient = nullptr;
    if (aRadial) {
        const pixman_point_fixed_t centre{pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kHeight / 2)};
        // Both circles share the centre and the inner radius is 0. The corners are about 734.3
        // pixels away, the root of 640² + 360², so an outer radius of 735 just covers the canvas.
        gradient = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(735), stops, 3);
    } else {
        const pixman_point_fixed_t from{0, 0};
        const pixman_point_fixed_t to{pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kHeight)};
        gradient = pixman_image_create_linear_gradient(&from, &to, stops, 3);
    }
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, c.pixmanTarget.data(), kWidth * 4);
    for (auto _ : aState) {
        pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(gradient);
    aState.SetItemsProcessed(aState.iterations() * kWidth * kHeight);
}

void PixmanLinearGradient(benchmark::State& aState)
{
    PixmanGradient(aState, false);
}
BENCHMARK(PixmanLinearGradient)->Unit(benchmark::kMillisecond);

void PixmanRadialGradient(benchmark::State& aState)
{
    PixmanGradient(aState, true);
}
BENCHMARK(PixmanRadialGradient)->Unit(benchmark::kMillisecond);

// The vertices an outline gradient drops (those turning the other way) on a 2,000-point jagged outline, beside
// Andrew's monotone-chain convex hull of the same points, the bound of what that reduction needs.
std::vector<QDXPoint> JaggedOutline()
{
    std::vector<QDXPoint> ring;
    std::mt19937 random(5);
    for (int k = 0; k < 2000; ++k) {
        // The angle rises evenly while the radius jumps between 300 and 499, which makes the
        // outline turn back and forth. At k = 0 with a radius of 420 the point is 1060, 360.
        const double a = k * 6.2831853 / 2000, r = 300 + double(random() % 200);
        ring.push_back(QDXPoint{int(640 + r * std::cos(a)), int(360 + r * std::sin(a))});
    }
    return ring;
}

void VertexValues(benchmark::State& aState)
{
    const std::vector<QDXPoint> ring = JaggedOutline();
    // One value per vertex, allocated outside the timing. The ring is passed unchanged to each
    // call, so every pass does the same work.
    std::vector<int> values(ring.size());
    for (auto _ : aState) {
        QDXComputeVertexValues(ring.data(), values.data(), int(ring.size()));
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(VertexValues)->Unit(benchmark::kMillisecond);

void MonotoneChainHull(benchmark::State& aState)
{
    const std::vector<QDXPoint> ring = JaggedOutline();
    for (auto _ : aState) {
        // Sorting reorders the points, so each pass needs a fresh copy; otherwise later passes
        // would sort data already in order. Both the copy and the sort are timed.
        std::vector<QDXPoint> p = ring;
        std::sort(p.begin(), p.end(),
                  [](const QDXPoint& a, const QDXPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        // Each of the two chains adds a point at most once, so twice the number of points is
        // always enough room.
        std::vector<QDXPoint> hull(2 * p.size());
        size_t k = 0;
        // Positive when the path from o over a to b turns one way, negative for the other and 0 on
        // a straight line. Working in double keeps the products from overflowing int.
        auto cross = [](const QDXPoint& o, const QDXPoint& a, const QDXPoint& b) {
            return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
        };
        for (size_t i = 0; i < p.size(); ++i) {
            // Removes points that turn the wrong way and also those on a straight line: for (0,0),
            // (1,1), (2,2) the result is 0, so the middle one goes.
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
                --k;
            hull[k++] = p[i];
        }
        // Walks back from the second-last point to build the other chain. The limit t stops the
        // removal from reaching into the finished first chain. The starting point is added again
        // at the end, so k is one more than the number of corners.
        for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
                --k;
            hull[k++] = p[i - 1];
        }
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(MonotoneChainHull)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
