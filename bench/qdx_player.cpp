// The time-line player and the transitions beside one full-frame memcpy, in one run:
//   PlayerDraw/Warm, PlayerDraw/Cold (a typical slide: 30 general shapes of replayed records, 3 text boxes and a
//   picture, at 1280x720 and 1920x1080; cold: the first draw of the page, caches empty) / FrameMemcpy;
//   DissolveTick (the dissolve transition at half-way over about 2,500 cells) and RandomBarsTick (1,080 bars)
//   / FrameMemcpy. The player's budget for one draw is 100 ms; the goal is below 10 ms warm.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwPlatformClock.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXTimeLinePlayer.h"
#include "animation/QDXTransitions.h"
#include "render/QDXDibSection.h"
#include "tests/QDXTestPage.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXPngImage.h"

namespace {

// Builds one whole page in its constructor. The page lives inside the object, so a new Slide is
// what gives the cold benchmark a page that has not been drawn yet.
struct Slide
{
    CQDXTestPage page;

    Slide()
    {
        page.Page().SetPageSize(1280, 720);
        // Six columns by five rows. The last record, i = 29, lands at x = 20 + 5 * 210 = 1070 and
        // y = 20 + 4 * 110 = 460, so the grid ends at 1250, 550, above the text boxes, which start
        // at 570.
        for (int i = 0; i < 30; ++i)
            page.Records(20 + (i % 6) * 210, 20 + (i / 6) * 110, 180, 90, RGB(40 + i * 6, 90, 200 - i * 5),
                         RGB(240, 200, 40), WORD(i));
        const DWORD font = page.Font("Arial", 22, 400);
        for (int b = 0; b < 3; ++b) {
            std::vector<DWORD> paragraphs;
            for (int line = 0; line < 3; ++line) {
                const int y = 580 + line * 40 - b * 0;
                const DWORD run = page.Run("Typical bullet text", 40 + b * 420, y, font, 22, RGB(20, 20, 20));
                paragraphs.push_back(page.Paragraph({run}, 0, QDXRect{40 + b * 420, y, 400 + b * 420, y + 30}));
            }
            page.Text(page.TextBox(paragraphs), 30 + b * 420, 570, 380, 130, 0, WORD(40 + b));
        }
        PngImage picture;
        auto* pixels = static_cast<BYTE*>(QDXAlloc(320 * 200 * 4));
        for (int i = 0; i < 320 * 200; ++i) {
            pixels[i * 4] = BYTE(i), pixels[i * 4 + 1] = BYTE(i / 320), pixels[i * 4 + 2] = 200;
            pixels[i * 4 + 3] = 255;
        }
        picture.SetPixels(pixels, 320, 200, true);
        CJpgxImage container;
        BYTE* file = nullptr;
        DWORD length = 0;
        container.Encode(picture, &file, &length);
        // The vector takes its own copy of the encoded bytes, so the encoder's buffer can be freed
        // straight after.
        page.Picture(std::vector<unsigned char>(file, file + length), false, 900, 400, 320, 200, 50);
        QDXFree(file);
    }
};

struct Target
{
    HDC screen = CreateCompatibleDC(nullptr);
    CQDXDibSection canvas{screen};
    HDC dc = nullptr;
    std::vector<uint32_t> copy;

    Target(int aWidth, int aHeight)
    {
        canvas.QDXCreateDibSection(aWidth, aHeight);
        canvas.QDXFill(255, 255, 255, 255);
        dc = canvas.GetDC();
        // The page's units onto the canvas, as the page view maps them.
        SetMapMode(dc, MM_ANISOTROPIC);
        // Extents can be set only in a scalable mode, so MM_ANISOTROPIC comes first. On a 1920 x
        // 1080 canvas one page unit becomes 1.5 pixels.
        SetWindowExtEx(dc, 1280, 720, nullptr);
        SetViewportExtEx(dc, aWidth, aHeight, nullptr);
        copy.resize(canvas.GetPixelCount());
    }
    ~Target() { DeleteDC(screen); }
};

void PlayerDraw(benchmark::State& aState, bool aWarm)
{
    KwPlatformClockSetManual(true);
    Target target(int(aState.range(0)), int(aState.range(1)));
    auto slide = std::make_unique<Slide>();
    // An untimed draw, so the warm case starts from a page already drawn once. It runs in the cold
    // case too, so whatever is kept outside the Slide has been through one draw before timing
    // starts.
    slide->page.Page().Draw(&target.dc);
    for (auto _ : aState) {
        if (!aWarm) {
            aState.PauseTiming();
            // Building the new page and destroying the old one, which this assignment does, both
            // stay outside the timing.
            slide = std::make_unique<Slide>();
            aState.ResumeTiming();
        }
        slide->page.Page().Draw(&target.dc);
        benchmark::DoNotOptimize(target.canvas.GetBits());
    }
    KwPlatformClockSetManual(false);
}

void FrameMemcpy(benchmark::State& aState)
{
    Target target(int(aState.range(0)), int(aState.range(1)));
    for (auto _ : aState) {
        std::memcpy(target.copy.data(), target.canvas.GetBits(), target.copy.size() * 4);
        benchmark::DoNotOptimize(target.copy.data());
    }
}

void TransitionTick(benchmark::State& aState, WORD aCode)
{
    const int w = int(aState.range(0)), h = int(aState.range(1));
    Target from(w, h), to(w, h);
    // The seed is fixed before the cells are prepared, and they are prepared once, so every
    // iteration plays the same list at the same step, 50.
    QDXSetRandomSeed(3);
    std::vector<RECT> cells;
    QDXPrepareTransitionCells(aCode, RECT{0, 0, w, h}, cells);
    aState.counters["cells"] = double(cells.size());
    // Target maps 1280 x 720 page units onto its canvas, while w and h are pixels. Left in that
    // mapping, a width of 1920 on the larger canvas would span 2880 pixels.
    SetMapMode(from.dc, MM_TEXT);
    SetMapMode(to.dc, MM_TEXT);
    for (auto _ : aState) {
        QDXPlayTransition(aCode, from.dc, to.dc, 0, 0, w, h, 50, cells);
        benchmark::DoNotOptimize(to.canvas.GetBits());
    }
}

} // namespace

BENCHMARK_CAPTURE(PlayerDraw, Warm, true)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayerDraw, Cold, false)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
// The 720 x 720 size is the counterpart of DissolveTick. The other two match PlayerDraw, and 1920
// x 1080 also serves RandomBarsTick.
BENCHMARK(FrameMemcpy)->Args({1280, 720})->Args({1920, 1080})->Args({720, 720})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TransitionTick, DissolveTick, WORD(1537))->Args({720, 720})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TransitionTick, RandomBarsTick, WORD(2305))->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
