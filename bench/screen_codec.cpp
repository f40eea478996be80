// Frames of a 1920 x 1080 desktop as the capture reports them (its changed 32-pixel blocks, neighbours in a row as
// one rectangle): a 400 x 300 window moving 12 x 6 pixels a frame, and a 1200 x 704 text area scrolling a 16-pixel
// line a frame. Each frame's rectangles are coded by the engine, by zlib (levels 1 and 6, the rectangles' raw rows)
// and by libpng (each rectangle an RGB picture with libpng's default filters and level). Counters: bytes a frame.
// The last benchmark runs presenter to viewer (code, cut into units, put together and decode): frames a second.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "IVideoEngine.h"
#include "KwScreenCodec.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The height of a text line, and so also the distance the text scrolls in a frame.
constexpr int kLine = 16;

// A simulated desktop that is advanced one frame at a time: kind 0 moves a window, any other kind
// scrolls text. Next changes the pixels in place and returns a reference to m_Rects, which holds
// until the next call. The fixed seed gives each coder the same sequence of frames.
class CScene
{
public:
    explicit CScene(int aKind) : m_Kind(aKind), m_Pixels(static_cast<size_t>(kWidth) * kHeight)
    {
        std::mt19937 random(17);
        // Glyphs of 8 x 14 with anti-aliased edges: ink, two greys, paper.
        m_Glyphs.resize(64 * 8 * 14);
        // Of ten equally likely values, three give ink, one each of the greys and five paper.
        for (uint32_t& g : m_Glyphs) {
            const uint32_t r = random() % 10;
            g = r < 3 ? 0x00202020u : r < 4 ? 0x00707070u : r < 5 ? 0x00B0B0B0u : 0x00FFFFFFu;
        }
        // Characters run from 0 to 79 but there are only 64 glyphs. The other 16, a fifth of the
        // text, are drawn as blanks.
        for (size_t i = 0; i < m_Text.size(); ++i)
            m_Text[i] = static_cast<uint8_t>(random() % 80);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                At(x, y) = Desktop(x, y);
        if (m_Kind == 0)
            DrawWindow();
        else
            DrawText();
    }

    // The next frame; its changed rectangles.
    const std::vector<RECT>& Next()
    {
        m_Rects.clear();
        if (m_Kind == 0) {
            // DrawWindow paints only the new place, so the desktop is restored at the old one
            // first; otherwise the window would leave a trail. Both places count as changed.
            const RECT old = Window();
            for (int y = old.top; y < old.bottom; ++y)
                for (int x = old.left; x < old.right; ++x)
                    At(x, y) = Desktop(x, y);
            m_X += m_Dx;
            m_Y += m_Dy;
            // The direction is turned first and then added twice, once to undo the step over the
            // edge and once to move back. At m_X = 1528 the right edge is 1928, so m_Dx becomes
            // -12 and m_X 1504.
            if (m_X < 0 || m_X + 400 > kWidth)
                m_Dx = -m_Dx, m_X += 2 * m_Dx;
            if (m_Y < 0 || m_Y + 300 > kHeight)
                m_Dy = -m_Dy, m_Y += 2 * m_Dy;
            DrawWindow();
            Blocks({old, Window()});
        } else {
            // The area is drawn afresh with a first line one higher, so each line appears where
            // the one before it stood.
            ++m_Scroll;
            DrawText();
            // Blocks widens this area to whole blocks, x from 288 to 1504 and y from 192 to 928,
            // and reports it as 23 rectangles, one for each block row.
            Blocks({{300, 200, 1500, 904}});
        }
        return m_Rects;
    }
    // On a little-endian machine a pixel 0x00RRGGBB lies in memory as blue, green, red, 0. Rows
    // depends on this order.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_Pixels.data()); }

private:
    uint32_t& At(int aX, int aY) { return m_Pixels[static_cast<size_t>(aY) * kWidth + aX]; }
    static uint32_t Desktop(int aX, int aY)
    {
        // A wallpaper of broad bands and a flat task bar.
        if (aY >= kHeight - 40)
            return 0x00303848;
        // Each band down adds 2 to green and 3 to blue, each band across 1 to red. The band
        // numbers reach 11 at most, so no channel carries into the next.
        return 0x00204060u + static_cast<uint32_t>((aY / 90) * 0x000203) + static_cast<uint32_t>((aX / 160) * 0x010000);
    }
    RECT Window() const { return {m_X, m_Y, m_X + 400, m_Y + 300}; }
    // The changed 32-pixel blocks, those of a block row that touch as one rectangle, as the capture reports them.
    void Blocks(std::initializer_list<RECT> aChanged)
    {
        // 1920 is exactly 60 blocks, but 1080 is 33.75, so the rows are rounded up to 34 and the
        // last rectangle is cut off at kHeight below.
        constexpr int across = kWidth / 32, down = (kHeight + 31) / 32;
        // One flag a block: where the window's old and new places overlap, a block is marked twice
        // but reported once.
        std::vector<uint8_t> mark(static_cast<size_t>(across) * down, 0);
        for (const RECT& r : aChanged)
            for (int by = r.top / 32; by < (r.bottom + 31) / 32 && by < down; ++by)
                for (int bx = r.left / 32; bx < (r.right + 31) / 32 && bx < across; ++bx)
                    mark[static_cast<size_t>(by) * across + bx] = 1;
        for (int by = 0; by < down; ++by)
            for (int bx = 0; bx < across; ++bx) {
                if (!mark[static_cast<size_t>(by) * across + bx])
                    continue;
                int end = bx;
                while (end < across && mark[static_cast<size_t>(by) * across + end])
                    ++end;
                m_Rects.push_back({bx * 32, by * 32, end * 32, std::min(kHeight, (by + 1) * 32)});
                // end is either past the row or an unmarked block, so the loop's own ++bx can step
                // over it.
                bx = end;
            }
    }
    // Fills the whole rectangle, gaps included, so no earlier text shows through. A character's
    // cell is 9 x 16 around an 8 x 14 glyph.
    void Glyphs(int aLeft, int aTop, int aRight, int aBottom, int aFirstLine)
    {
        for (int y = aTop; y < aBottom; ++y) {
            const int line = (y - aTop) / kLine + aFirstLine, row = (y - aTop) % kLine;
            for (int x = aLeft; x < aRight; ++x) {
                const int column = (x - aLeft) / 9, dx = (x - aLeft) % 9;
                const uint8_t c = m_Text[(static_cast<size_t>(line) * 131 + column) % m_Text.size()];
                // The blank cases are tested first, which keeps the glyph index within its 64 * 8
                // * 14 entries. Glyph 3, row 2, column 5 is entry (3 * 14 + 2) * 8 + 5 = 357.
                At(x, y) = (row >= 14 || dx >= 8 || c >= 64) ? 0x00FFFFFFu : m_Glyphs[(c * 14 + row) * 8 + dx];
            }
        }
    }
    void DrawWindow()
    {
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                uint32_t v;
                if (y < 24)
                    v = 0x003060C0;
                else if (x >= 200) { // a photograph: smooth shades and a little grain
                    // The shade lies between 18 and 238 and the grain adds 0 to 4. Both depend
                    // only on the position inside the window, so the picture travels with it
                    // unchanged.
                    const double s = 128 + 60 * std::sin(x * 0.05) + 50 * std::cos(y * 0.07);
                    const uint32_t g = static_cast<uint32_t>(std::clamp(s + ((x * 7 + y * 13) % 5), 0.0, 255.0));
                    v = g << 16 | ((g * 3 / 4) << 8) | (255 - g);
                } else
                    v = 0x00FFFFFF;
                At(m_X + x, m_Y + y) = v;
            }
        Glyphs(m_X + 8, m_Y + 32, m_X + 192, m_Y + 296, 0);
    }
    void DrawText() { Glyphs(300, 200, 1500, 904, m_Scroll); }

    int m_Kind;
    std::vector<uint32_t> m_Pixels;
    std::vector<uint32_t> m_Glyphs;
    // Sized here because the constructor fills the text in place and takes its length from the
    // vector.
    std::vector<uint8_t> m_Text = std::vector<uint8_t>(4099);
    std::vector<RECT> m_Rects;
    int m_X = 100, m_Y = 100, m_Dx = 12, m_Dy = 6;
    int m_Scroll = 0;
};

// A rectangle's rows, as the references are handed them.
void Rows(const uint8_t* aPixels, const RECT& aRect, int aBytes, std::vector<uint8_t>& aOut)
{
    const size_t w = static_cast<size_t>(aRect.right - aRect.left);
    aOut.resize(w * (aRect.bottom - aRect.top) * aBytes);
    uint8_t* out = aOut.data();
    for (int y = aRect.top; y < aRect.bottom; ++y) {
        const uint8_t* row = aPixels + (static_cast<size_t>(y) * kWidth + aRect.left) * 4;
        if (aBytes == 4) {
            std::memcpy(out, row, w * 4);
            out += w * 4;
        } else {
            for (size_t x = 0; x < w; ++x, out += 3) {
                // PNG wants red first, while the pixels are stored blue first; the fourth byte is
                // dropped.
                out[0] = row[x * 4 + 2];
                out[1] = row[x * 4 + 1];
                out[2] = row[x * 4];
            }
        }
    }
}

size_t Zlib(const uint8_t* aPixels, const std::vector<RECT>& aRects, int aLevel)
{
    // The static buffers keep their capacity from frame to frame, so the timing is not dominated
    // by allocation.
    static std::vector<uint8_t> raw, out;
    size_t total = 0;
    for (const RECT& r : aRects) {
        Rows(aPixels, r, 4, raw);
        // compressBound gives the worst case for this length, so the output always fits. n goes in
        // as the room available and comes back as the compressed size. Each rectangle is a zlib
        // stream of its own and shares no history with the others.
        uLongf n = compressBound(static_cast<uLong>(raw.size()));
        out.resize(n);
        compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), aLevel);
        total += n;
    }
    return total;
}

// Appends to the vector that was handed to png_set_write_fn, so its size at the end is that of the
// complete PNG, signature and chunks included.
void PngWrite(png_structp aPng, png_bytep aData, png_size_t aLength)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(aPng));
    out->insert(out->end(), aData, aData + aLength);
}

// Nothing is held back, so there is nothing to flush. It still has to be passed: with a null flush
// function libpng uses its default, which takes the I/O pointer for a FILE.
void PngFlush(png_structp) {}

size_t Png(const uint8_t* aPixels, const std::vector<RECT>& aRects)
{
    static std::vector<uint8_t> raw, out;
    size_t total = 0;
    for (const RECT& r : aRects) {
        Rows(aPixels, r, 3, raw);
        out.clear();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // No error function is given, so libpng reports an error by jumping back here. The frame
        // then counts as 0 bytes.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return 0;
        }
        png_set_write_fn(png, &out, &PngWrite, &PngFlush);
        const int w = r.right - r.left, h = r.bottom - r.top;
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y)
            png_write_row(png, raw.data() + static_cast<size_t>(y) * w * 3);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        total += out.size();
    }
    return total;
}

// The loop shared by all the coders: aCode gets the frame's pixels and its changed rectangles and
// returns the number of bytes it made of them.
template <typename TCode>
void Run(benchmark::State& aState, TCode&& aCode)
{
    CScene scene(static_cast<int>(aState.range(0)));
    size_t bytes = 0, frames = 0;
    for (auto _ : aState) {
        // Drawing the next frame is kept out of the time, so only the coding is measured.
        aState.PauseTiming();
        const std::vector<RECT>& rects = scene.Next();
        aState.ResumeTiming();
        bytes += aCode(scene.Bytes(), rects);
        ++frames;
    }
    // The lower limit of 1 avoids a division by zero when no iteration ran.
    aState.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(std::max<size_t>(frames, 1));
    aState.SetLabel(aState.range(0) == 0 ? "moving window" : "scrolling text");
}

void BM_Engine(benchmark::State& aState)
{
    // One encoder lives through all the frames of the run, so whatever it keeps from one frame is
    // there for the next.
    CKwScreenEncoder encoder;
    std::vector<uint8_t> out;
    Run(aState, [&](const uint8_t* aPixels, const std::vector<RECT>& aRects) {
        encoder.Encode(aPixels, kWidth, kHeight, kWidth * 4, aRects.data(), aRects.size(), false, 1, out);
        return out.size();
    });
}

void BM_Zlib1(benchmark::State& aState)
{
    Run(aState, [](const uint8_t* aPixels, const std::vector<RECT>& aRects) { return Zlib(aPixels, aRects, 1); });
}

void BM_Zlib6(benchmark::State& aState)
{
    Run(aState, [](const uint8_t* aPixels, const std::vector<RECT>& aRects) { return Zlib(aPixels, aRects, 6); });
}

void BM_Libpng(benchmark::State& aState)
{
    Run(aState, [](const uint8_t* aPixels, const std::vector<RECT>& aRects) { return Png(aPixels, aRects); });
}

// Presenter to viewer: code the frame, cut it into units of the session's size, hand them to the viewer.
void BM_PresenterToViewer(benchmark::State& aState)
{
    CKwScreenEncoder encoder;
    IVideoEngineBrowse* viewer = IVideoEngineBrowse::Instance();
    KwScreenInfoUnit info;
    info.width = kWidth;
    info.height = kHeight;
    info.image = info.remote = {0, 0, kWidth, kHeight};
    // The viewer is given the screen's size before the first frame.
    const std::vector<uint8_t> screen = KwScreenWriteInfo(info);
    viewer->InputData(reinterpret_cast<const char*>(screen.data()), static_cast<DWORD>(screen.size()), 1);
    std::vector<uint8_t> frame;
    std::vector<std::vector<uint8_t>> units;
    uint32_t number = 0;
    Run(aState, [&](const uint8_t* aPixels, const std::vector<RECT>& aRects) {
        // number is 0 only at the first frame, so the flag is true once. It is raised when the
        // frame is cut, so frames are numbered from 1.
        encoder.Encode(aPixels, kWidth, kHeight, kWidth * 4, aRects.data(), aRects.size(), number == 0, 1, frame);
        units.clear();
        KwScreenCutFrame(frame, ++number, KW_SCREEN_UNIT_SIZE, units);
        for (const std::vector<uint8_t>& unit : units)
            viewer->InputData(reinterpret_cast<const char*>(unit.data()), static_cast<DWORD>(unit.size()), 1);
        // Counts the coded frame before it was cut, so anything the units add is not in
        // bytes_per_frame.
        return frame.size();
    });
    // Compares the frames the viewer counted with those sent, so a run in which some were not
    // applied is reported as an error and not as a speed. This needs a viewer whose count starts
    // at zero in each run.
    if (viewer->GetFrameCount() != number)
        aState.SkipWithError("the viewer did not apply every frame");
    // A rate counter is divided by the measured time: 300 frames in 5 seconds are shown as 60.
    aState.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(number), benchmark::Counter::kIsRate);
    IVideoEngineBrowse::Release();
}

// Argument 0 is the moving window and 1 the scrolling text, for each coder alike.
BENCHMARK(BM_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenterToViewer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
