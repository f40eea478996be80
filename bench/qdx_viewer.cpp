// The page view and its annotations, each beside its outside reference in one run:
//   PageViewRepaint (a full redraw of a 1920x1080 view: the page into the canvas, the copy and the margins) /
//   PlainBitBlt (one copy of a 1920x1080 canvas to the same window);
//   AnnotationLines (1,000 line records drawn in page units through the view's mapping onto a 1920x1080 canvas) /
//   CairoLines (cairo stroking the same 1,000 lines of one pixel on an image surface of the same size).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "KwControls.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiMetafile.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXAnnotTwoPoint.h"
#include "viewer/MasterFrame.h"
#include "viewer/QDXPageView.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A view of 1920 x 1080 pixels over an A4-like page of 1,000 line marks, on a display of 4 pixels per millimetre.
struct ViewScene
{
    std::unique_ptr<CQDXApp> engine;
    CQDXDocument* document = nullptr;
    CQDXPageView view;
    CMasterFrame frame{nullptr, -1};
    HWND window = nullptr;

    ViewScene()
    {
        InitCommonControls();
        RECT monitor{0, 0, kWidth, kHeight};
        KwPlatformSetMonitors(&monitor, 1);
        KwPlatformSetScreenMillimetres(480, 270);
        engine = std::make_unique<CQDXApp>(nullptr, 0);
        document = new CQDXDocument;
        engine->GetDocList()->Add(1, document, "bench.qdx");
        document->SetEngine(engine.get());
        CQDXPage* page = document->NewPage(1);
        page->SetPageSize(16800, 9450);
        document->FinishPage(1);
        document->ChangeToPage(1);
        document->AttachView(&view);
        view.AttachDocument(document);
        view.SetEngine(engine.get());
        view.SetFrame(&frame);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QDXBenchViewPanel";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"QDXBenchViewPanel", u"ViewPanel", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                 nullptr, nullptr, nullptr, nullptr);
        view.SubclassWindow(window);
        view.Start();
        CQDXCmdBase active(CMD_DOC_ACTIVE, kQDXCmdCategory);
        active.docId = 1;
        view.HandleCmdMessage(&active);
        for (const auto& record : Lines())
            document->GetCurrentAnnotationPage()->AddObject(record, false);
    }
    ~ViewScene()
    {
        DestroyWindow(window);
        KwPlatformSetScreenMillimetres(-1, -1);
    }
    // 1,000 lines in page units across the page, 14 units to the pixel.
    static std::vector<CQDXAnnotTwoPoint*> Lines()
    {
        std::vector<CQDXAnnotTwoPoint*> out;
        for (int i = 0; i < 1000; ++i) {
            auto* line = new CQDXAnnotLine;
            tagQDXAnnotTwoPoint d{};
            d.type = 64;
            d.x1 = (i * 37) % 16800, d.y1 = (i * 53) % 9450;
            d.x2 = (i * 91 + 700) % 16800, d.y2 = (i * 29 + 1400) % 9450;
            d.width = 14;
            d.red = 255;
            line->SetData(&d);
            out.push_back(line);
        }
        return out;
    }
};

ViewScene& Scene()
{
    static ViewScene scene;
    return scene;
}

void PageViewRepaint(benchmark::State& aState)
{
    ViewScene& s = Scene();
    CQDXCmdBase redraw(CMD_VIEW_REDRAW, kQDXCmdCategory);
    for (auto _ : aState) {
        s.view.Notify(&redraw);
        UpdateWindow(s.window);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(PageViewRepaint)->Unit(benchmark::kMillisecond);

void PlainBitBlt(benchmark::State& aState)
{
    ViewScene& s = Scene();
    HDC dc = GetDC(s.window);
    for (auto _ : aState)
        BitBlt(dc, 0, 0, kWidth, kHeight, s.view.GetCanvasDC(), 0, 0, SRCCOPY);
    ReleaseDC(s.window, dc);
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(PlainBitBlt)->Unit(benchmark::kMillisecond);

void AnnotationLines(benchmark::State& aState)
{
    ViewScene& s = Scene();
    // The lines through the view's mapping (page units) onto its canvas.
    HDC canvas = s.view.GetCanvasDC();
    std::vector<CQDXAnnotTwoPoint*> lines = ViewScene::Lines();
    const double zoom = s.view.GetZoomFactor();
    for (auto _ : aState) {
        const int saved = SaveDC(canvas);
        SetMapMode(canvas, MM_ANISOTROPIC);
        SetWindowExtEx(canvas, 560000, 560000, nullptr);
        SetViewportExtEx(canvas, int(40000 * zoom), int(40000 * zoom), nullptr);
        for (CQDXAnnotTwoPoint* line : lines)
            line->Draw(&canvas);
        RestoreDC(canvas, saved);
    }
    for (CQDXAnnotTwoPoint* line : lines)
        delete line;
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(AnnotationLines)->Unit(benchmark::kMillisecond);

void CairoLines(benchmark::State& aState)
{
    ViewScene& s = Scene();
    const double scale = s.view.GetZoomFactor() * 4.0 / 56.0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 1, 0, 0);
    for (auto _ : aState) {
        for (int i = 0; i < 1000; ++i) {
            cairo_move_to(cr, ((i * 37) % 16800) * scale + 0.5, ((i * 53) % 9450) * scale + 0.5);
            cairo_line_to(cr, ((i * 91 + 700) % 16800) * scale + 0.5, ((i * 29 + 1400) % 9450) * scale + 0.5);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(CairoLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
