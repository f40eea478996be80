// The runtime's formatter beside glibc's snprintf on typical log formats, and whole log lines to a file (one
// write per line under the log's lock), from one and from four threads.
//   media_log --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZrLog.h"
#include "ZrSnprintf.h"

namespace {

// Measures the cost of formatting a message alone, then of writing a whole line to a log file. The
// formatting pairs give both formatters the same values and a stack buffer, and keep only the
// returned length. The file case shares one log among its threads, with thread 0 creating and
// removing it.
void BM_ZrSnprintfInts(benchmark::State& aState)
{
    char out[256];
    for (auto _ : aState) {
        int n = ZR_SNPRINTF_A(out, sizeof(out), "frame %d of %u, pts %I64d, flags 0x%08x", 1234, 5678u, 9000000000LL,
                              0xbeef);
        benchmark::DoNotOptimize(n);
    }
}

void BM_GlibcSnprintfInts(benchmark::State& aState)
{
    char out[256];
    for (auto _ : aState) {
        // glibc spells the 64-bit conversion %lld; the %I64d of the other case is the Microsoft
        // form and means something else to glibc.
        int n = std::snprintf(out, sizeof(out), "frame %d of %u, pts %lld, flags 0x%08x", 1234, 5678u, 9000000000LL,
                              0xbeef);
        benchmark::DoNotOptimize(n);
    }
}

void BM_ZrSnprintfMixed(benchmark::State& aState)
{
    char out[256];
    for (auto _ : aState) {
        int n = ZR_SNPRINTF_A(out, sizeof(out), "%s: %dx%d at %.2f fps, %g kbit/s", "camera", 1280, 720, 29.97, 1536.5);
        benchmark::DoNotOptimize(n);
    }
}

void BM_GlibcSnprintfMixed(benchmark::State& aState)
{
    char out[256];
    for (auto _ : aState) {
        int n = std::snprintf(out, sizeof(out), "%s: %dx%d at %.2f fps, %g kbit/s", "camera", 1280, 720, 29.97, 1536.5);
        benchmark::DoNotOptimize(n);
    }
}

std::string g_logPath;

void BM_LogLineToFile(benchmark::State& aState)
{
    // The benchmark threads wait for one another on entering and leaving the loop, so the log
    // exists before any line is written and goes only after the last.
    if (aState.thread_index() == 0) {
        char folder[] = "/tmp/zrlogbenchXXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        g_logPath = std::string(folder) + "/bench.log";
        ZR_CREATE_FILE_LOG(g_logPath.c_str());
    }
    for (auto _ : aState)
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "frame %d decoded in %d us", 1234, 567);
    aState.SetItemsProcessed(aState.iterations());
    if (aState.thread_index() == 0) {
        ZR_DISABLE_LOG();
        std::remove(g_logPath.c_str());
        // Removed last, as a folder must be empty to be removed.
        std::remove(g_logPath.substr(0, g_logPath.rfind('/')).c_str());
    }
}

} // namespace

BENCHMARK(BM_ZrSnprintfInts);
BENCHMARK(BM_GlibcSnprintfInts);
BENCHMARK(BM_ZrSnprintfMixed);
BENCHMARK(BM_GlibcSnprintfMixed);
// Wall time includes waiting for the lock, which CPU time would miss.
BENCHMARK(BM_LogLineToFile)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
