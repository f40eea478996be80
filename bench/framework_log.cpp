// Log lines per second: TraceString with LOG_BUFFER_LINE 1 and 100, from 1 and 8 threads, beside raw fwrite of
// lines of the same size to a file. The log writes into a private folder set up through the settings file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KwLog.h"

namespace {

std::string g_Dir;

int g_nBufferLines = -1;

// Re-creates the log only when the setting changes: the benchmark calls its function several times.
void UseSettings(int aBufferLines)
{
    if (aBufferLines == g_nBufferLines)
        return;
    g_nBufferLines = aBufferLines;
    if (g_Dir.empty()) {
        char szTemplate[] = "/tmp/kwbenchlogXXXXXX";
        g_Dir = ::mkdtemp(szTemplate);
        std::filesystem::create_directories(g_Dir + "/conf");
        std::filesystem::current_path(g_Dir);
    }
    std::ofstream(g_Dir + "/conf/vtorel.ini")
        << "[LOG]\nLOG_DIR=" << g_Dir << "/logs\nLOG_BUFFER_LINE=" << aBufferLines << "\nLOG_FILE_SIZE=2000000000\n";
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
BENCHMARK(BM_TraceString)->Arg(1)->Arg(100)->Threads(1)->Threads(8)->UseRealTime();

void BM_RefFwrite(benchmark::State& state)
{
    FILE* pFile = ::fopen("/tmp/kwbench_fwrite.log", "wb");
    const char line[] = "$20261216 19:00:00.000 12345 info: CKwBench::TraceString, a line of ordinary length with a "
                        "value=12345 this=0x7ffd12345678\r\n";
    for (auto _ : state)
        ::fwrite(line, 1, sizeof(line) - 1, pFile);
    ::fclose(pFile);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefFwrite);

} // namespace

BENCHMARK_MAIN();
