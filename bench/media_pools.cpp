// Allocation and free through the media runtime's default pool beside glibc malloc, jemalloc and mimalloc, one
// and eight threads, in one run. Each allocator is reached through its own entry points (glibc's __libc_malloc,
// jemalloc's mallocx, mimalloc's mi_malloc), so which one the program's own malloc is does not matter.
//   media_pools --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZrMempool.h"

extern "C" void* __libc_malloc(size_t aSize);
extern "C" void __libc_free(void* aBlock);

namespace {

struct Allocator
{
    const char* name;
    void* (*alloc)(size_t);
    void (*release)(void*);
};

void* PoolAlloc(size_t aSize)
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}
void PoolFree(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}
void* JeAlloc(size_t aSize)
{
    return mallocx(aSize, 0);
}
void JeFree(void* aBlock)
{
    dallocx(aBlock, 0);
}

const Allocator kAllocators[] = {
    {"pool", &PoolAlloc, &PoolFree},
    {"glibc", &__libc_malloc, &__libc_free},
    {"jemalloc", &JeAlloc, &JeFree},
    {"mimalloc", &mi_malloc, &mi_free},
};

// One block of one size, allocated, touched and freed: the per-thread fast path.
void Pair(benchmark::State& aState, const Allocator* aAllocator, size_t aSize)
{
    for (auto _ : aState) {
        void* block = aAllocator->alloc(aSize);
        static_cast<volatile char*>(block)[0] = 1;
        aAllocator->release(block);
    }
    aState.SetItemsProcessed(aState.iterations());
}

// 64 blocks of one size alive at once, then freed in the order they came.
void Batch(benchmark::State& aState, const Allocator* aAllocator, size_t aSize)
{
    void* blocks[64];
    for (auto _ : aState) {
        for (void*& b : blocks) {
            b = aAllocator->alloc(aSize);
            static_cast<volatile char*>(b)[0] = 1;
        }
        for (void* b : blocks) {
            aAllocator->release(b);
        }
    }
    aState.SetItemsProcessed(aState.iterations() * 64);
}

// A ring of 1024 live blocks of random sizes from 16 B to 64 KiB; each step replaces the oldest.
void Mixed(benchmark::State& aState, const Allocator* aAllocator)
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
            aAllocator->release(slot);
        }
        slot = aAllocator->alloc(sizes[step & 4095]);
        static_cast<volatile char*>(slot)[0] = 1;
        ++step;
    }
    for (void* b : ring) {
        if (b != nullptr) {
            aAllocator->release(b);
        }
    }
    aState.SetItemsProcessed(aState.iterations());
}

std::string SizeName(size_t aSize)
{
    return aSize >= 1024 ? std::to_string(aSize >> 10) + "KiB" : std::to_string(aSize) + "B";
}

int Register()
{
    for (const Allocator& a : kAllocators) {
        for (const int threads : {1, 8}) {
            for (const size_t size : {16, 64, 256, 1024, 4096, 16384, 65536}) {
                benchmark::RegisterBenchmark(("pair/" + SizeName(size) + "/" + a.name).c_str(), Pair, &a, size)
                    ->Threads(threads)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("batch/" + SizeName(size) + "/" + a.name).c_str(), Batch, &a, size)
                    ->Threads(threads)
                    ->UseRealTime();
            }
            benchmark::RegisterBenchmark((std::string("mixed/16B-64KiB/") + a.name).c_str(), Mixed, &a)
                ->Threads(threads)
                ->UseRealTime();
        }
    }
    return 0;
}

const int g_registered = Register();

} // namespace

BENCHMARK_MAIN();
