// Document creation's and the metafile engine's hot paths beside their references, in one run:
//   ConvertToEmf (a 4 MB enhanced metafile without private records) / Memcpy of the same bytes (goal: within 2x);
//   CompressData (DsCompressData of a 4 MB metafile-like page) / Compress2 (zlib at the level kwpack uses);
//   BmpToJpeg (DsBmpToJpeg of a 1920x1080 24-bit bitmap) / TurboJpeg (tjCompress2, quality 75, 4:2:0).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "CDsDocument.h"
#include "CDsImfEngine.h"
#include "CDsPage.h"
#include "DsImportFunctions.h"
#include "KwGdiTypes.h"

namespace {

// This is the room for the records, not the final size: Metafile() fits 4,095 records of 1,024
// bytes and trims the result to 4,193,408 bytes.
constexpr size_t kMetafileBytes = 4u << 20;
constexpr int kW = 1920;
constexpr int kH = 1080;

// Writes four bytes in the machine's byte order at a byte offset, which need not be aligned. There
// is no bounds check: aAt + 4 must not pass the end of the vector.
void Put(std::vector<uint8_t>& aOut, size_t aAt, uint32_t aValue)
{
    std::memcpy(aOut.data() + aAt, &aValue, 4);
}

// A header, polyline-like records of 1 KB with varied coordinates, and the end record.
std::vector<uint8_t> Metafile()
{
    std::vector<uint8_t> emf(kMetafileBytes, 0);
    Put(emf, 0, 1);
    Put(emf, 4, 108);
    Put(emf, 40, 0x464D4520);
    size_t at = 108;
    // Starts at 2 to count the header and the end record, which the loop does not add.
    uint32_t records = 2;
    uint32_t seed = 1;
    // The extra 20 bytes keep room for the end record after the last full one.
    while (at + 1024 + 20 <= emf.size()) {
        Put(emf, at, 87);
        Put(emf, at + 4, 1024);
        for (size_t i = at + 8; i < at + 1024; i += 4) {
            // The fixed seed gives the same bytes on each call, so the benchmarks that call
            // Metafile() compare like with like. Bits 16 to 29 are taken because the low bits of
            // such a generator repeat quickly; values run from 0 to 16383.
            seed = seed * 1103515245u + 12345u;
            Put(emf, i, (seed >> 16) & 0x3FFF);
        }
        at += 1024;
        ++records;
    }
    Put(emf, at, 14);
    Put(emf, at + 4, 20);
    emf.resize(at + 20);
    // Size and record count go into the header last, since they are known once the loop has ended
    // and the vector is cut.
    Put(emf, 48, static_cast<uint32_t>(emf.size()));
    Put(emf, 52, records);
    return emf;
}

// Rows are padded to four bytes: 1920 * 24 bits gives (46080 + 31) / 32 * 4 = 5760 bytes, here
// without padding. The positive height in the header makes the rows bottom-up, so y = 0 is the
// lowest row.
std::vector<uint8_t> Bitmap()
{
    const size_t stride = ((size_t(kW) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> dib(40 + stride * kH);
    BITMAPINFOHEADER h{40, kW, kH, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = dib.data() + 40 + size_t(y) * stride + size_t(x) * 3;
            p[0] = static_cast<uint8_t>(x * 255 / kW);
            p[1] = static_cast<uint8_t>(y * 255 / kH);
            // Squares of 40 pixels add sharp edges to the smooth gradients: (40, 0) gets 200 and
            // (40, 40) gets 40.
            p[2] = static_cast<uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 40);
        }
    return dib;
}

void ConvertToEmf(benchmark::State& aState)
{
    const std::vector<uint8_t> emf = Metafile();
    CDsDocument doc(1, 1, "page.emf");
    CDsPage* page = doc.CreatePage();
    CDsImfEngine engine;
    for (auto _ : aState) {
        // The engine is kept between rounds, so it is reset to the page before each conversion.
        // Reset, archive set-up and the reserve are inside the timed loop.
        engine.ResetEngine(page);
        CDsMemArchive in(emf.data(), emf.size());
        CDsMemArchive out;
        out.Reserve(emf.size());
        engine.ConvertToEmf(in, out);
        benchmark::DoNotOptimize(out.Written().data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(emf.size()));
}

void Memcpy(benchmark::State& aState)
{
    const std::vector<uint8_t> emf = Metafile();
    for (auto _ : aState) {
        // The new vector is zero-filled before the copy, so the reference time covers allocation
        // and filling as well as memcpy.
        std::vector<uint8_t> out(emf.size());
        std::memcpy(out.data(), emf.data(), emf.size());
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(emf.size()));
}

void CompressData(benchmark::State& aState)
{
    const std::vector<uint8_t> emf = Metafile();
    // Kept across rounds, unlike the vector in Compress2, which is made anew each time.
    std::vector<uint8_t> packed;
    for (auto _ : aState) {
        if (DsCompressData(packed, emf.data(), static_cast<uint32_t>(emf.size())) != kDsCompressed)
            aState.SkipWithError("not compressed");
        benchmark::DoNotOptimize(packed.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(emf.size()));
}

void Compress2(benchmark::State& aState)
{
    const std::vector<uint8_t> emf = Metafile();
    for (auto _ : aState) {
        std::vector<uint8_t> packed(emf.size());
        // compress2 reads the buffer's capacity from length and puts the packed size there. The
        // buffer is no larger than the input, so data that did not shrink would end in the error
        // branch.
        uLongf length = packed.size();
        if (compress2(packed.data(), &length, emf.data(), emf.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
            aState.SkipWithError("compress2");
        packed.resize(length);
        benchmark::DoNotOptimize(packed.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(emf.size()));
}

void BmpToJpeg(benchmark::State& aState)
{
    const std::vector<uint8_t> dib = Bitmap();
    std::vector<uint8_t> jpeg;
    for (auto _ : aState) {
        if (DsBmpToJpeg(jpeg, dib.data(), static_cast<uint32_t>(dib.size()), -1) != 1)
            aState.SkipWithError("not coded");
        benchmark::DoNotOptimize(jpeg.data());
    }
    // Items are pixels, 2,073,600 a round, so the rate does not depend on how small the JPEG comes
    // out.
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

void TurboJpeg(benchmark::State& aState)
{
    const std::vector<uint8_t> dib = Bitmap();
    const int stride = ((kW * 24 + 31) / 32) * 4;
    // One coder serves the whole loop, leaving its set-up out of the time.
    tjhandle coder = tjInitCompress();
    for (auto _ : aState) {
        // A null pointer lets the library allocate the output, so it must go back through tjFree
        // in the same round.
        unsigned char* jpeg = nullptr;
        unsigned long length = 0;
        // Bottom-up BGR rows, as the bitmap holds them.
        if (tjCompress2(coder, dib.data() + 40, kW, stride, kH, TJPF_BGR, &jpeg, &length, TJSAMP_420, 75,
                        TJFLAG_BOTTOMUP) != 0)
            aState.SkipWithError("tjCompress2");
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
    }
    tjDestroy(coder);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

} // namespace

BENCHMARK(ConvertToEmf)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(CompressData)->Unit(benchmark::kMillisecond);
BENCHMARK(Compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BmpToJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(TurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
