// The X11 presenter sending a window's damaged surface beside outside references in the same run, all on one Xvfb:
// a bare xcb_shm_put_image of the same pixels from a segment that already holds them, and cairo-xcb painting the
// same image onto a window of its own. Each iteration ends with a round trip, so it counts until the server has
// drawn (the presenter's own wait, as the layer makes it before drawing again). Sizes: a 1920x1080 surface and a
// 200x20 strip.
#include <benchmark/benchmark.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KwGdiObjects.h"
#include "KwPlatformThreads.h"
#include "KwPlatformTestPump.h"
#include "KwTestXvfb.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserWindows.h"
#include "KwX11Presenter.h"

namespace {

// One display for the whole run; the window layer shows its windows there.
struct CKwBenchDisplay
{
    CKwBenchDisplay()
    {
        m_Ok = m_Xvfb.Start(2048, 1200);
        if (m_Ok)
            m_Xvfb.Use(true);
    }
    CKwTestXvfb m_Xvfb;
    bool m_Ok = false;
};

CKwBenchDisplay& Display()
{
    static CKwBenchDisplay* display = new CKwBenchDisplay;
    return *display;
}

// The same picture for every contender.
std::vector<uint32_t> Pixels(int aWidth, int aHeight)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(aWidth) * aHeight);
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x)
            pixels[static_cast<size_t>(y) * aWidth + x] = static_cast<uint32_t>((x * 7) ^ (y * 13)) & 0xFFFFFF;
    }
    return pixels;
}

// A reference's own connection with a mapped window at (0, 0); both go with the object.
struct CKwBenchWindow
{
    CKwBenchWindow(int aWidth, int aHeight)
    {
        m_Connection = xcb_connect(nullptr, nullptr);
        m_Screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        m_Window = xcb_generate_id(m_Connection);
        uint32_t values[] = {1u};
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, m_Screen->root, 0, 0,
                          static_cast<uint16_t>(aWidth), static_cast<uint16_t>(aHeight), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_Screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_Connection, m_Window);
        std::free(xcb_get_input_focus_reply(m_Connection, xcb_get_input_focus(m_Connection), nullptr));
    }
    ~CKwBenchWindow()
    {
        xcb_destroy_window(m_Connection, m_Window);
        std::free(xcb_get_input_focus_reply(m_Connection, xcb_get_input_focus(m_Connection), nullptr));
        xcb_disconnect(m_Connection);
    }
    xcb_connection_t* m_Connection;
    const xcb_screen_t* m_Screen;
    xcb_window_t m_Window;
};

// Skips a benchmark without the display.
bool Ready(benchmark::State& aState)
{
    if (Display().m_Ok)
        return true;
    aState.SkipWithError("no Xvfb");
    return false;
}

void RoundTrip(xcb_connection_t* aConnection)
{
    std::free(xcb_get_input_focus_reply(aConnection, xcb_get_input_focus(aConnection), nullptr));
}

LRESULT CALLBACK QuietProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

void BM_PresenterSend(benchmark::State& aState)
{
    int w = static_cast<int>(aState.range(0));
    int h = static_cast<int>(aState.range(1));
    if (!Display().m_Ok || KwPlatformPresenterOn() == nullptr) {
        aState.SkipWithError("no Xvfb or no presenter");
        return;
    }
    WNDCLASSW cls{};
    cls.lpfnWndProc = &QuietProc;
    cls.lpszClassName = u"KwBenchQuiet";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, u"KwBenchQuiet", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                  nullptr, nullptr);
    KwPlatformSettle({}, 5000);
    DIBSECTION ds{};
    GetObjectA(KwPlatformWindowSurface(window), sizeof ds, &ds);
    std::vector<uint32_t> pixels = Pixels(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(ds.dsBm.bmBits) + static_cast<size_t>(y) * ds.dsBm.bmWidthBytes,
                    pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    CKwX11Presenter& presenter = CKwX11Presenter::Instance();
    DWORD thread = GetCurrentThreadId();
    for (auto _ : aState) {
        presenter.Painted(window, RECT{0, 0, w, h});
        presenter.Pass(thread);
        // What the layer waits for before it draws again: the server has done the put.
        presenter.Drawing(window);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * w * h * 4);
    DestroyWindow(window);
    KwPlatformSettle({}, 5000);
}

void BM_BareShmPut(benchmark::State& aState)
{
    int w = static_cast<int>(aState.range(0));
    int h = static_cast<int>(aState.range(1));
    if (!Ready(aState))
        return;
    CKwBenchWindow own(w, h);
    xcb_connection_t* c = own.m_Connection;
    xcb_window_t window = own.m_Window;
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    size_t bytes = static_cast<size_t>(w) * h * 4;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = shmat(id, nullptr, 0);
    xcb_shm_seg_t segment = xcb_generate_id(c);
    std::free(xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<uint32_t>(id), 1)));
    shmctl(id, IPC_RMID, nullptr);
    std::vector<uint32_t> pixels = Pixels(w, h);
    std::memcpy(address, pixels.data(), bytes);
    for (auto _ : aState) {
        xcb_shm_put_image(c, window, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          segment, 0);
        RoundTrip(c);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(bytes));
    xcb_shm_detach(c, segment);
    RoundTrip(c);
    shmdt(address);
}

void BM_CairoXcbPaint(benchmark::State& aState)
{
    int w = static_cast<int>(aState.range(0));
    int h = static_cast<int>(aState.range(1));
    if (!Ready(aState))
        return;
    CKwBenchWindow own(w, h);
    xcb_connection_t* c = own.m_Connection;
    const xcb_screen_t* screen = own.m_Screen;
    xcb_window_t window = own.m_Window;
    xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && visual == nullptr; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    cairo_surface_t* target = cairo_xcb_surface_create(c, window, visual, w, h);
    std::vector<uint32_t> pixels = Pixels(w, h);
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                 CAIRO_FORMAT_RGB24, w, h, w * 4);
    for (auto _ : aState) {
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        RoundTrip(c);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * w * h * 4);
    cairo_surface_destroy(image);
    // cairo keeps a device per connection: it must end before the connection does, or a later connection at the
    // same address meets its stale screens.
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(target));
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    cairo_device_finish(device);
    cairo_device_destroy(device);
}

} // namespace

// The time is the server's (the client waits in a round trip), so iterations go by the wall clock.
BENCHMARK(BM_PresenterSend)->Args({1920, 1080})->Args({200, 20})->UseRealTime();
BENCHMARK(BM_BareShmPut)->Args({1920, 1080})->Args({200, 20})->UseRealTime();
BENCHMARK(BM_CairoXcbPaint)->Args({1920, 1080})->Args({200, 20})->UseRealTime();

// A full frame is the server copying 8 MB, which the machine's other work slows by turns: unless told otherwise,
// the contenders take turns over nine repetitions (medians), so such a spell falls on all of them alike.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool told = false;
    for (int i = 1; i < argc; ++i)
        told = told || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!told) {
        args.push_back(repetitions);
        args.push_back(interleave);
        args.push_back(aggregates);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
