// The eraser's hit test over 10,000 objects beside a plain loop of point-to-segment distances, and 1,000 objects
// drawn on a 1280x720 surface beside cairo stroking the same lines.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KwBenchDib.h"
#include "objects/AtnLineObject.h"
#include "objects/AtnPolylineObject.h"

namespace {

struct CSegment
{
    POINT m_From;
    POINT m_To;
};

// Lines scattered over 1280x720, none under the probe point.
std::vector<CSegment> Segments(int aCount)
{
    std::vector<CSegment> segments;
    unsigned seed = 12345;
    auto next = [&seed](int aRange) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<LONG>((seed >> 8) % static_cast<unsigned>(aRange));
    };
    for (int i = 0; i < aCount; ++i) {
        LONG x = next(1200);
        LONG y = next(400) + 300;
        segments.push_back(CSegment{{x, y}, {x + next(80), y + next(60)}});
    }
    return segments;
}

std::vector<std::unique_ptr<CAtnLineObject>> Lines(const std::vector<CSegment>& aSegments)
{
    std::vector<std::unique_ptr<CAtnLineObject>> lines;
    for (const CSegment& segment : aSegments) {
        lines.push_back(std::make_unique<CAtnLineObject>(segment.m_From, segment.m_To));
    }
    return lines;
}

void BM_EraserHitTest(benchmark::State& aState)
{
    auto lines = Lines(Segments(10000));
    POINT probe{640, 100};
    for (auto _ : aState) {
        int hits = 0;
        for (auto& line : lines) {
            hits += line->PickedObject(probe);
        }
        benchmark::DoNotOptimize(hits);
    }
    aState.SetItemsProcessed(aState.iterations() * 10000);
}
BENCHMARK(BM_EraserHitTest);

void BM_PlainSegmentDistance(benchmark::State& aState)
{
    auto segments = Segments(10000);
    const double px = 640;
    const double py = 100;
    for (auto _ : aState) {
        int hits = 0;
        for (const CSegment& s : segments) {
            double vx = s.m_To.x - s.m_From.x;
            double vy = s.m_To.y - s.m_From.y;
            double wx = px - s.m_From.x;
            double wy = py - s.m_From.y;
            double length = vx * vx + vy * vy;
            double t = length > 0 ? (wx * vx + wy * vy) / length : 0;
            double ex = wx - t * vx;
            double ey = wy - t * vy;
            hits += std::sqrt(ex * ex + ey * ey) <= 10.0;
        }
        benchmark::DoNotOptimize(hits);
    }
    aState.SetItemsProcessed(aState.iterations() * 10000);
}
BENCHMARK(BM_PlainSegmentDistance);

void BM_DrawObjects(benchmark::State& aState)
{
    auto lines = Lines(Segments(1000));
    for (auto& line : lines) {
        line->SetPenWidth(3);
    }
    HDC dc = nullptr;
    void* bits = nullptr;
    HGDIOBJ old = nullptr;
    HBITMAP surface = KwBenchCreateDib(1280, 720, dc, bits, old);
    DRAWCONTEXT context{{0, 0, 1280, 720}, dc, 0, 0};
    for (auto _ : aState) {
        for (auto& line : lines) {
            line->OnAtnDraw(context);
        }
    }
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(BM_DrawObjects);

void BM_CairoDrawLines(benchmark::State& aState)
{
    auto segments = Segments(1000);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 1, 0, 0);
    for (auto _ : aState) {
        for (const CSegment& s : segments) {
            cairo_move_to(cr, s.m_From.x, s.m_From.y);
            cairo_line_to(cr, s.m_To.x, s.m_To.y);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(BM_CairoDrawLines);

} // namespace
BENCHMARK_MAIN();
