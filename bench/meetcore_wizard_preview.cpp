// The settings wizard's preview path: a 640x480 I420 picture given from a capture thread, paced at 30 frames a
// second, to the video page's capture data sink over the real video engine (the page's lock and size check, then the
// view's blit into its 32-bit surface, scaling to the preview's size and invalidation), the page's thread running its
// paints between frames; beside the same picture given straight to the same view (the runtime's own blit), and, to
// split the cost, the runtime's bare pixmap blit into a surface of the view's size and format, alone and followed by
// the view's scaling to the preview's size (a resampler made once, as the view makes it). Each frame's call is timed
// on the capture thread; the median of three runs is the figure. The page's settings file is written beside this
// program, inside the build folder.
//   HOME=$PWD/build/tmp-home taskset -c 11 build/bin/meetcore_wizard_preview
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "CKwSyntheticCamera.h"
#include "DravoToolkit.h"
#include "KwBenchPixmap.h"
#include "KwBenchVideoEngine.h"
#include "KwCameraRegistry.h"
#include "MeetCoreResources.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformSerial.h"
#include "KwPlatformTestPump.h"
#include "WizardVideoPanel.h"
#include "ZrModuleFolder.h"
#include "ZrPxBlit.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxResampler.h"
#include "VideoView.h"
#include "ZrVideoEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 640, kH = 480;
constexpr auto kFramePeriod = std::chrono::microseconds(33333);

class QuietSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
};

// The capture thread: runs one job at a time, at the frame's due time, and gives the job's own duration.
class CCaptureThread
{
public:
    CCaptureThread() : m_Thread([this] { Run(); }) {}
    ~CCaptureThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_bQuit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    void Start(Clock::time_point aDue, std::function<void()> aJob)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Due = aDue;
        m_Job = std::move(aJob);
        m_bDone = false;
        m_Wake.notify_all();
    }
    // The job's duration, once it has run.
    double Wait()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Wake.wait(lock, [this] { return m_bDone; });
        return m_dSeconds;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_bQuit || m_Job; });
            if (m_bQuit) {
                return;
            }
            std::function<void()> job = std::move(m_Job);
            m_Job = nullptr;
            const Clock::time_point due = m_Due;
            lock.unlock();
            std::this_thread::sleep_until(due);
            const Clock::time_point start = Clock::now();
            job();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            lock.lock();
            m_dSeconds = seconds;
            m_bDone = true;
            m_Wake.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::function<void()> m_Job;
    Clock::time_point m_Due;
    bool m_bQuit = false;
    bool m_bDone = false;
    double m_dSeconds = 0;
    std::thread m_Thread;
};

// The page over the real engine and a synthetic camera, once for the program.
class CPreviewRig
{
public:
    CPreviewRig()
    {
        for (int port = 1; port <= 4; ++port) {
            KwPlatformSerialSetPortPath(port, "/nonexistent/wizard-com");
        }
        m_hRes = ::LoadLibraryA("kwConfRes.dll");
        KwMeetCoreSetResourceInstance(m_hRes);
        KwPacedCameraSetup setup;
        setup.m_identity.m_friendlyName = "Bench Cam";
        setup.m_identity.m_displayName = "@device:pnp:bench-cam";
        setup.m_formats = {{KwCameraPixel::Yuy2, kW, kH, 333333}};
        KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
        if (!KwBenchLoadVideoEngine()) {
            return;
        }
        m_pEngine = static_cast<ZrVideoEngine*>(GetDravoToolkit()->GetEngine(DRAVO_ENGINE_VIDEO));
        int channel = -1;
        if (m_pEngine == nullptr || m_pEngine->Initialize(&m_Sink) != 0 ||
            m_pEngine->CreateCaptureChannel(&channel, 123) != 0) {
            return;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "WizardBenchParent";
        ::RegisterClassA(&wc);
        m_hParent = ::CreateWindowExA(0, "WizardBenchParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30, 700,
                                      420, nullptr, nullptr, nullptr, nullptr);
        // A first opening binds the camera.
        {
            CWizardVideoPanel first;
            first.CreatePage(m_hParent);
            first.DestroyWindow();
        }
        if (!m_Page.CreatePage(m_hParent)) {
            return;
        }
        m_Page.ShowWindow(SW_SHOW);
        KwPlatformSettle({}, 2000);
        // The camera's own pictures stop: the held clock never makes a frame due, so only the bench's reach the page.
        KwPlatformClockSetManual(true);
        KwPlatformSettle({}, 2000);
        HWND preview = m_Page.GetDlgItem(CWizardVideoPanel::kPreview);
        RECT area{};
        ::GetClientRect(preview, &area);
        m_nViewW = area.right - area.left;
        m_nViewH = area.bottom - area.top;
        m_bReady = m_Page.IsUsable() != FALSE;
    }
    ~CPreviewRig()
    {
        if (m_Page.m_hWnd != nullptr) {
            m_Page.DestroyWindow();
        }
        KwPlatformClockSetManual(false);
        if (m_pEngine != nullptr) {
            m_pEngine->SetCaptureDataSink(-1, nullptr);
            while (m_pEngine->Destroy() > 0) {
            }
        }
        if (m_hParent != nullptr) {
            ::DestroyWindow(m_hParent);
        }
        KwCameraUnplugAll();
        KwMeetCoreSetResourceInstance(nullptr);
        if (m_hRes != nullptr) {
            ::FreeLibrary(m_hRes);
        }
    }

    HINSTANCE m_hRes = nullptr;
    QuietSink m_Sink;
    ZrVideoEngine* m_pEngine = nullptr;
    HWND m_hParent = nullptr;
    CWizardVideoPanel m_Page;
    int m_nViewW = 0;
    int m_nViewH = 0;
    bool m_bReady = false;
};

CPreviewRig& Rig()
{
    static CPreviewRig s_rig;
    return s_rig;
}

// One frame per iteration: the capture thread runs aJob at the frame's due time; then this thread, the page's, runs
// its messages (the paint the blit asked for) before the next frame is due. The two never share a core's time.
void Paced(benchmark::State& aState, const std::function<void()>& aJob)
{
    CCaptureThread capture;
    Clock::time_point due = Clock::now() + kFramePeriod;
    for (auto _ : aState) {
        capture.Start(due, aJob);
        aState.SetIterationTime(capture.Wait());
        KwPlatformSettle({}, 20);
        due += kFramePeriod;
        const Clock::time_point now = Clock::now();
        if (due < now) {
            due = now + kFramePeriod;
        }
    }
    KwPlatformSettle({}, 2000);
}

void BM_WizardPreview(benchmark::State& aState)
{
    CPreviewRig& rig = Rig();
    if (!rig.m_bReady) {
        aState.SkipWithError("the page over the real video engine did not open");
        return;
    }
    Frame picture(ZR_PIXMAP_YUV420, kW, kH);
    // The first picture resizes the view's buffer; that is not the steady path.
    rig.m_Page.OnCapturePicForLocalDisplay(0, picture.p);
    KwPlatformSettle({}, 2000);
    Paced(aState, [&] { rig.m_Page.OnCapturePicForLocalDisplay(0, picture.p); });
    aState.counters["view_w"] = rig.m_nViewW;
    aState.counters["view_h"] = rig.m_nViewH;
}

// The same picture straight into the same view: its own blit, scaling and invalidation, without the page.
void BM_ViewBlit(benchmark::State& aState)
{
    CPreviewRig& rig = Rig();
    VideoView* view = rig.m_bReady ? rig.m_Page.GetVideoView() : nullptr;
    if (view == nullptr) {
        aState.SkipWithError("the page over the real video engine did not open");
        return;
    }
    Frame picture(ZR_PIXMAP_YUV420, kW, kH);
    rig.m_Page.OnCapturePicForLocalDisplay(0, picture.p);
    KwPlatformSettle({}, 2000);
    Paced(aState, [&] { view->Blt(picture.p); });
}

void BM_BareBlit(benchmark::State& aState)
{
    Frame picture(ZR_PIXMAP_YUV420, kW, kH), surface(ZR_PIXMAP_XRGB8888, kW, kH);
    Paced(aState, [&] { ZrPixmap_BltEz(surface.p, picture.p); });
}

// The bare blit and the scaling any display of the picture at the preview's size needs.
void BM_BareBlitAndScale(benchmark::State& aState)
{
    CPreviewRig& rig = Rig();
    const int w = rig.m_nViewW > 0 ? rig.m_nViewW : 320, h = rig.m_nViewH > 0 ? rig.m_nViewH : 240;
    Frame picture(ZR_PIXMAP_YUV420, kW, kH), surface(ZR_PIXMAP_XRGB8888, kW, kH), shown(ZR_PIXMAP_XRGB8888, w, h);
    const float dst[4] = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    const float src[4] = {0, 0, static_cast<float>(kW), static_cast<float>(kH)};
    // The view's choice for a smaller target at the default quality.
    ZrPxResampler* rs =
        ZrPixmap_CreateResampler(dst, w, h, ZR_PIXMAP_XRGB8888, src, kW, kH, ZR_PIXMAP_XRGB8888, 1, 1, 1, -0.75f);
    if (rs == nullptr) {
        aState.SkipWithError("no resampler");
        return;
    }
    Paced(aState, [&] {
        ZrPixmap_BltEz(surface.p, picture.p);
        ZrPxResampler_Process(rs, shown.p, surface.p);
    });
    ZrPixmap_DestroyResampler(rs);
}

} // namespace

BENCHMARK(BM_WizardPreview)
    ->UseManualTime()
    ->Iterations(150)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewBlit)
    ->UseManualTime()
    ->Iterations(150)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBlit)
    ->UseManualTime()
    ->Iterations(150)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBlitAndScale)
    ->UseManualTime()
    ->Iterations(150)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
