// Log lines per second: TraceString with LOG_BUFFER_LINE 1 and 100, from 1 and 8 threads, beside raw buffered
// fwrite of lines of the same size and spdlog's basic file sink. The log writes into a private folder set up
// through the settings file.
#include <benchmark/benchmark.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "KwLog.h"

namespace {

std::string g_Dir;

int g_nBufferLines = -1;

const std::string& BenchDir()
{
    if (g_Dir.empty()) {
        char szTemplate[] = "/tmp/kwbenchlogXXXXXX";
        g_Dir = ::mkdtemp(szTemplate);
        std::filesystem::create_directories(g_Dir + "/conf");
        std::filesystem::current_path(g_Dir);
    }
    return g_Dir;
}

// Re-creates the log only when the setting changes: the benchmark calls its function several times. Each
// setting logs into its own folder: the writers of a process are kept by path, so a second log object on the
// same path would reuse the first one's writer and its lines per write.
void UseSettings(int aBufferLines)
{
    if (aBufferLines == g_nBufferLines)
        return;
    g_nBufferLines = aBufferLines;
    const std::string& dir = BenchDir();
    std::ofstream(dir + "/conf/vtorel.ini") << "[LOG]\nLOG_DIR=" << dir << "/logs" << aBufferLines
                                            << "\nLOG_BUFFER_LINE=" << aBufferLines << "\nLOG_FILE_SIZE=2000000000\n";
    CKwLog::Destroy();
    CKwLog::Instance();
}

void BM_TraceString(benchmark::State& state)
{
    if (state.thread_index() == 0)
        UseSettings((int)state.range(0));
    for (auto _ : state)
        KW_INFO_TRACE("CKwBench::TraceString, a line of ordinary length with a value=" << 12345 << " this="
                                                                                       << (const void*)&state);
    state.SetItemsProcessed(state.iterations());
}
// Every case writes a tenth of a second's lines: with repetitions, longer cases wrote gigabytes, and the kernel's
// writeback of them (the folder is on disk) stalled whichever case ran then.
constexpr double kMinTime = 0.1;

BENCHMARK(BM_TraceString)->Arg(1)->Arg(100)->Threads(1)->Threads(8)->UseRealTime()->MinTime(kMinTime);

const char kLine[] = "$20261216 19:00:00.000 12345 info: CKwBench::TraceString, a line of ordinary length with a "
                     "value=12345 this=0x7ffd12345678\r\n";

void BM_RefFwrite(benchmark::State& state)
{
    FILE* pFile = ::fopen((BenchDir() + "/fwrite.log").c_str(), "wb");
    for (auto _ : state)
        ::fwrite(kLine, 1, sizeof(kLine) - 1, pFile);
    ::fclose(pFile);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefFwrite)->MinTime(kMinTime);

// spdlog formats its own stamp, thread and level: the same work as a log line, through stdio's buffer.
std::shared_ptr<spdlog::logger> g_pSpdlog;

void BM_RefSpdlogBasicFile(benchmark::State& state)
{
    if (state.thread_index() == 0 && !g_pSpdlog) {
        g_pSpdlog = spdlog::basic_logger_mt("bench", BenchDir() + "/spdlog.log", true);
        g_pSpdlog->set_pattern("$%Y%m%d %H:%M:%S.%e %t %l: %v");
    }
    for (auto _ : state)
        g_pSpdlog->info("CKwBench::TraceString, a line of ordinary length with a value={} this={}", 12345,
                        (const void*)&state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefSpdlogBasicFile)->Threads(1)->Threads(8)->UseRealTime()->MinTime(kMinTime);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A run writes gigabytes of lines: its folder goes with it (the files still open are flushed into nothing).
    if (!g_Dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_Dir, ec);
    }
    return 0;
}
