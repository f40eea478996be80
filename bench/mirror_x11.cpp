// The capture over X at 1920 x 1080 x 24: one round for a 400 x 300 window moving 8 pixels over a still desktop
// (its old and new places grabbed by the screen source's shared-memory copies and compared block by block), beside
// a plain full-screen image request of the root, in one run against one Xvfb.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "KwTestXvfb.h"
#include "KwUserScreenSource.h"
#include "MirrorDriverBuffer.h"
#include "MirrorDriverManager.h"
#include "Region.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct CKwBenchX
{
    CKwTestXvfb m_Xvfb;
    xcb_connection_t* m_Connection = nullptr;
    xcb_window_t m_Root = 0;
    xcb_window_t m_Window = 0;
    std::unique_ptr<CMirrorDriverManager> m_Manager;
    bool m_Ok = false;

    CKwBenchX()
    {
        if (!m_Xvfb.Start(kWidth, kHeight))
            return;
        m_Xvfb.Use(true);
        m_Connection = xcb_connect(m_Xvfb.Display().c_str(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        m_Root = screen->root;
        m_Window = xcb_generate_id(m_Connection);
        const uint32_t values[] = {screen->white_pixel, 1};
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, m_Root, 100, 100, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_Connection, m_Window);
        free(xcb_get_input_focus_reply(m_Connection, xcb_get_input_focus(m_Connection), nullptr));
        m_Manager = std::make_unique<CMirrorDriverManager>();
        m_Ok = m_Manager->StartMirror() == 1;
    }
};

CKwBenchX& Bench()
{
    static CKwBenchX* bench = new CKwBenchX;
    return *bench;
}

void BM_X11CaptureMovingWindow(benchmark::State& aState)
{
    CKwBenchX& x = Bench();
    if (!x.m_Ok) {
        aState.SkipWithError("no Xvfb or no screen source");
        return;
    }
    CMirrorDriverBuffer& buffer = *x.m_Manager->GetBuffer();
    int left = 100;
    for (auto _ : aState) {
        const int from = left;
        left = left >= 1400 ? 100 : left + 8;
        const uint32_t place[] = {static_cast<uint32_t>(left), 100};
        xcb_configure_window(x.m_Connection, x.m_Window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        free(xcb_get_input_focus_reply(x.m_Connection, xcb_get_input_focus(x.m_Connection), nullptr));
        // What DAMAGE reports for the move: the old place and the new.
        CRegion pending(RECT{from, 100, from + 400, 400});
        pending.AddRect(RECT{left, 100, left + 400, 400});
        buffer.SetAccuracy(4);
        buffer.GrabRegion(pending);
        CRegion changed, cached;
        buffer.CheckRegion(changed, cached, pending);
        benchmark::DoNotOptimize(changed.GetRectCount());
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_X11CaptureMovingWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_X11FullScreenGetImage(benchmark::State& aState)
{
    CKwBenchX& x = Bench();
    if (!x.m_Ok) {
        aState.SkipWithError("no Xvfb or no screen source");
        return;
    }
    for (auto _ : aState) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            x.m_Connection,
            xcb_get_image(x.m_Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x.m_Root, 0, 0, kWidth, kHeight, ~0u), nullptr);
        benchmark::DoNotOptimize(reply);
        free(reply);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_X11FullScreenGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
