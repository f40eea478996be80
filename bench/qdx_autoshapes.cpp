// A page of 50 auto shapes of mixed rows (solid fills, outlines of two pixels) rendered from their geometry rows,
// beside cairo filling and stroking the same outlines, in one run, at 1280x720 and 1920x1080:
//   AutoShapePage (formulas, path commands, the fill and the outline of every shape) / CairoAutoShapePage;
//   AutoShapeGeometry (the formulas and path commands alone).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXFormats.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "shapes/GeometryRenderer.h"
#include "shapes/GeometryTable.h"
#include "shapes/PathBuilder.h"
#include "util/QDXUtil.h"

namespace {

// Builds a page of shapes in a grid ten across and five down, then either renders it through
// RenderAutoShape or hands the same outlines to cairo. Scene holds the document, the canvas and
// the list of shapes. Outlines works out the geometry again from the shape types and the cell
// size, so its positions and insets must match those in Scene's constructor. The cairo benchmark
// draws into the scene's own canvas bits. The type list has 20 entries, so shape 20 starts it
// over.
const int kTypes[] = {1, 5, 9, 13, 33, 92, 18, 14, 213, 60, 4, 12, 23, 63, 69, 89, 94, 97, 142, 165};

struct Scene
{
    CQDXDocument document;
    CQDXPage* page = nullptr;
    CQDXShapeGroup* group = nullptr;
    std::vector<CQDXShape*> shapes;
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas;
    int width, height;

    Scene(int aWidth, int aHeight) : width(aWidth), height(aHeight)
    {
        page = document.NewPage(1);
        document.SetCurrentPage(page);
        canvas = std::make_unique<CQDXDibSection>(screen);
        canvas->QDXCreateDibSection(aWidth, aHeight);
        canvas->QDXFill(255, 255, 255, 255);
        auto* line = new CQDXStrokeLineFormat();
        QDXLineFormatBlock lb{};
        lb.kind = 1, lb.width = 2, lb.value2 = 1;
        line->SetData(lb);
        // The shapes refer to a format by the id AddObject returns, so a format is added before
        // the shape that uses it. This one line format serves all 50.
        const DWORD lineId = document.AddObject(line, 2, 0, nullptr);
        // Both page sizes divide evenly: 1280x720 gives cells of 128 by 144. With 6 pixels left
        // free on each side a shape is 116 by 132, and shape 23, in column 3 of row 2, sits at
        // 390, 294.
        const int cellW = aWidth / 10, cellH = aHeight / 5;
        // One group: its origin is the page's, so every shape lands in its own cell of the canvas.
        group = new CQDXShapeGroup();
        group->SetOwnerPage(page);
        for (int i = 0; i < 50; ++i) {
            const int type = kTypes[i % (sizeof(kTypes) / sizeof(kTypes[0]))];
            auto* fill = new CQDXFillFormat();
            QDXFillFormatBlock fb{};
            // The colour changes with the index and stays within a byte: at shape 49 the two
            // varying values are 236 and 73.
            fb.kind = 1, fb.color[0] = BYTE(40 + i * 4), fb.color[1] = 120, fb.color[2] = BYTE(220 - i * 3);
            fill->SetData(fb);
            const DWORD fillId = document.AddObject(fill, 2, 0, nullptr);
            int adjusts[4] = {};
            const int count = QDXAutoShapeDefaultAdjusts(type, adjusts, 4);
            const BYTE pair[2] = {BYTE(type), BYTE(count)};
            auto* shape = new CQDXShapeAutoShape();
            // For a type with a count of 0 the four spare bytes keep the request above zero. The
            // length given to SetAdjustValues leaves them out.
            auto* bytes = static_cast<BYTE*>(QDXAlloc(DWORD(count * 4 + 4)));
            std::memcpy(bytes, adjusts, size_t(count) * 4);
            shape->SetAdjustValues(bytes, DWORD(count * 4));
            shape->SetAutoShapeType(pair);
            shape->SetPosition((i % 10) * cellW + 6, (i / 10) * cellH + 6);
            shape->SetSize(cellW - 12, cellH - 12);
            shape->SetFillFormatId(fillId);
            shape->SetLineFormatId(lineId);
            shape->SetShadowFormatId(kQDXNoId);
            shape->SetTextBoxId(kQDXNoId);
            shape->SetPptxPropertyEx(kQDXNoId);
            document.AddObject(shape, 2, 0, nullptr);
            // The item repeats the shape's position for the group, so the two must be changed
            // together.
            auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
            *item = {(i % 10) * cellW + 6, (i / 10) * cellH + 6, shape};
            group->AddShape(item);
            shape->SetShapeGroup(group);
            shapes.push_back(shape);
        }
        document.AddObject(group, 2, 0, nullptr);
    }
    ~Scene()
    {
        // The canvas was made from this DC, so it goes first.
        canvas.reset();
        DeleteDC(screen);
    }
    // Each shape straight onto the page canvas, as its group's cache would take it.
    void Render()
    {
        for (size_t i = 0; i < shapes.size(); ++i) {
            auto* shape = static_cast<CQDXShapeAutoShape*>(shapes[i]);
            const QDXRecordBuffer& values = shape->GetAdjustValues();
            RenderAutoShape(&document, canvas.get(), shape, group, shape->GetAutoShapeType(), shape->GetAdjustCount(),
                            reinterpret_cast<const int*>(values.m_pData));
        }
    }
};

// The outlines the renderer builds, placed on the page, for cairo to paint.
struct PlacedPath
{
    std::vector<POINT> points;
    std::vector<BYTE> types;
    bool fill;
};

// Turns each shape's type into outlines without painting: look up its tables, scale the default
// adjustments to the shape's size, evaluate the formulas, then build the paths, which take the
// formula results as input. One shape can give several paths.
std::vector<PlacedPath> Outlines(Scene& aScene)
{
    std::vector<PlacedPath> out;
    HDC dc = CreateCompatibleDC(nullptr);
    const int cellW = aScene.width / 10, cellH = aScene.height / 5;
    for (int i = 0; i < 50; ++i) {
        const int type = kTypes[i % (sizeof(kTypes) / sizeof(kTypes[0]))];
        int stored[4] = {};
        const int count = QDXAutoShapeDefaultAdjusts(type, stored, 4);
        int n = 0, fc = 0, pc = 0;
        const int* refs = nullptr;
        const char* const* f = nullptr;
        const char* const* p = nullptr;
        GetPPTAutoShapeRenderInfo(type, &n, &refs, &fc, &f, &pc, &p);
        double adjusts[4] = {};
        QDXScaleAutoShapeAdjusts(refs, stored, count, cellW - 12, cellH - 12, adjusts);
        std::vector<double> results(size_t(fc) + 1, 0.0);
        CPPTAutoShapeRender render;
        render.EvaluateFormulas(f, fc, cellW - 12, cellH - 12, adjusts, count, results.data());
        render.CreatePathInfo(dc, p, pc, cellW - 12, cellH - 12, adjusts, count, results.data(), fc);
        for (int k = 0; k < render.GetPathInfoCount(); ++k) {
            const QDXPathInfo* info = render.GetPathInfo(k);
            // The types and points are copied because the path info comes from render, which is
            // gone after this pass of the outer loop.
            PlacedPath placed{
                {}, std::vector<BYTE>(info->types, info->types + info->count), info->paint != kQDXPaintStrokeOnly};
            for (int j = 0; j < info->count; ++j)
                placed.points.push_back(
                    POINT{info->points[j].x + (i % 10) * cellW + 6, info->points[j].y + (i / 10) * cellH + 6});
            out.push_back(std::move(placed));
        }
    }
    DeleteDC(dc);
    return out;
}

void AutoShapePage(benchmark::State& aState)
{
    Scene scene(int(aState.range(0)), int(aState.range(1)));
    for (auto _ : aState) {
        scene.Render();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(AutoShapePage)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void CairoAutoShapePage(benchmark::State& aState)
{
    Scene scene(int(aState.range(0)), int(aState.range(1)));
    // The outlines are ready before timing starts, so cairo is charged for painting alone, while
    // AutoShapePage pays for the geometry on each pass.
    const std::vector<PlacedPath> outlines = Outlines(scene);
    // The surface borrows the canvas memory, four bytes a pixel with no row padding, so scene must
    // outlive it.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scene.canvas->GetBits()),
                                            CAIRO_FORMAT_ARGB32, scene.width, scene.height, scene.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 2);
    for (auto _ : aState) {
        for (const PlacedPath& path : outlines) {
            cairo_new_path(cr);
            for (size_t i = 0; i < path.points.size(); ++i) {
                const POINT& p = path.points[i];
                // PT_CLOSEFIGURE is a flag set on top of the point type, so it is masked off for
                // the comparison and tested by itself below.
                const BYTE type = path.types[i] & ~PT_CLOSEFIGURE;
                if (type == PT_MOVETO)
                    cairo_move_to(cr, p.x, p.y);
                else if (type == PT_BEZIERTO && i + 2 < path.points.size()) {
                    cairo_curve_to(cr, p.x, p.y, path.points[i + 1].x, path.points[i + 1].y, path.points[i + 2].x,
                                   path.points[i + 2].y);
                    // A Bezier segment takes three points, two controls and the end. Skipping two
                    // here leaves i on the end point, so the close flag is read from the segment's
                    // last point.
                    i += 2;
                } else
                    cairo_line_to(cr, p.x, p.y);
                if ((path.types[i] & PT_CLOSEFIGURE) != 0)
                    cairo_close_path(cr);
            }
            if (path.fill) {
                cairo_set_source_rgb(cr, 0.16, 0.47, 0.86);
                // Preserving the path lets the stroke below use it again; cairo_stroke then clears
                // it.
                cairo_fill_preserve(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoAutoShapePage)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Times Outlines as a whole, so its DC and its copies of the points count too.
void AutoShapeGeometry(benchmark::State& aState)
{
    Scene scene(int(aState.range(0)), int(aState.range(1)));
    for (auto _ : aState)
        benchmark::DoNotOptimize(Outlines(scene).size());
}
BENCHMARK(AutoShapeGeometry)->Args({1280, 720})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
