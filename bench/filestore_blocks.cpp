// A 64 MiB file in 64 KiB blocks: written through the block store until its read/write thread has put every block
// into the cache file, and read back from the cache file through range reads; beside dd writing and reading the
// same bytes with the same block size in the same folder. Both sides go through the page cache (no sync), so the
// ratio shows what the store adds to the file system's own cost.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FileStore.h"
#include "IFileStore.h"
#include "KwEventQueue.h"
#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "KwThreadManager.h"

namespace {

constexpr DWORD kBlock = 64 * 1024;
constexpr DWORD kBlocks = 1024;
constexpr int64_t kFileBytes = static_cast<int64_t>(kBlock) * kBlocks;

std::string g_folder;
DWORD g_nextFile = 1;

std::string Pattern()
{
    std::string bytes(kFileBytes, '\0');
    for (int64_t i = 0; i < kFileBytes; ++i) {
        bytes[i] = static_cast<char>((i * 31 + (i >> 16)) & 0xFF);
    }
    return bytes;
}

const std::string& Bytes()
{
    static const std::string bytes = Pattern();
    return bytes;
}

// Waits until the store's thread ran everything queued so far, and lets its reports in.
void Settle()
{
    struct CMark : public IKwEvent
    {
        int OnEventFire() override { return 0; }
    };
    (void)CFileStore::Instance()->PostToReadwr(new CMark(), TRUE); // a barrier: it only has to have run
    IKwEventQueue* queue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_MAIN);
    while (queue->GetPendingEventsCount() != 0) {
        KwPlatformPumpUntil([] { return false; }, 1);
    }
}

FMFileID NewFile()
{
    FMFileID id = {0xB0000000u + g_nextFile++, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    return id;
}

void WriteFile(const FMFileID& aId)
{
    IFileStore* store = CFileStore::Instance();
    const std::string& bytes = Bytes();
    for (DWORD i = 0; i < kBlocks; ++i) {
        IFMBlock* block = NULL;
        store->GetFileBlock(block, aId, i + 1, TRUE);
        CKwMessageBlock piece(kBlock, bytes.data() + static_cast<size_t>(i) * kBlock, CKwMessageBlock::DONT_DELETE,
                              kBlock);
        if (block->WriteData(kBlock, 0, piece) != 0) {
            std::abort();
        }
        block->ReleaseReference();
    }
    Settle();
}

void RemoveFile(const FMFileID& aId)
{
    IFMFile* file = NULL;
    CFileStore::Instance()->RemoveFile(aId, file);
    if (file != NULL) {
        file->ReleaseReference();
    }
    Settle();
}

int Shell(const std::string& aCommand)
{
    int rc = std::system(aCommand.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void BM_StoreWrite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const FMFileID id = NewFile();
        state.ResumeTiming();
        WriteFile(id);
        state.PauseTiming();
        RemoveFile(id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// The blocks leave memory by the store's own idle rule (the clock moved past it), so every range read goes to the
// cache file.
void BM_StoreRead(benchmark::State& state)
{
    IFileStore* store = CFileStore::Instance();
    const FMFileID id = NewFile();
    WriteFile(id);
    for (auto _ : state) {
        state.PauseTiming();
        KwPlatformClockAdvance(310000);
        IFMBlock* last = NULL;
        store->GetFileBlock(last, id, kBlocks, FALSE);
        while (last->IsInMemory()) {
            KwPlatformPumpUntil([last] { return !last->IsInMemory(); }, 10);
        }
        last->ReleaseReference();
        state.ResumeTiming();
        for (DWORD i = 0; i < kBlocks; ++i) {
            IFMBlock* block = NULL;
            store->GetFileBlock(block, id, i + 1, FALSE);
            CKwMessageBlock* data = NULL;
            if (block->ReadData(0, kBlock, data) != 0) {
                std::abort();
            }
            benchmark::DoNotOptimize(data->GetTopLevelReadPtr());
            data->DestroyChained();
            block->ReleaseReference();
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    RemoveFile(id);
}

void BM_DdWrite(benchmark::State& state)
{
    const std::string source = g_folder + "/source.bin";
    std::ofstream(source, std::ios::binary) << Bytes();
    const std::string command = "dd if='" + source + "' of='" + g_folder + "/dd.bin' bs=64K status=none";
    for (auto _ : state) {
        if (Shell(command) != 0) {
            state.SkipWithError("dd failed");
            break;
        }
        state.PauseTiming();
        Shell("rm -f '" + g_folder + "/dd.bin'");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_DdRead(benchmark::State& state)
{
    const std::string file = g_folder + "/dd.bin";
    std::ofstream(file, std::ios::binary) << Bytes();
    const std::string command = "dd if='" + file + "' of=/dev/null bs=64K status=none";
    for (auto _ : state) {
        if (Shell(command) != 0) {
            state.SkipWithError("dd failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_folder = KwTestMakeTempDir("kwstorebench");
    if (g_folder.empty()) {
        return 1;
    }
    // The store's cache and dd's files share the one folder, so both sides meet the same disk.
    setenv("KW_CACHE_DRIVES", g_folder.c_str(), 1);
    Bytes();
    CKwThreadManager::Instance();
    CFileStore::Instance()->Initialize("", 1, FALSE);
    benchmark::RunSpecifiedBenchmarks();
    CFileStore::Instance()->UnInitialize();
    KwTestRemoveTree(g_folder);
    benchmark::Shutdown();
    return 0;
}
