// Packing a 50 MB log: CLogZipper (an archive entry through minizip, 2,048-byte reads) beside zlib's raw deflate of
// the same file at the same level, read in the same blocks, with the CRC and the output file an archive needs.
// Both read the file from the page cache.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "LogZipper.h"

namespace {

// 50u << 20 is 52,428,800 bytes. The writer stops after the line that reaches this mark, so the
// file can run past it by part of a line.
constexpr size_t kLogBytes = 50u << 20;

// The first call writes the log and later calls return the same path. Both benchmarks call it
// before their loops, so the writing is not timed; the stream closes with the inner block, before
// the path is handed out.
const std::string& LogFile()
{
    static std::string path;
    if (path.empty()) {
        std::string folder = (std::filesystem::temp_directory_path() / "kwbenchzipXXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs a writable, null-terminated copy of the
        // name.
        std::vector<char> name(folder.begin(), folder.end());
        name.push_back('\0');
        folder = ::mkdtemp(name.data());
        path = folder + "/MeetCore.exe_info_20260101_1.1.log";
        std::ofstream out(path, std::ios::binary);
        char line[256];
        size_t written = 0;
        for (unsigned n = 0; written < kLogBytes; ++n) {
            // The counter n serves as milliseconds: n = 61234 prints 12:01:01.234. The product
            // wraps at 32 bits and is masked to 24, so it fits the six hex digits.
            int len = std::snprintf(line, sizeof(line),
                                    "$20260101 12:%02u:%02u.%03u 4242 info: CKwConfSession::OnData, channel=%u "
                                    "bytes=%u seq=%u this=0x55d0c0%06x\r\n",
                                    (n / 60000) % 60, (n / 1000) % 60, n % 1000, n % 7, 100 + n % 1400, n,
                                    (n * 2654435761u) & 0xFFFFFF);
            out.write(line, len);
            written += static_cast<size_t>(len);
        }
    }
    return path;
}

void BM_LogZipper(benchmark::State& aState)
{
    const std::string log = KwPlatformFromNativePath(LogFile().c_str());
    const std::string zip = log.substr(0, log.rfind('\\')) + "\\bench.zip";
    for (auto _ : aState) {
        // Opening and closing the archive are part of the timed work, and the chain stops at the
        // first step that fails.
        CLogZipper zipper;
        if (!zipper.OpenZip(zip.c_str(), nullptr, false) || !zipper.AddFileToZip(log.c_str(), true) ||
            !zipper.CloseZip())
            aState.SkipWithError("packing failed");
    }
    // Throughput counts input bytes, not packed ones, which keeps both benchmarks on one scale.
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * std::filesystem::file_size(LogFile())));
}
BENCHMARK(BM_LogZipper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ZlibDeflate(benchmark::State& aState)
{
    const std::string& log = LogFile();
    const std::string packed = log.substr(0, log.rfind('/')) + "/bench.deflate";
    std::vector<unsigned char> out(1 << 16);
    for (auto _ : aState) {
        FILE* in = std::fopen(log.c_str(), "rb");
        FILE* file = std::fopen(packed.c_str(), "wb");
        uLong crc = crc32(0L, Z_NULL, 0);
        z_stream stream{};
        // Negative window bits give raw deflate with no zlib header or checksum, hence the
        // separate CRC.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        unsigned char block[2048];
        size_t total = 0;
        for (;;) {
            size_t n = std::fread(block, 1, sizeof(block), in);
            crc = crc32(crc, block, static_cast<uInt>(n));
            stream.next_in = block;
            stream.avail_in = static_cast<uInt>(n);
            // The read of 0 bytes at the end of the file finishes the stream; the CRC is unchanged
            // by it.
            int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            // A completely filled output buffer may mean more is pending, so deflate is called
            // again until it leaves room.
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                deflate(&stream, flush);
                total += out.size() - stream.avail_out;
                std::fwrite(out.data(), 1, out.size() - stream.avail_out, file);
            } while (stream.avail_out == 0);
            if (n == 0)
                break;
        }
        deflateEnd(&stream);
        std::fclose(in);
        std::fclose(file);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(crc);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * std::filesystem::file_size(LogFile())));
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
