// The video panel's paint with sixteen play windows, each one's view over the real video engine holding a
// 176x144 picture (the view's own 32-bit surface scaled into the window), beside plain BitBlts of the same
// sixteen pictures, already 32-bit and of their cells' size, into a surface of the panel's size.
//   HOME=$PWD/build/tmp-home taskset -c 2 build/bin/av_panel_paint
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "DravoToolkit.h"
#include "KwBenchPixmap.h"
#include "KwBenchVideoEngine.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformTestPump.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "VideoView.h"
#include "ZrModuleFolder.h"
#include "avVideoPresentWnd.h"

namespace {

constexpr int kWindows = 16;
constexpr int kPictureW = 176, kPictureH = 144;

// A panel of 16 play windows in its grid, each with a view that shows a decoded picture.
struct PanelRig
{
    PanelRig() : m_picture(ZR_PIXMAP_YUV420, kPictureW, kPictureH)
    {
        if (!KwBenchLoadVideoEngine()) {
            return;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "PanelBenchParent";
        ::RegisterClassA(&wc);
        m_hParent = ::CreateWindowExA(0, "PanelBenchParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 760,
                                      620, nullptr, nullptr, nullptr, nullptr);
        if (m_panel.Create(m_hParent) == nullptr) {
            return;
        }
        for (int i = 0; i < kWindows; ++i) {
            CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(0x01500011u + static_cast<DWORD>(i) * 0x100u);
            if (wnd == nullptr) {
                return;
            }
        }
        m_panel.GetClientWnd().ArrangeVideo();
        for (int i = 0; i < kWindows; ++i) {
            HWND wnd = m_panel.PlayWnd(static_cast<size_t>(i))->GetHwnd();
            auto* view = static_cast<VideoView*>(GetDravoToolkit()->CreateSubTool(DRAVO_TOOL_VIDEO_VIEW));
            if (view == nullptr) {
                return;
            }
            m_views.push_back(view);
            view->Attach(wnd, kPictureW, kPictureH, 1, nullptr);
            view->Blt(m_picture.p);
            RECT cell{};
            ::GetClientRect(wnd, &cell);
            POINT at{0, 0};
            ::MapWindowPoints(wnd, m_panel.m_hWnd, &at, 1);
            m_cells.push_back(RECT{at.x, at.y, at.x + cell.right, at.y + cell.bottom});
        }
        KwPlatformSettle({}, 500);
        // The views must show their pictures, or the paint measures black windows.
        HWND first = m_panel.PlayWnd(0)->GetHwnd();
        ::RedrawWindow(m_panel.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC dc = ::GetDC(first);
        const COLORREF centre = ::GetPixel(dc, m_cells[0].right / 2 - m_cells[0].left / 2, 20);
        ::ReleaseDC(first, dc);
        m_bReady = centre != RGB(0, 0, 0) && centre != CLR_INVALID;
    }
    ~PanelRig()
    {
        for (VideoView* view : m_views) {
            view->Detach();
            view->Destroy();
        }
        if (m_panel.m_hWnd != nullptr) {
            m_panel.DestroyWindow();
        }
        if (m_hParent != nullptr) {
            ::DestroyWindow(m_hParent);
        }
    }

    Frame m_picture;
    HWND m_hParent = nullptr;
    CVideoPresentWnd m_panel;
    std::vector<VideoView*> m_views;
    std::vector<RECT> m_cells; // in the panel's client coordinates
    bool m_bReady = false;
};

PanelRig& Rig()
{
    static PanelRig rig;
    return rig;
}

// The whole panel painted again: its frame, the caption bar with its buttons, the client area and each play
// window's view.
void BM_PanelPaint(benchmark::State& aState)
{
    PanelRig& rig = Rig();
    if (!rig.m_bReady) {
        aState.SkipWithError("the video engine, the panel or its pictures could not be made");
        return;
    }
    for (auto _ : aState) {
        ::RedrawWindow(rig.m_panel.m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}
BENCHMARK(BM_PanelPaint)->Unit(benchmark::kMicrosecond);

// The reference: sixteen 32-bit pictures of their cells' size put into a surface of the panel's size.
void BM_PlainBitBlts(benchmark::State& aState)
{
    PanelRig& rig = Rig();
    if (!rig.m_bReady) {
        aState.SkipWithError("the video engine, the panel or its pictures could not be made");
        return;
    }
    RECT panel{};
    rig.m_panel.GetClientRect(&panel);
    HDC screen = ::GetDC(nullptr);
    HDC target = ::CreateCompatibleDC(screen);
    HBITMAP surface = ::CreateCompatibleBitmap(screen, panel.right, panel.bottom);
    HGDIOBJ oldTarget = ::SelectObject(target, surface);
    std::vector<HDC> sources;
    std::vector<HBITMAP> pictures;
    for (const RECT& cell : rig.m_cells) {
        HDC source = ::CreateCompatibleDC(screen);
        HBITMAP picture = ::CreateCompatibleBitmap(screen, cell.right - cell.left, cell.bottom - cell.top);
        ::SelectObject(source, picture);
        ::PatBlt(source, 0, 0, cell.right - cell.left, cell.bottom - cell.top, WHITENESS);
        sources.push_back(source);
        pictures.push_back(picture);
    }
    for (auto _ : aState) {
        for (size_t i = 0; i < rig.m_cells.size(); ++i) {
            const RECT& cell = rig.m_cells[i];
            ::BitBlt(target, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, sources[i], 0, 0,
                     SRCCOPY);
        }
        benchmark::ClobberMemory();
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        ::DeleteDC(sources[i]);
        ::DeleteObject(pictures[i]);
    }
    ::SelectObject(target, oldTarget);
    ::DeleteObject(surface);
    ::DeleteDC(target);
    ::ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_PlainBitBlts)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
