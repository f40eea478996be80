// The engine's hot paths beside their references, in one run so that the ratios read straight off:
//   PageSwitch (a page of 10,000 path records read from its temp page file and parsed) / ReadAndCopy (read() of
//   the same file and one memcpy); PathEncode and PathDecode (Mpoints/s) / PointCopy (memcpy of 8-byte points);
//   JpegDecode (kwjpeg through the engine) / TurboJpegDecode (tjDecompress2); PngDecode / LibpngDecode;
//   JpgxDecode (its JPEG plus an 8-bit alpha plane).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXPath.h"
#include "records/QDXPathCodec.h"
#include "util/QDXJpegLib.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXPngImage.h"
#include "util/QDXTempPath.h"
#include "util/QDXUtil.h"

namespace {
// Times the engine's page switching, path coding and picture decoding beside plainer routes over
// like data. Page, Jpeg and Png build their input on the first call and keep it for the life of
// the process, since the benchmark library may call a function several times while it settles the
// iteration count. Pixels is the one picture behind the JPEG, PNG and JPGX inputs. The path
// benchmarks take their points from Outline and report points per second.
constexpr int kRecords = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct PageFixture
{
    std::string m_dir;
    CQDXDocument* m_pDocument = nullptr;
    CQDXPage* m_pPage = nullptr;
    std::string m_nativeFile;

    PageFixture()
    {
        // mkdtemp writes the chosen name into this array, so it can't be a string literal. If it
        // fails, /tmp itself serves.
        char pattern[] = "/tmp/qdx-bench-XXXXXX";
        m_dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        setenv("KW_CACHE_DIR", (m_dir + "/cache").c_str(), 1);
        QDXStampSessionTemp();
        QDXStampImportTemp();
        QDXPptZlibUtil::CreateQDXTempPath(2);
        m_pDocument = new CQDXDocument;
        m_pPage = m_pDocument->NewPage(1);
        for (int i = 0; i < kRecords; ++i) {
            QDXPathHeader header{};
            header.shape = 9;
            header.count = 24;
            QDXPoint* points = static_cast<QDXPoint*>(QDXAlloc(24 * sizeof(QDXPoint)));
            BYTE* types = static_cast<BYTE*>(QDXAlloc(24));
            for (int k = 0; k < 24; ++k) {
                // Each record is a zigzag of 24 points placed by its index: record 1234 starts at
                // 234, 121 and its point 7 is at 255, 123. The first point's type 6 and the
                // others' type 2 are the values of PT_MOVETO and PT_LINETO.
                points[k] = QDXPoint{i % 1000 + k * 3, i / 10 + (k % 5) - 2};
                types[k] = k == 0 ? 6 : 2;
            }
            CQDXPath* path = new CQDXPath;
            path->SetData(header);
            // Both arrays come from QDXAlloc and go to the path; their length must match the
            // header's count of 24.
            path->SetPathData(types, points);
            m_pDocument->AddObject(path, 2, 0, nullptr);
        }
        // Page 1 is finished before its temp path is taken for ReadAndCopy. Page 2 stays empty and
        // gives PageSwitch a page to move to and back from.
        m_pDocument->FinishPage(1);
        m_pDocument->NewPage(2);
        m_pDocument->FinishPage(2);
        m_nativeFile = KwPlatformToNativePath(m_pPage->m_szTempPath);
    }
};

PageFixture& Page()
{
    static PageFixture* s_fixture = new PageFixture;
    return *s_fixture;
}

void PageSwitch(benchmark::State& aState)
{
    PageFixture& f = Page();
    int n = 2;
    for (auto _ : aState) {
        f.m_pDocument->ChangeToPage(n);
        // Alternates 2, 1, 2, so every other switch goes to the full page and the rest to the
        // empty one; the time shown is the mean over both.
        n = 3 - n;
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(PageSwitch)->Unit(benchmark::kMillisecond);

void ReadAndCopy(benchmark::State& aState)
{
    PageFixture& f = Page();
    std::vector<char> buffer(64 << 20);
    std::vector<char> copy(64 << 20);
    for (auto _ : aState) {
        int fd = open(f.m_nativeFile.c_str(), O_RDONLY);
        ssize_t n = read(fd, buffer.data(), buffer.size());
        close(fd);
        std::memcpy(copy.data(), buffer.data(), size_t(n));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(ReadAndCopy)->Unit(benchmark::kMillisecond);

std::vector<QDXPoint> Outline(int aCount)
{
    std::vector<QDXPoint> points(static_cast<size_t>(aCount));
    // Neighbouring points lie a few units apart until a remainder wraps: point 1000 is at 666,
    // 200. The values stay within 0 to 1666 and 0 to 799.
    for (int i = 0; i < aCount; ++i)
        points[size_t(i)] = QDXPoint{(i * 7) % 5000 / 3, (i * 13) % 4000 / 5};
    return points;
}

void PathEncode(benchmark::State& aState)
{
    std::vector<QDXPoint> points = Outline(100000);
    std::vector<BYTE> types(points.size(), 2);
    QDXPathCode code;
    for (auto _ : aState) {
        QDXEncodePathPoints(points.data(), types.data(), int(points.size()), &code);
        benchmark::DoNotOptimize(code.m_coordinates.data());
    }
    aState.SetItemsProcessed(aState.iterations() * int64_t(points.size()));
}
BENCHMARK(PathEncode);

void PathDecode(benchmark::State& aState)
{
    // There are 60,000 points here against 100,000 in PathEncode and PointCopy; the rates still
    // compare because they are per point.
    std::vector<QDXPoint> points = Outline(60000);
    std::vector<BYTE> types(points.size(), 2);
    QDXPathCode code;
    QDXEncodePathPoints(points.data(), types.data(), int(points.size()), &code);
    std::vector<QDXPoint> back(points.size());
    std::vector<BYTE> backTypes(points.size());
    for (auto _ : aState) {
        QDXDecodePathPoints(code.m_runs.data(), DWORD(code.m_runs.size()), code.m_coordinates.data(),
                            DWORD(code.m_coordinates.size()), int(points.size()), back.data(), backTypes.data(),
                            nullptr);
        benchmark::DoNotOptimize(back.data());
    }
    aState.SetItemsProcessed(aState.iterations() * int64_t(points.size()));
}
BENCHMARK(PathDecode);

void PointCopy(benchmark::State& aState)
{
    std::vector<QDXPoint> points = Outline(100000);
    std::vector<QDXPoint> copy(points.size());
    for (auto _ : aState) {
        std::memcpy(copy.data(), points.data(), points.size() * sizeof(QDXPoint));
        benchmark::DoNotOptimize(copy.data());
    }
    aState.SetItemsProcessed(aState.iterations() * int64_t(points.size()));
}
BENCHMARK(PointCopy);

std::vector<BYTE> Pixels()
{
    std::vector<BYTE> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[0] = BYTE(x);
            p[1] = BYTE(y);
            // The casts to BYTE wrap, so the picture is made of repeating ramps: the pixel at 300,
            // 200 gets 44, 200, 234 and 244.
            p[2] = BYTE((x * y) >> 8);
            p[3] = BYTE(x + y);
        }
    }
    return pixels;
}

const std::vector<BYTE>& Jpeg()
{
    static std::vector<BYTE>* s_jpeg = [] {
        std::vector<BYTE> pixels = Pixels();
        std::vector<BYTE> dib(40 + size_t(kWidth) * 3 * kHeight);
        // A BITMAPINFOHEADER: the fourth word packs one plane with 24 bits a pixel, and the
        // negative height marks the rows as top-down. A row is 1920 * 3 = 5760 bytes, a multiple
        // of four, so it needs no padding.
        uint32_t header[10] = {40, uint32_t(kWidth), uint32_t(-kHeight), 1 | (24u << 16), 0, 0, 0, 0, 0, 0};
        std::memcpy(dib.data(), header, 40);
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            std::memcpy(&dib[40 + i * 3], &pixels[i * 4], 3);
        BYTE* out = nullptr;
        int length = 0;
        CQDXJpegLib::Shared().BMPtoJPEG(dib.data(), int(dib.size()), 80, &out, &length);
        // The result is copied out so that the library's buffer can go back through its own
        // FreeMemory.
        auto* jpeg = new std::vector<BYTE>(out, out + length);
        CQDXJpegLib::Shared().FreeMemory(out);
        return jpeg;
    }();
    return *s_jpeg;
}

void JpegDecode(benchmark::State& aState)
{
    const std::vector<BYTE>& jpeg = Jpeg();
    for (auto _ : aState) {
        BYTE* out = nullptr;
        int length = 0;
        // The output buffer is handed out and freed on each pass, a cost the TurboJPEG side, with
        // one buffer for the whole run, does not have.
        CQDXJpegLib::Shared().JPEGtoBMP(jpeg.data(), int(jpeg.size()), &out, &length);
        CQDXJpegLib::Shared().FreeMemory(out);
    }
}
BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond);

void TurboJpegDecode(benchmark::State& aState)
{
    const std::vector<BYTE>& jpeg = Jpeg();
    tjhandle handle = tjInitDecompress();
    std::vector<BYTE> out(size_t(kWidth) * kHeight * 3);
    for (auto _ : aState)
        tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), kWidth, 0, kHeight, TJPF_BGR, TJFLAG_BOTTOMUP);
    tjDestroy(handle);
}
BENCHMARK(TurboJpegDecode)->Unit(benchmark::kMillisecond);

const std::vector<BYTE>& Png()
{
    static std::vector<BYTE>* s_png = [] {
        std::vector<BYTE> pixels = Pixels();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_BGRA;
        png_alloc_size_t size = 0;
        // The first call only works out the size of the PNG; the second writes it and sets size to
        // the bytes used, to which the vector is then cut.
        png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
        auto* png = new std::vector<BYTE>(size);
        png_image_write_to_memory(&image, png->data(), &size, 0, pixels.data(), 0, nullptr);
        png->resize(size);
        return png;
    }();
    return *s_png;
}

void PngDecode(benchmark::State& aState)
{
    const std::vector<BYTE>& png = Png();
    for (auto _ : aState) {
        PngImage image;
        image.Load(png.data(), DWORD(png.size()));
        benchmark::DoNotOptimize(image.GetPixels());
    }
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond);

void LibpngDecode(benchmark::State& aState)
{
    const std::vector<BYTE>& png = Png();
    std::vector<BYTE> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : aState) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Reading the header fills in the file's own format, so the wanted one is set after it and
        // before the pixels are read.
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    }
}
BENCHMARK(LibpngDecode)->Unit(benchmark::kMillisecond);

void JpgxDecode(benchmark::State& aState)
{
    std::vector<BYTE> pixels = Pixels();
    PngImage picture;
    BYTE* copy = static_cast<BYTE*>(QDXAlloc(pixels.size()));
    std::memcpy(copy, pixels.data(), pixels.size());
    picture.SetPixels(copy, kWidth, kHeight, true);
    CJpgxImage encoder(8);
    BYTE* container = nullptr;
    DWORD length = 0;
    // Encoding is done once; the container is loaded again on each pass and so is freed only after
    // the loop.
    encoder.Encode(picture, &container, &length);
    for (auto _ : aState) {
        CJpgxImage image;
        image.Load(container, length);
        benchmark::DoNotOptimize(image.GetPixels());
    }
    QDXFree(container);
}
BENCHMARK(JpgxDecode)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
