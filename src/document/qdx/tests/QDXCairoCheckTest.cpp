// The canvas's fills and strokes beside cairo's (antialiasing off) on the same polygons and paths: both take a
// pixel when its centre is inside, so the pixel sets agree but for pixels whose centre lies on an edge (each
// library's own tie rule) and, for curves and wide strokes, the flattening and join geometry of each.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"

namespace {

constexpr int kSize = 200;

struct Figure
{
    std::vector<QDXPoint> points;
    std::vector<BYTE> types;
};

// Pixels covered by the canvas: painted pixels keep alpha 0 on a canvas filled with 0xFFFFFFFF.
std::vector<bool> CanvasCover(const Figure& aFigure, bool aWinding, int aStrokeWidth)
{
    HDC screen = CreateCompatibleDC(nullptr);
    std::vector<bool> cover(size_t(kSize) * kSize);
    {
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(kSize, kSize);
        canvas.QDXFill(255, 255, 255, 255);
        HDC target = canvas.GetDC();
        LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
        EXTLOGPEN pen{};
        pen.elpPenStyle = PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER;
        pen.elpWidth = DWORD(aStrokeWidth);
        pen.elpBrushStyle = BS_SOLID;
        const int paint = aStrokeWidth > 0 ? 0 : 3;
        QDXDrawShapeRecord(&target, 12, WORD(aFigure.points.size()), aFigure.types.data(), aFigure.points.data(), paint,
                           aWinding ? WINDING : ALTERNATE, TRANSPARENT, 0, 0, R2_COPYPEN, aStrokeWidth > 0 ? 2 : 0,
                           aStrokeWidth > 0 ? &pen : nullptr, aStrokeWidth > 0 ? nullptr : &brush);
        for (size_t i = 0; i < cover.size(); ++i)
            cover[i] = (canvas.GetBits()[i] >> 24) == 0;
    }
    DeleteDC(screen);
    return cover;
}

std::vector<bool> CairoCover(const Figure& aFigure, bool aWinding, int aStrokeWidth)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, aWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A pen's integer coordinates name pixel centres, a fill's name pixel corners (as the system's GDI does):
    // the stroke is drawn half a pixel on.
    if (aStrokeWidth > 0)
        cairo_translate(cr, 0.5, 0.5);
    for (size_t i = 0; i < aFigure.points.size(); ++i) {
        const BYTE type = aFigure.types[i] & ~PT_CLOSEFIGURE;
        const QDXPoint& p = aFigure.points[i];
        if (type == PT_MOVETO) {
            cairo_move_to(cr, p.x, p.y);
        } else if (type == PT_LINETO) {
            cairo_line_to(cr, p.x, p.y);
        } else if (type == PT_BEZIERTO && i + 2 < aFigure.points.size()) {
            const QDXPoint& q = aFigure.points[i + 1];
            const QDXPoint& r = aFigure.points[i + 2];
            cairo_curve_to(cr, p.x, p.y, q.x, q.y, r.x, r.y);
            i += 2;
        }
        if ((aFigure.types[i] & PT_CLOSEFIGURE) != 0)
            cairo_close_path(cr);
    }
    if (aStrokeWidth > 0) {
        cairo_set_line_width(cr, aStrokeWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    std::vector<bool> cover(size_t(kSize) * kSize);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            cover[size_t(y) * kSize + size_t(x)] = data[y * stride + x * 4 + 3] != 0;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return cover;
}

struct Agreement
{
    int covered = 0;
    int mismatched = 0;
};

Agreement Compare(const Figure& aFigure, bool aWinding, int aStrokeWidth)
{
    const std::vector<bool> ours = CanvasCover(aFigure, aWinding, aStrokeWidth);
    const std::vector<bool> theirs = CairoCover(aFigure, aWinding, aStrokeWidth);
    Agreement a;
    for (size_t i = 0; i < ours.size(); ++i) {
        a.covered += theirs[i] ? 1 : 0;
        a.mismatched += ours[i] != theirs[i] ? 1 : 0;
    }
    return a;
}

Figure Star(std::mt19937& aRandom, int aCorners)
{
    Figure f;
    // An odd number of corners joined every (n - 1) / 2: a star whose middle the two fill rules treat apart.
    for (int i = 0; i < aCorners; ++i) {
        const double angle = i * 2 * 3.14159265 * ((aCorners - 1) / 2) / aCorners;
        const double radius = 40 + double(aRandom() % 55);
        f.points.push_back(QDXPoint{int(100 + radius * std::cos(angle)), int(100 + radius * std::sin(angle))});
        f.types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
    }
    f.types.back() |= PT_CLOSEFIGURE;
    return f;
}

} // namespace

// Budget: pixels whose centre falls on an edge, at most 1 % of the covered pixels (0.8 % seen at most).
TEST(QDXCairoCheckTest, PolygonFillsCoverTheSamePixels)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 12; ++round) {
        const Figure star = Star(random, 5 + 2 * (round % 4));
        for (bool winding : {false, true}) {
            const Agreement a = Compare(star, winding, 0);
            ASSERT_GT(a.covered, 500);
            EXPECT_LE(a.mismatched, a.covered / 100) << "round " << round << (winding ? " winding" : " alternate")
                                                     << ": " << a.mismatched << " of " << a.covered;
        }
    }
}

// Curves flatten differently (the drawing layer's fixed tolerance against cairo's): 1 % of the covered pixels
// (0.3 % seen).
TEST(QDXCairoCheckTest, CurvedPathFillsCoverTheSamePixels)
{
    const Figure curves{{{20, 100}, {20, 10}, {180, 10}, {180, 100}, {180, 190}, {100, 120}, {60, 180}, {40, 190}},
                        {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO,
                         PT_LINETO | PT_CLOSEFIGURE}};
    const Agreement a = Compare(curves, false, 0);
    ASSERT_GT(a.covered, 5000);
    EXPECT_LE(a.mismatched, a.covered / 100) << a.mismatched << " of " << a.covered;
}

// Wide strokes with flat caps and mitred joins: the outline of each library, 2 % of the covered pixels (0.5 %
// seen).
TEST(QDXCairoCheckTest, WideStrokesCoverTheSamePixels)
{
    const Figure zigzag{{{20, 30}, {90, 170}, {110, 40}, {180, 160}}, {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO}};
    const Figure square{{{40, 40}, {160, 40}, {160, 160}, {40, 160}},
                        {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}};
    for (int width : {3, 8, 15}) {
        for (const Figure* f : {&zigzag, &square}) {
            const Agreement a = Compare(*f, false, width);
            ASSERT_GT(a.covered, 300);
            EXPECT_LE(a.mismatched, a.covered * 2 / 100)
                << "width " << width << ": " << a.mismatched << " of " << a.covered;
        }
    }
}
