// The viewer's canvas painting a presenter's 1920x1080 picture into a 1280x720 view (HALFTONE stretch into one
// offscreen bitmap, then its blit), beside libyuv's box-filtered ARGBScale of the same pixels; and the same paint
// with 200 comment lines over the picture, beside the plain paint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CAsBrowser.h"
#include "CAsDataPipe.h"
#include "CAsMgrBase.h"
#include "KwBenchDib.h"
#include "KwGdiDraw.h"
#include "KwUserPaint.h"
#include "libyuv/scale_argb.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;

std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    uint32_t seed = 0x2468ACEu;
    for (uint32_t& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed & 0x00FFFFFFu;
    }
    return pixels;
}

class CBenchEngine : public IVideoEngineBrowse
{
public:
    int Begin(HWND, IVideoEngineBrowseSink*) override { return 0; }
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    BOOL GetPictureSize(int32_t* aW, int32_t* aH, int32_t* aBits) override
    {
        *aW = kWidth;
        *aH = kHeight;
        *aBits = 32;
        return TRUE;
    }
    int InputData(const char*, DWORD, DWORD) override { return 0; }
    DWORD GetFrameCount() override { return 0; }
    int CopyPicture(BYTE* aBuffer, DWORD aCapacity, DWORD* aDelivered) override
    {
        const size_t bytes = m_Pixels.size() * 4;
        *aDelivered = 0;
        if (aCapacity < bytes)
            return 0;
        std::memcpy(aBuffer, m_Pixels.data(), bytes);
        *aDelivered = static_cast<DWORD>(bytes);
        return 0;
    }
    int HasPicture() override { return 1; }
    std::vector<uint32_t> m_Pixels = Picture();
};

class CBenchSite : public CAsMgrBase, public IAsBrowserSite
{
public:
    void ChangeWorkMode(int) override {}
    int SendUnit(const CQuenSID&, const CAsUnit&, DATA_Priority) override { return 0; }
    IVideoEngineBrowse* BrowseEngine() override { return &m_Engine; }
    CAsDataPipe& BrowsePipe() override { return m_Pipe; }
    void RejoinChannel() override {}
    HWND DockedToolbar() override { return nullptr; }
    void PlaceToolbar(bool) override {}
    std::string SnapshotFileName() override { return "bench"; }
    DWORD CommentNode() override { return 0x100; }
    std::u16string CommentName() override { return u"bench"; }
    void SendComment(const CAsUnit&) override {}
    CBenchEngine m_Engine;
    CAsDataPipe m_Pipe{*this};
};

// A line's record as the annotation library writes it (type 0xA1).
std::string LineRecord(DWORD aId, POINT aFrom, POINT aTo)
{
    std::string bytes(36, '\0');
    const DWORD type = 0xA1;
    std::memcpy(&bytes[0], &type, 4);
    std::memcpy(&bytes[4], &aId, 4);
    std::memcpy(&bytes[12], &aFrom.x, 4);
    std::memcpy(&bytes[16], &aFrom.y, 4);
    std::memcpy(&bytes[20], &aTo.x, 4);
    std::memcpy(&bytes[24], &aTo.y, 4);
    bytes[29] = 3;
    bytes[35] = static_cast<char>(0xFF);
    return bytes;
}

void PaintCanvas(benchmark::State& aState, int aComments)
{
    CBenchSite site;
    CAsBrowser browser(site);
    if (browser.CreateFrame(nullptr, RECT{0, 0, kViewWidth, kViewHeight}, u"bench", WS_POPUP | WS_VISIBLE, 0) ==
        nullptr) {
        aState.SkipWithError("no viewer window");
        return;
    }
    CAsBrowseCanvas& canvas = browser.View().Canvas();
    browser.View().ChangeImageRect(RECT{0, 0, kWidth, kHeight}, 32, 1);
    browser.View().ChangeImageRect(RECT{0, 0, kWidth, kHeight}, 32, 0);
    for (int i = 0; i < aComments; ++i) {
        CAsUnit unit;
        unit.m_Type = AS_UNIT_COMMENT;
        unit.m_Op = AS_COMMENT_ADD;
        unit.m_Node = 0x200;
        unit.m_Object = static_cast<DWORD>(i + 1);
        unit.m_Bytes = LineRecord(unit.m_Object, POINT{(i * 37) % kWidth, (i * 53) % kHeight},
                                  POINT{(i * 91) % kWidth, (i * 29) % kHeight});
        canvas.ReceiveComment(unit);
    }
    if (canvas.Comments().Objects().size() != static_cast<size_t>(aComments)) {
        aState.SkipWithError("the comments were not rebuilt");
        return;
    }
    HDC dc = ::GetDC(canvas.m_hWnd);
    for (auto _ : aState) {
        canvas.DoPaint(dc);
        benchmark::ClobberMemory();
    }
    // The picture, not the background, fills the view.
    if (GetPixel(dc, kViewWidth / 2, kViewHeight / 2) == RGB(0, 118, 163) ||
        canvas.GetDestRect().right - canvas.GetDestRect().left != kViewWidth)
        aState.SkipWithError("the picture was not painted into the whole view");
    ::ReleaseDC(canvas.m_hWnd, dc);
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kWidth * kHeight * 4);
}

void BM_ViewerPaintHalftone(benchmark::State& aState)
{
    PaintCanvas(aState, 0);
}
BENCHMARK(BM_ViewerPaintHalftone)->Unit(benchmark::kMillisecond);

void BM_LibyuvARGBScaleBox(benchmark::State& aState)
{
    const std::vector<uint32_t> source = Picture();
    std::vector<uint32_t> target(size_t(kViewWidth) * kViewHeight);
    for (auto _ : aState) {
        libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(source.data()), kWidth * 4, kWidth, kHeight,
                          reinterpret_cast<uint8_t*>(target.data()), kViewWidth * 4, kViewWidth, kViewHeight,
                          libyuv::kFilterBox);
        benchmark::ClobberMemory();
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_LibyuvARGBScaleBox)->Unit(benchmark::kMillisecond);

void BM_ViewerPaintWith200Comments(benchmark::State& aState)
{
    PaintCanvas(aState, 200);
}
BENCHMARK(BM_ViewerPaintWith200Comments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
