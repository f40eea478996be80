// Allocation and free through the media runtime's default pool beside glibc malloc, jemalloc and mimalloc, one
// and eight threads, in one run. Each allocator is reached through its own entry points (glibc's malloc and free
// looked up in the C library itself, jemalloc's mallocx, mimalloc's mi_malloc), so which one the program's own
// malloc is does not matter: both other libraries replace it, and mimalloc also takes over __libc_malloc. Each case
// is compiled for its allocator, so every allocator is reached by one call into its library, none through an
// extra wrapper.
//   media_pools --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZrMempool.h"

namespace {

// glibc's own malloc and free, found in the C library's scope rather than the program's.
struct GlibcEntries
{
    void* (*malloc)(size_t);
    void (*free)(void*);
};
GlibcEntries FindGlibc()
{
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    GlibcEntries entries{};
    if (libc != nullptr) {
        entries.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
        entries.free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
    }
    Dl_info where{};
    if (entries.malloc == nullptr || entries.free == nullptr ||
        dladdr(reinterpret_cast<void*>(entries.malloc), &where) == 0 || where.dli_fname == nullptr ||
        std::strstr(where.dli_fname, "libc.so") == nullptr) {
        std::fprintf(stderr, "glibc's malloc not found\n");
        std::abort();
    }
    // glibc sets its malloc up on the first call and gives the calling thread its main arena without counting
    // it, as the main thread's. Made first by a worker, that worker's exit uncounts the main thread, and a later
    // exit aborts on the arena count; so the first call is made here, on the main thread.
    entries.free(entries.malloc(1));
    return entries;
}
const GlibcEntries g_glibc = FindGlibc();

struct PoolApi
{
    static constexpr const char* kName = "pool";
    static void* Alloc(size_t aSize) { return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize)); }
    static void Release(void* aBlock) { Zr_MempoolFree(nullptr, aBlock); }
};
struct GlibcApi
{
    static constexpr const char* kName = "glibc";
    static void* Alloc(size_t aSize) { return g_glibc.malloc(aSize); }
    static void Release(void* aBlock) { g_glibc.free(aBlock); }
};
struct JemallocApi
{
    static constexpr const char* kName = "jemalloc";
    static void* Alloc(size_t aSize) { return mallocx(aSize, 0); }
    static void Release(void* aBlock) { dallocx(aBlock, 0); }
};
struct MimallocApi
{
    static constexpr const char* kName = "mimalloc";
    static void* Alloc(size_t aSize) { return mi_malloc(aSize); }
    static void Release(void* aBlock) { mi_free(aBlock); }
};

// One block of one size, allocated, touched and freed: the per-thread fast path.
template <typename Api>
void Pair(benchmark::State& aState, size_t aSize)
{
    for (auto _ : aState) {
        void* block = Api::Alloc(aSize);
        static_cast<volatile char*>(block)[0] = 1;
        Api::Release(block);
    }
    aState.SetItemsProcessed(aState.iterations());
}

// 64 blocks of one size alive at once, then freed in the order they came.
template <typename Api>
void Batch(benchmark::State& aState, size_t aSize)
{
    void* blocks[64];
    for (auto _ : aState) {
        for (void*& b : blocks) {
            b = Api::Alloc(aSize);
            static_cast<volatile char*>(b)[0] = 1;
        }
        for (void* b : blocks) {
            Api::Release(b);
        }
    }
    aState.SetItemsProcessed(aState.iterations() * 64);
}

// A ring of 1024 live blocks of random sizes from 16 B to 64 KiB; each step replaces the oldest.
template <typename Api>
void Mixed(benchmark::State& aState)
{
    std::mt19937 random(77 + aState.thread_index());
    std::vector<size_t> sizes(4096);
    for (size_t& s : sizes) {
        s = size_t(16) << (random() % 13); // 16 B .. 64 KiB, each power of two as often
        s += random() % s;
    }
    std::vector<void*> ring(1024, nullptr);
    size_t step = 0;
    for (auto _ : aState) {
        void*& slot = ring[step & 1023];
        if (slot != nullptr) {
            Api::Release(slot);
        }
        slot = Api::Alloc(sizes[step & 4095]);
        static_cast<volatile char*>(slot)[0] = 1;
        ++step;
    }
    for (void* b : ring) {
        if (b != nullptr) {
            Api::Release(b);
        }
    }
    aState.SetItemsProcessed(aState.iterations());
}

std::string SizeName(size_t aSize)
{
    return aSize >= 1024 ? std::to_string(aSize >> 10) + "KiB" : std::to_string(aSize) + "B";
}

template <typename Api>
void RegisterFor()
{
    for (const int threads : {1, 8}) {
        for (const size_t size : {16, 64, 256, 1024, 4096, 16384, 65536}) {
            benchmark::RegisterBenchmark(("pair/" + SizeName(size) + "/" + Api::kName).c_str(), Pair<Api>, size)
                ->Threads(threads)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("batch/" + SizeName(size) + "/" + Api::kName).c_str(), Batch<Api>, size)
                ->Threads(threads)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark((std::string("mixed/16B-64KiB/") + Api::kName).c_str(), Mixed<Api>)
            ->Threads(threads)
            ->UseRealTime();
    }
}

int Register()
{
    RegisterFor<PoolApi>();
    RegisterFor<GlibcApi>();
    RegisterFor<JemallocApi>();
    RegisterFor<MimallocApi>();
    return 0;
}

const int g_registered = Register();

} // namespace

BENCHMARK_MAIN();
