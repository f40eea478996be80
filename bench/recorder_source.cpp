// The recorder's screen source over a 1920x1080 capture buffer, beside the plain ways of doing the same in one run:
//   BM_SourceCopy/32|565/full|small  one pass's copy of changed rectangles into the source's bottom-up frame (the
//                                    whole screen, or 1,000 scattered 16x16 rectangles), 32 or 5-6-5 bits captured;
//   BM_Memcpy/full|small             memcpy of the same rows (32-bit);
//   BM_Libyuv/32|565/full|small      libyuv's ARGBCopy / RGB565ToARGB of the same rectangles, flipped;
//   BM_RegionFromHrgn / BM_PixmanFromRects  a 1920x1080 elliptic window shape into the window record's region,
//                                    beside pixman building its region from the same rectangles;
//   BM_RegionOps / BM_PixmanOps      the 1,000 small rectangles united (one by one, or all at once), a recorded
//                                    window's area taken out and the rest cut to the screen's middle, in the
//                                    capture library's region and in pixman's region32;
//   BM_SplitRecordedArea             one split of the recorded area over 50 windows, half of them recorded.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "CVidRecorderManager.h"
#include "CVidRecorderThread.h"
#include "FakeMirrorDriver.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserWindows.h"

using namespace VidRecorderTestKit;

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kSmall = 16;
constexpr int kSmallCount = 1000;

// Gives the whole screen as one rectangle, or kSmallCount squares from a fixed seed, so that each
// benchmark works on the same list. The squares may overlap; together they cover at most 1000 * 16
// * 16 = 256,000 pixels, against 2,073,600 for the full screen.
std::vector<RECT> Rects(bool aFull)
{
    if (aFull)
        return {RECT{0, 0, kW, kH}};
    std::vector<RECT> rects;
    uint32_t seed = 7;
    for (int i = 0; i < kSmallCount; ++i) {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on. The shift drops the
        // low bits, the least random ones, and keeps the value below 2^24, so the cast to int
        // cannot turn negative. x is then at most 1903 and the right edge at most 1919, inside the
        // screen.
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed >> 8) % (kW - kSmall);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>(seed >> 8) % (kH - kSmall);
        rects.push_back({x, y, x + kSmall, y + kSmall});
    }
    return rects;
}

// One source of the dialogs' kind over the double's screen, started at 32 bits.
CVidRecorderManager* Source(int aBits)
{
    // The fake driver gets its screen first, because the source is handed that screen's buffer
    // below. Callers finish in the opposite order: the source is destroyed, then the driver is
    // unregistered.
    RegisterFakeMirrorDriver(kW, kH);
    Driver().SetScreen(kW, kH, aBits);
    IRecorderVideoSource::Destroy(1);
    auto* source = static_cast<CVidRecorderManager*>(IRecorderVideoSource::Create(0, 1));
    // aBits sets the depth of the captured screen only. With 16 the captured depth differs from
    // the 32 given here.
    source->Start(nullptr, 32);
    // Called by hand, so that the source has the screen's pixels before a caller starts timing.
    source->OnScreenInfo(Driver().m_Screen.data(), &Driver().m_Info, 0);
    return source;
}

void BM_SourceCopy(benchmark::State& aState)
{
    // In both arguments 0 picks the first choice: {1, 0} is a 16-bit capture copied as one
    // full-screen rectangle, {0, 1} a 32-bit one copied as small squares.
    const int bits = aState.range(0) == 0 ? 32 : 16;
    CVidRecorderManager* source = Source(bits);
    // A pass of the recording thread: every changed rectangle at once.
    std::vector<RECT> rects = Rects(aState.range(1) == 0);
    for (auto _ : aState)
        benchmark::DoNotOptimize(source->CopyRects(rects));
    IRecorderVideoSource::Destroy(1);
    UnregisterFakeMirrorDriver();
}
BENCHMARK(BM_SourceCopy)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->ArgNames({"565", "small"});

void BM_Memcpy(benchmark::State& aState)
{
    // Both buffers are written when they are built, so their pages are already in memory at the
    // first timed copy.
    std::vector<uint8_t> from(static_cast<size_t>(kW) * kH * 4, 1), to(from.size());
    const std::vector<RECT> rects = Rects(aState.range(0) == 0);
    const size_t row = kW * 4;
    for (auto _ : aState) {
        // Row y goes to row kH - 1 - y, so the top row lands in row 1079, as in a bottom-up frame.
        // The horizontal offset stays the same.
        for (const RECT& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(to.data() + (kH - 1 - y) * row + r.left * 4, from.data() + y * row + r.left * 4,
                            static_cast<size_t>(r.right - r.left) * 4);
        // Makes the compiler assume that memory is read here, so the copies are not dropped as
        // unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgNames({"small"});

void BM_Libyuv(benchmark::State& aState)
{
    const bool is565 = aState.range(0) != 0;
    const int inBytes = is565 ? 2 : 4;
    std::vector<uint8_t> from(static_cast<size_t>(kW) * kH * inBytes, 1), to(static_cast<size_t>(kW) * kH * 4);
    const std::vector<RECT> rects = Rects(aState.range(1) == 0);
    const int inRow = kW * inBytes, outRow = kW * 4;
    for (auto _ : aState) {
        for (const RECT& r : rects) {
            const uint8_t* src = from.data() + r.top * inRow + r.left * inBytes;
            // dst is the lowest-numbered row of the flipped rectangle. For top 100 and bottom 116
            // that is row 1080 - 116 = 964; libyuv puts source row 115 there and works up to
            // source row 100 in row 979, the same place as 1079 - 100.
            uint8_t* dst = to.data() + (kH - r.bottom) * outRow + r.left * 4;
            const int w = r.right - r.left, h = r.bottom - r.top;
            // A negative height writes the rows bottom-up.
            if (is565)
                libyuv::RGB565ToARGB(src, inRow, dst, outRow, w, -h);
            else
                libyuv::ARGBCopy(src, inRow, dst, outRow, w, -h);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Libyuv)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->ArgNames({"565", "small"});

// Gives the sink's callbacks empty bodies so that an object can be made. The benchmark needs it
// only to call RegionFromHrgn.
class CShapeReader : public CMirrorDriverProviderSinkBase
{
public:
    void OnMirrorError(int, const char*) override {}
    void OnScreenInfo(BYTE*, MirrorScreenInfo*, int) override {}
    void OnAppListOrDeskFlagChanged() override {}
    void OnWindowRegion(HWND, int, int, int, int, HRGN) override {}
    void AddFullScreen() override {}
};

void BM_RegionFromHrgn(benchmark::State& aState)
{
    // The ellipse fills the same 0, 0, kW, kH that RegionFromHrgn is given below, so the shape and
    // the window's area coincide. It is created once, outside the timing.
    HRGN shape = CreateEllipticRgn(0, 0, kW, kH);
    CShapeReader reader;
    CScreenRegion region;
    for (auto _ : aState) {
        reader.RegionFromHrgn(region, 0, 0, kW, kH, shape);
        benchmark::DoNotOptimize(region.IsEmpty());
    }
    DeleteObject(shape);
}
BENCHMARK(BM_RegionFromHrgn);

void BM_PixmanFromRects(benchmark::State& aState)
{
    HRGN shape = CreateEllipticRgn(0, 0, kW, kH);
    for (auto _ : aState) {
        // Asked with a null buffer, GetRegionData returns the size it needs; the second call fills
        // the buffer. Both are timed, because the conversion this is compared with starts from the
        // HRGN too.
        const DWORD bytes = GetRegionData(shape, 0, nullptr);
        std::vector<BYTE> data(bytes);
        GetRegionData(shape, bytes, reinterpret_cast<RGNDATA*>(data.data()));
        const RGNDATA* rgn = reinterpret_cast<const RGNDATA*>(data.data());
        // The rectangles follow the header directly, rdh.nCount of them.
        const RECT* rects = reinterpret_cast<const RECT*>(data.data() + sizeof(RGNDATAHEADER));
        std::vector<pixman_box32_t> boxes(rgn->rdh.nCount);
        // Both types hold left, top, right and bottom with the last two exclusive, so the values
        // carry over unchanged.
        for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
            boxes[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
        benchmark::DoNotOptimize(pixman_region32_not_empty(&region));
        // A pixman region of several rectangles holds heap memory, so each iteration has to
        // release its own.
        pixman_region32_fini(&region);
    }
    DeleteObject(shape);
}
BENCHMARK(BM_PixmanFromRects);

void BM_RegionOps(benchmark::State& aState)
{
    const std::vector<RECT> rects = Rects(false);
    const CScreenRegion window(RECT{400, 300, 1500, 900});
    const CScreenRegion middle(RECT{200, 100, 1700, 980});
    const bool batch = aState.range(0) != 0;
    for (auto _ : aState) {
        // The subtraction and the intersection change the region in place, so each iteration
        // starts from an empty one.
        CScreenRegion changed;
        if (batch) {
            changed.SetRects(rects.data(), rects.size());
        } else {
            for (const RECT& r : rects)
                changed.AddRect(r);
        }
        changed.SubtractWith(window);
        changed.IntersectWith(middle);
        benchmark::DoNotOptimize(changed.GetRectCount());
    }
}
BENCHMARK(BM_RegionOps)->Arg(0)->Arg(1)->ArgNames({"batch"});

void BM_PixmanOps(benchmark::State& aState)
{
    const std::vector<RECT> rects = Rects(false);
    pixman_region32_t window, middle;
    // pixman takes a width and a height where RECT has right and bottom: 1500 - 400 = 1100 and 900
    // - 300 = 600. These are the same two areas as in BM_RegionOps.
    pixman_region32_init_rect(&window, 400, 300, 1100, 600);
    pixman_region32_init_rect(&middle, 200, 100, 1500, 880);
    const bool batch = aState.range(0) != 0;
    // Converted before the timing starts, so the batch case measures pixman alone, just as
    // SetRects gets its rectangles ready made.
    std::vector<pixman_box32_t> boxes;
    for (const RECT& r : rects)
        boxes.push_back({r.left, r.top, r.right, r.bottom});
    for (auto _ : aState) {
        pixman_region32_t changed;
        if (batch) {
            pixman_region32_init_rects(&changed, boxes.data(), static_cast<int>(boxes.size()));
        } else {
            pixman_region32_init(&changed);
            // pixman allows the destination to be one of the sources, so changed grows in place
            // here and is cut in place below.
            for (const RECT& r : rects)
                pixman_region32_union_rect(&changed, &changed, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                                           static_cast<unsigned>(r.bottom - r.top));
        }
        pixman_region32_subtract(&changed, &changed, &window);
        pixman_region32_intersect(&changed, &changed, &middle);
        benchmark::DoNotOptimize(pixman_region32_n_rects(&changed));
        pixman_region32_fini(&changed);
    }
    pixman_region32_fini(&window);
    pixman_region32_fini(&middle);
}
BENCHMARK(BM_PixmanOps)->Arg(0)->Arg(1)->ArgNames({"batch"});

void BM_SplitRecordedArea(benchmark::State& aState)
{
    CVidRecorderManager* source = Source(32);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "KwRecorderBenchWindow";
    RegisterClassA(&cls);
    std::vector<HWND> windows;
    for (int i = 0; i < 50; ++i) {
        // Spreads the windows while keeping each wholly on the screen, as x stays below 1520 and y
        // below 780. Window 12 gets x = 1644 % 1520 = 124 and y = 852 % 780 = 72.
        const int x = (i * 137) % (kW - 400), y = (i * 71) % (kH - 300);
        HWND wnd = CreateWindowExA(0, "KwRecorderBenchWindow", "w", WS_POPUP | WS_VISIBLE, x, y, 400, 300, nullptr,
                                   nullptr, nullptr, nullptr);
        // The windows are all created by this process, so each is given a process id of its own.
        // Sharing the even ones, 1000 to 1048, then selects 25 of the 50 windows.
        KwPlatformSetWindowProcessId(wnd, static_cast<DWORD>(1000 + i));
        if (i % 2 == 0)
            source->AddShareApp(static_cast<DWORD>(1000 + i));
        windows.push_back(wnd);
    }
    const CScreenRegion changed(RECT{100, 100, 900, 700});
    for (auto _ : aState) {
        CScreenRegion copy, hide;
        // Calls the split directly through the source's thread object, so it runs on the
        // benchmark's own thread. Both results are fresh each time, and nothing carries over
        // between iterations.
        source->GetThread()->SplitRecordedArea(changed, FALSE, copy, hide);
        benchmark::DoNotOptimize(copy.IsEmpty());
    }
    // The function can be called more than once in a run; windows left behind would add to the
    // next call's 50.
    for (HWND wnd : windows)
        DestroyWindow(wnd);
    IRecorderVideoSource::Destroy(1);
    UnregisterFakeMirrorDriver();
}
BENCHMARK(BM_SplitRecordedArea)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
