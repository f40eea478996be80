// The base library's file streams beside dd, on the same file of the same disk: 256 MiB written in records of
// 1 KiB, 64 KiB and 1 MiB and flushed to the disk (dd conv=fsync, as the output stream syncs when it closes), then
// read back (the input stream through its 256 KiB mapped windows, dd with 256 KiB blocks to /dev/null).
// The file lies in env KW_BENCH_DIR, else the current folder (the build folder), and is removed at the end.
//   media_files --benchmark_min_time=1x
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "ZrFileStream.h"

namespace {

constexpr size_t kTotal = 256u << 20;

const std::string& BenchFile()
{
    static const std::string path = [] {
        const char* dir = std::getenv("KW_BENCH_DIR");
        return std::string(dir != nullptr && *dir != '\0' ? dir : ".") + "/media_files_bench.bin";
    }();
    return path;
}

void BM_ZrOutputStreamWrite(benchmark::State& aState)
{
    size_t record = static_cast<size_t>(aState.range(0));
    std::vector<char> data(record, 'z');
    for (auto _ : aState) {
        ZrFileOutputStream stream(ZrStringA(BenchFile().c_str()), 0);
        for (size_t done = 0; done < kTotal; done += record)
            stream.Write(data.data(), static_cast<DWORD>(record));
    } // the destructor writes the rest and syncs
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * kTotal));
}
BENCHMARK(BM_ZrOutputStreamWrite)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DdWrite(benchmark::State& aState)
{
    size_t record = static_cast<size_t>(aState.range(0));
    std::vector<std::string> argv = {"dd",
                                     "if=/dev/zero",
                                     "of=" + BenchFile(),
                                     "bs=" + std::to_string(record),
                                     "count=" + std::to_string(kTotal / record),
                                     "conv=fsync",
                                     "status=none"};
    for (auto _ : aState) {
        if (KwTestRunCommand(argv).status != 0)
            aState.SkipWithError("dd failed");
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * kTotal));
}
BENCHMARK(BM_DdWrite)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ZrInputStreamRead(benchmark::State& aState)
{
    std::vector<char> buffer(256 << 10);
    for (auto _ : aState) {
        ZrFileInputStream stream(ZrStringA(BenchFile().c_str()));
        size_t total = 0;
        while (DWORD got = stream.Read(buffer.data(), static_cast<DWORD>(buffer.size())))
            total += got;
        if (total != kTotal)
            aState.SkipWithError("short read");
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * kTotal));
}
BENCHMARK(BM_ZrInputStreamRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DdRead(benchmark::State& aState)
{
    std::vector<std::string> argv = {"dd", "if=" + BenchFile(), "of=/dev/null", "bs=256K", "status=none"};
    for (auto _ : aState) {
        if (KwTestRunCommand(argv).status != 0)
            aState.SkipWithError("dd failed");
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * kTotal));
}
BENCHMARK(BM_DdRead)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(BenchFile().c_str());
    return 0;
}
