// Encoding speed of our H.263 encoder and of libavcodec's (the ffmpeg program, one thread) on the same synthetic
// pictures at the same bitrate; each reports frames per second, the bitrate reached and the luma+chroma PSNR.
// libavcodec's time is that of the clip read six times over minus that of one picture, so that the program's start
// does not count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Encodec.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestVideoFrames.h"

namespace {

// libavcodec's timed run reads the clip this many times over, so that the program's start weighs little.
constexpr int kLoops = 6;

struct Clip
{
    int width, height, pictures, bitrate;
    std::vector<std::vector<uint8_t>> frames; // encoder layout
    std::string dir, rawPath; // I420 for ffmpeg
    ~Clip()
    {
        if (!dir.empty())
            KwTestRemoveTree(dir);
    }
};

Clip& GetClip(int aWidth, int aHeight)
{
    static std::map<int, Clip> clips;
    Clip& c = clips[aWidth];
    if (!c.frames.empty())
        return c;
    c.width = aWidth;
    c.height = aHeight;
    c.pictures = aWidth >= 704 ? 30 : 60;
    c.bitrate = aWidth >= 704 ? 1536000 : 384000;
    c.dir = KwTestMakeTempDir("benchh263");
    c.rawPath = c.dir + "/src.yuv";
    std::ofstream raw(c.rawPath, std::ios::binary);
    for (int i = 0; i < c.pictures; ++i) {
        c.frames.push_back(KwTestMovingPicture(aWidth, aHeight, i));
        std::vector<uint8_t> i420 = KwTestSwapChroma(c.frames.back().data(), aWidth, aHeight);
        raw.write(reinterpret_cast<const char*>(i420.data()), static_cast<std::streamsize>(i420.size()));
    }
    return c;
}

double Seconds(const std::vector<std::string>& aArgv)
{
    auto start = std::chrono::steady_clock::now();
    KwTestRunCommand(aArgv);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_H263Ours(benchmark::State& aState)
{
    Clip& c = GetClip(static_cast<int>(aState.range(0)), static_cast<int>(aState.range(1)));
    Encodec core;
    core.Init();
    std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS);
    std::vector<int32_t> sizes(H263_MAX_PAYLOADS);
    size_t bytes = static_cast<size_t>(c.width) * c.height * 3 / 2;
    for (auto _ : aState) {
        core.SetSize(c.width, c.height);
        core.Configure(0, c.bitrate, 15, 40);
        for (const auto& f : c.frames)
            core.EncodeFrame(f.data(), pointers.data(), sizes.data());
    }
    // Bitrate and PSNR (our reconstruction, which decoders reproduce to within 60 dB) from one more, untimed pass.
    double psnr = 0, coded = 0;
    core.SetSize(c.width, c.height);
    core.Configure(0, c.bitrate, 15, 40);
    for (const auto& f : c.frames) {
        core.EncodeFrame(f.data(), pointers.data(), sizes.data());
        for (int k = 0; k < H263_MAX_PAYLOADS && sizes[k] > 0; ++k)
            coded += sizes[k];
        psnr += KwTestPsnr(core.Reference(), f.data(), bytes);
    }
    aState.counters["fps"] =
        benchmark::Counter(static_cast<double>(c.pictures) * aState.iterations(), benchmark::Counter::kIsRate);
    aState.counters["kbps"] = coded * 8 * 15 / c.pictures / 1000;
    aState.counters["psnr"] = psnr / c.pictures;
}

void BM_H263Libavcodec(benchmark::State& aState)
{
    Clip& c = GetClip(static_cast<int>(aState.range(0)), static_cast<int>(aState.range(1)));
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::string out = c.dir + "/ref.263";
    auto argv = [&](int aPictures, int aLoops = 1) {
        return std::vector<std::string>{"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-stream_loop",
                                        std::to_string(aLoops - 1),
                                        "-f",
                                        "rawvideo",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-s",
                                        size,
                                        "-r",
                                        "15",
                                        "-i",
                                        c.rawPath,
                                        "-frames:v",
                                        std::to_string(aPictures),
                                        "-threads",
                                        "1",
                                        "-c:v",
                                        "h263",
                                        "-b:v",
                                        std::to_string(c.bitrate),
                                        "-g",
                                        "40",
                                        "-f",
                                        "h263",
                                        out};
    };
    if (KwTestFindProgram("ffmpeg").empty()) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    for (auto _ : aState) {
        double all = Seconds(argv(c.pictures * kLoops, kLoops));
        double one = Seconds(argv(1));
        aState.SetIterationTime(std::max(1e-6, all - one));
    }
    // Bitrate and PSNR of its stream, decoded by ffmpeg.
    Seconds(argv(c.pictures));
    std::ifstream coded(out, std::ios::binary | std::ios::ate);
    double codedBytes = static_cast<double>(coded.tellg());
    std::string decodedPath = c.dir + "/ref.yuv";
    KwTestRunCommand({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "h263", "-i", out, "-f", "rawvideo", "-pix_fmt",
                      "yuv420p", decodedPath});
    std::ifstream in(decodedPath, std::ios::binary);
    std::vector<uint8_t> decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t bytes = static_cast<size_t>(c.width) * c.height * 3 / 2;
    double psnr = 0;
    int n = 0;
    for (int i = 0; i < c.pictures && (i + 1) * bytes <= decoded.size(); ++i, ++n) {
        std::vector<uint8_t> i420 = KwTestSwapChroma(c.frames[static_cast<size_t>(i)].data(), c.width, c.height);
        psnr += KwTestPsnr(decoded.data() + i * bytes, i420.data(), bytes);
    }
    aState.counters["fps"] = benchmark::Counter(static_cast<double>(c.pictures * kLoops - 1) * aState.iterations(),
                                                benchmark::Counter::kIsRate);
    aState.counters["kbps"] = codedBytes * 8 * 15 / c.pictures / 1000;
    aState.counters["psnr"] = n > 0 ? psnr / n : 0;
}

} // namespace

BENCHMARK(BM_H263Ours)->Args({352, 288})->Args({704, 576})->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_H263Libavcodec)
    ->Args({352, 288})
    ->Args({704, 576})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
