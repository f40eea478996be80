// A rotation step of the video loop (CVideoComponent::LoopingVideoProc) with 50 loop windows over 100 videos
// nobody views otherwise: each step turns 50 videos off, keeping their last pictures, and 50 on over those
// pictures, with their subscriptions, records, names and the panel's layout. Beside it in the same run, the floor:
// the same 50 views moved between the same windows directly on the video channel, each window's picture copied
// first. Over the recording video engine; nothing is drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AVVideoEnrolled.h"
#include "KwPlatformProfile.h"
#include "KwUserWindows.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"

namespace {

constexpr int kWindows = 50;
constexpr int kVideos = 100;
constexpr DWORD kRemoteBase = 0x01300005;

DWORD Remote(int aIndex)
{
    return kRemoteBase + static_cast<DWORD>(aIndex) * 0x100;
}

HWND Frame()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AVLoopBenchFrame";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1280, 960, nullptr, nullptr, nullptr, nullptr);
}

std::vector<std::string> Settings()
{
    setenv("KW_QUENAV_INI", "bench-loop-quenav.ini", 1);
    std::remove("bench-loop-quenav.ini");
    return {};
}

// A component in its own panel with a hundred remote videos, rotating fifty a step, and the picture every view
// shows.
struct Loop : CAVEnrolledVideo<>
{
    Loop() : CAVEnrolledVideo<>(Settings(), {}, 0, Frame())
    {
        m_picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 320, 240, 4);
        CAVVideoDouble::Instance().SetDisplayImage(m_picture);
        CAVVideoDouble::Instance().SetQuiet(true);
        DWORD most = kVideos;
        m_component->HandleAVCmd(19, reinterpret_cast<DWORD_PTR>(&most));
        m_component->HandleAVCmd(20, reinterpret_cast<DWORD_PTR>(&most));
        for (int i = 0; i < kVideos; ++i) {
            AddChannel(Remote(i), Remote(i) - 4, 0, false);
        }
        DWORD loop[2] = {30, kWindows};
        m_component->GetPanel()->SendCommand(6, reinterpret_cast<DWORD_PTR>(loop));
    }

    ZrPixmap* m_picture = nullptr;
};

Loop& Shared()
{
    static Loop* loop = new Loop;
    return *loop;
}

void BM_LoopStep(benchmark::State& aState)
{
    Loop& loop = Shared();
    if (!loop.m_component->IsLoopRunning() || loop.m_component->GetPanel()->PlayWndCount() != kWindows) {
        aState.SkipWithError("the loop did not start with its windows");
        return;
    }
    for (auto _ : aState) {
        loop.m_component->LoopingVideoProc();
    }
    aState.SetItemsProcessed(aState.iterations() * kWindows);
}
BENCHMARK(BM_LoopStep)->Unit(benchmark::kMicrosecond);

// The floor: each window's picture kept, its view taken off and the next video's view put on over that picture.
void BM_MoveViewsDirectly(benchmark::State& aState)
{
    Loop& loop = Shared();
    CVideoChannel* channel = loop.m_component->GetVideoChannel();
    std::vector<HWND> windows;
    for (size_t i = 0; i < loop.m_component->GetPanel()->PlayWndCount(); ++i) {
        windows.push_back(loop.m_component->GetPanel()->PlayWnd(i)->GetHwnd());
    }
    std::vector<ZrPixmap*> kept;
    for (size_t i = 0; i < windows.size(); ++i) {
        kept.push_back(ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 320, 240, 4));
    }
    int first = 0;
    for (auto _ : aState) {
        for (size_t w = 0; w < windows.size(); ++w) {
            const DWORD shown = Remote((first + static_cast<int>(w)) % kVideos);
            const DWORD next = Remote((first + kWindows + static_cast<int>(w)) % kVideos);
            VideoView* view = channel->GetViewPoint(shown);
            const ZrPixmap* current = view != nullptr ? view->GetDisplayImage() : nullptr;
            if (current != nullptr) {
                ZrPixmap_BltEz(kept[w], current);
            }
            channel->Detach4Wnd(windows[w]);
            const ShowWndEntry entry{windows[w], next};
            channel->SetShowWnd(&entry, 1, kept[w]);
        }
        first = (first + kWindows) % kVideos;
    }
    aState.SetItemsProcessed(aState.iterations() * kWindows);
    for (ZrPixmap* picture : kept) {
        ZrPixmap_DestroyLinear(picture);
    }
}
BENCHMARK(BM_MoveViewsDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int aArgc, char** aArgv)
{
    Shared();
    benchmark::Initialize(&aArgc, aArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
