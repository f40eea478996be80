// The component's hot paths beside their references, in one run so that the ratios read straight off:
//   JpegBody (a 1280x720 JPEG body decoded and drawn into 1920x1080) / TurboJpegPixman (tjDecompress2 and a
//   bilinear pixman scale of the same picture); PngBody / LibpngPixman; PackRecord and UnpackRecord (a 4 MB page
//   as a packed record) / Compress2 and Uncompress (zlib directly, same level); BitmapToRegion (a 1024x768 skin
//   with magenta holes) / PixmanRegionRuns (pixman_region32_init_rects over the same runs).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "CDsJpegObject.h"
#include "CDsPngObject.h"
#include "CJpegLib.h"
#include "CPackLib.h"
#include "CPngLib.h"
#include "DsDrawFunctions.h"
#include "DsPackedRecord.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"

namespace {

// Source to target is a factor of 1.5 on both axes, so the picture keeps its shape.
constexpr int kSrcW = 1280;
constexpr int kSrcH = 720;
constexpr int kDstW = 1920;
constexpr int kDstH = 1080;

// A 24-bit packed bitmap of a photo-like picture: gradients and some edges.
std::vector<uint8_t> Picture()
{
    // 1280 * 24 bits gives 960 words of 32 bits, or 3840 bytes a row, with no padding at this
    // width.
    size_t stride = ((size_t(kSrcW) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> dib(40 + stride * kSrcH);
    BITMAPINFOHEADER h{40, kSrcW, kSrcH, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x) {
            uint8_t* p = dib.data() + 40 + stride * size_t(y) + size_t(x) * 3;
            p[0] = uint8_t(x * 255 / kSrcW);
            p[1] = uint8_t(y * 255 / kSrcH);
            p[2] = uint8_t(((x / 40 + y / 40) % 2) ? 220 : 40);
        }
    return dib;
}

// Both pictures are coded from one bitmap with the component's own libraries. The reference
// benchmarks decode these same bytes, so a pair differs in the decoding and drawing code and not
// in its input.
struct CFiles
{
    std::vector<uint8_t> m_Jpeg;
    std::vector<uint8_t> m_Png;
    CFiles()
    {
        std::vector<uint8_t> dib = Picture();
        uint8_t* out = nullptr;
        int length = 0;
        // The library hands back a buffer of its own. It is copied into the vector and released
        // through the same library before out and length are reused for the PNG.
        DsPageJpegLib().BMPtoJPEG(dib.data(), int(dib.size()), -1, &out, &length);
        m_Jpeg.assign(out, out + length);
        DsPageJpegLib().FreeMemory(out);
        DsPngLib().BMPtoPNG(dib.data(), int(dib.size()), &out, &length);
        m_Png.assign(out, out + length);
        DsPngLib().FreeMemory(out);
    }
};

// Coding happens on the first call. The callers fetch their file before the timed loop starts, so
// it stays out of the results.
const CFiles& Files()
{
    static CFiles files;
    return files;
}

// The members are created in the order they are declared, so both handles exist when the
// constructor selects the bitmap. Without that step a memory DC would draw into its default 1x1
// bitmap.
struct CTarget
{
    HDC m_Dc = CreateCompatibleDC(nullptr);
    HBITMAP m_Bitmap = CreateBitmap(kDstW, kDstH, 1, 32, nullptr);
    CTarget() { SelectObject(m_Dc, m_Bitmap); }
};

// The extra arguments are passed on to SetData, which lets one loop serve body types whose SetData
// takes different parameters.
template <class Body, class... Args>
void DrawBody(benchmark::State& aState, const std::vector<uint8_t>& aFile, Args... aArgs)
{
    CTarget target;
    for (auto _ : aState) {
        // A new body in each round means that nothing decoded earlier can be reused. The order is
        // data, decode, size, draw, and the body's construction and destruction are timed too.
        Body body;
        body.SetData(aFile.data(), uint32_t(aFile.size()), aArgs...);
        body.Decode();
        body.SetSize(kDstW, kDstH);
        body.Draw(CDsPaintContext{target.m_Dc, 0, RECT{0, 0, kDstW, kDstH}});
    }
}

void JpegBody(benchmark::State& aState)
{
    DrawBody<CDsJpegObject>(aState, Files().m_Jpeg, false);
}

void PngBody(benchmark::State& aState)
{
    DrawBody<CDsPngObject>(aState, Files().m_Png);
}

// Both images wrap the callers' memory without copying, so aSrc must hold 1280x720 pixels and aDst
// 1920x1080. The unrefs release the image objects and leave the vectors alone. PIXMAN_OP_SRC
// overwrites the target, so pixels from an earlier round have no effect.
void Scale(std::vector<uint32_t>& aSrc, std::vector<uint32_t>& aDst)
{
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSrcW, kSrcH, aSrc.data(), kSrcW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDstW, kDstH, aDst.data(), kDstW * 4);
    pixman_transform_t t;
    // pixman's transform leads from target to source coordinates, so the factor is source over
    // target: 1280 / 1920 is about 0.667, and target column 960 samples near source column 640.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kSrcW) / kDstW),
                                pixman_double_to_fixed(double(kSrcH) / kDstH));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kDstW, kDstH);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void TurboJpegPixman(benchmark::State& aState)
{
    tjhandle tj = tjInitDecompress();
    // Source and target buffers are allocated once, so the loop times decoding and scaling alone.
    std::vector<uint32_t> src(size_t(kSrcW) * kSrcH);
    std::vector<uint32_t> dst(size_t(kDstW) * kDstH);
    const std::vector<uint8_t>& jpeg = Files().m_Jpeg;
    for (auto _ : aState) {
        // BGRX in memory is what pixman calls x8r8g8b8 on a little-endian machine, so Scale() can
        // take the pixels without a conversion.
        tjDecompress2(tj, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(src.data()), kSrcW, kSrcW * 4,
                      kSrcH, TJPF_BGRX, 0);
        Scale(src, dst);
        benchmark::DoNotOptimize(dst.data());
    }
    tjDestroy(tj);
}

void LibpngPixman(benchmark::State& aState)
{
    std::vector<uint32_t> src(size_t(kSrcW) * kSrcH);
    std::vector<uint32_t> dst(size_t(kDstW) * kDstH);
    const std::vector<uint8_t>& png = Files().m_Png;
    for (auto _ : aState) {
        // libpng's simplified reader needs a zeroed structure with the version set before the
        // header is read.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // The output format must be chosen between the two calls: reading the header fills in the
        // file's own format, and the finishing call converts to whatever stands here. The alpha
        // byte falls where Scale() ignores it.
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, src.data(), kSrcW * 4, nullptr);
        Scale(src, dst);
        benchmark::DoNotOptimize(dst.data());
    }
}

// A page of 4 MB that packs about as well as a metafile: repeated records with varying numbers.
std::vector<uint8_t> Page()
{
    std::vector<uint8_t> page(4u << 20);
    for (size_t i = 0; i < page.size(); i += 4) {
        // One word in sixteen is a scrambled number; the others depend on the offset modulo 4096,
        // so offset 4100 repeats the word at offset 4. Deflate finds these repeats inside its 32
        // KB window.
        uint32_t v = (i % 64 == 0) ? uint32_t(i * 2654435761u) : uint32_t(0x54000000u + (i % 4096));
        std::memcpy(page.data() + i, &v, 4);
    }
    return page;
}

void PackRecord(benchmark::State& aState)
{
    std::vector<uint8_t> page = Page();
    for (auto _ : aState) {
        // A fresh archive in each round puts the growth of its buffer into the time.
        CDsMemArchive out;
        DsWritePackedRecord(out, page.data(), uint32_t(page.size()), DsPagePackLib());
        benchmark::DoNotOptimize(out.Written().data());
    }
    // The rate counts the page's unpacked bytes, as in the other packing and unpacking benchmarks
    // here, so the figures can be set side by side.
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(page.size()));
}

void Compress2(benchmark::State& aState)
{
    std::vector<uint8_t> page = Page();
    std::vector<uint8_t> out(page.size());
    for (auto _ : aState) {
        // Must be set again in each round: compress2 replaces it with the packed size, which would
        // otherwise become the next round's capacity. The output buffer itself is reused.
        uLongf length = out.size();
        compress2(out.data(), &length, page.data(), page.size(), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(page.size()));
}

void UnpackRecord(benchmark::State& aState)
{
    std::vector<uint8_t> page = Page();
    // The record is packed once, ahead of the loop. Each round opens a new archive over its bytes,
    // so reading starts from the beginning again.
    CDsMemArchive record;
    DsWritePackedRecord(record, page.data(), uint32_t(page.size()), DsPagePackLib());
    for (auto _ : aState) {
        CDsMemArchive in(record.Written().data(), record.Written().size());
        std::vector<uint8_t> back;
        DsReadPackedRecord(in, back, DsPagePackLib());
        benchmark::DoNotOptimize(back.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(page.size()));
}

void Uncompress(benchmark::State& aState)
{
    std::vector<uint8_t> page = Page();
    std::vector<uint8_t> packed(page.size());
    uLongf packedLength = packed.size();
    // packedLength goes in as the capacity and comes out as the packed size. The vector is not
    // trimmed, so uncompress is given packedLength and not packed.size().
    compress2(packed.data(), &packedLength, page.data(), page.size(), Z_DEFAULT_COMPRESSION);
    for (auto _ : aState) {
        std::vector<uint8_t> back(page.size(), 0); // zero-filled as the record reader's
        uLongf length = back.size();
        uncompress(back.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(back.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(page.size()));
}

constexpr int kSkinW = 1024;
constexpr int kSkinH = 768;

// A skin: magenta outside rounded corners and in a grid of holes.
bool Hole(int aX, int aY)
{
    // cx and cy tell how far a pixel lies beyond the corner circle's centre, and are 0 between the
    // corners. Pixel (0, 0) gives 1600 + 1600, over the limit, and is a hole; (0, 100) gives
    // exactly 1600 and stays. The second test cuts holes 13 pixels wide and 7 high.
    int cx = aX < 40 ? 40 - aX : aX >= kSkinW - 40 ? aX - (kSkinW - 41) : 0;
    int cy = aY < 40 ? 40 - aY : aY >= kSkinH - 40 ? aY - (kSkinH - 41) : 0;
    return cx * cx + cy * cy > 1600 || (aX % 64 > 50 && aY % 48 > 40);
}

void BitmapToRegionSkin(benchmark::State& aState)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The negative height makes the rows top-down, so row y starts at y * kSkinW and the picture
    // matches the plain array in PixmanRegionRuns.
    info.bmiHeader = BITMAPINFOHEADER{40, kSkinW, -kSkinH, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap: bits is valid until skin is deleted, and the DC can
    // go earlier.
    HBITMAP skin = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < kSkinH; ++y)
        for (int x = 0; x < kSkinW; ++x)
            px[size_t(y) * kSkinW + x] = Hole(x, y) ? 0x00FF00FFu : 0x00336699u;
    DeleteDC(dc);
    for (auto _ : aState) {
        // A COLORREF has red in its low byte while the pixels have blue there. Magenta reads the
        // same in both orders, so the key matches 0x00FF00FF; another colour would need its bytes
        // swapped.
        HRGN region = BitmapToRegion(skin, RGB(255, 0, 255), 0);
        // The region is released within the round, so its deletion is part of the time, as
        // pixman_region32_fini is in the reference.
        DeleteObject(region);
    }
    DeleteObject(skin);
}

void PixmanRegionRuns(benchmark::State& aState)
{
    std::vector<uint32_t> px(size_t(kSkinW) * kSkinH);
    for (int y = 0; y < kSkinH; ++y)
        for (int x = 0; x < kSkinW; ++x)
            px[size_t(y) * kSkinW + x] = Hole(x, y) ? 0x00FF00FFu : 0x00336699u;
    for (auto _ : aState) {
        // The same scan over the same pixels, the runs handed to pixman at once.
        std::vector<pixman_box32_t> runs;
        // Skips magenta, then collects pixels up to the next magenta one, giving boxes one row
        // high with an exclusive right edge. Row 0 yields the single box from 40 to 984.
        for (int y = 0; y < kSkinH; ++y) {
            const uint32_t* row = px.data() + size_t(y) * kSkinW;
            int x = 0;
            while (x < kSkinW) {
                while (x < kSkinW && row[x] == 0x00FF00FFu)
                    ++x;
                int start = x;
                while (x < kSkinW && row[x] != 0x00FF00FFu)
                    ++x;
                // A row that ends in magenta leaves start and x both at kSkinW; the test keeps
                // that empty run out of the list.
                if (x > start)
                    runs.push_back(pixman_box32_t{start, y, x, y + 1});
            }
        }
        pixman_region32_t region;
        // pixman copies the boxes and joins those that fit together, so the runs can be handed
        // over row by row, unmerged.
        pixman_region32_init_rects(&region, runs.data(), int(runs.size()));
        pixman_region32_fini(&region);
    }
}

} // namespace

// Benchmarks run in the order they are registered, which puts each component figure directly above
// its reference.
BENCHMARK(JpegBody)->Unit(benchmark::kMillisecond);
BENCHMARK(TurboJpegPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(PngBody)->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(PackRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(Compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(UnpackRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(Uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapToRegionSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanRegionRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
