// Copy, move and fill of the media runtime (every form and the dispatched exports) and the copy kernels of the
// media base library, beside glibc's memcpy/memmove/memset, at 64 B, 4 KiB, 1 MiB and 64 MiB. The two libraries
// export clashing names, so this program reaches them only through their form tables and dlsym, never by name.
//   media_memory --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "DrMemory.h"

std::vector<std::pair<std::string, uint32_t (*)(void*, const void*, uint32_t)>> ZrbaseCopyKernels();

namespace {

constexpr size_t kSizes[] = {64, 4096, 1u << 20, 64u << 20};

// Called through pointers, so the compiler cannot turn a fixed-size call into inline moves.
void* (*volatile g_pfnMemcpy)(void*, const void*, size_t) = &std::memcpy;
void* (*volatile g_pfnMemmove)(void*, const void*, size_t) = &std::memmove;
void* (*volatile g_pfnMemset)(void*, int, size_t) = &std::memset;

struct Buffers
{
    std::vector<uint8_t> src;
    std::vector<uint8_t> dst;
};

Buffers& Shared()
{
    static Buffers b{std::vector<uint8_t>((64u << 20) + 4096, 0x5A), std::vector<uint8_t>((64u << 20) + 4096, 0)};
    return b;
}

std::string SizeName(size_t aSize)
{
    if (aSize >= (1u << 20))
        return std::to_string(aSize >> 20) + "MiB";
    if (aSize >= 1024)
        return std::to_string(aSize >> 10) + "KiB";
    return std::to_string(aSize) + "B";
}

using Op = std::function<void(uint8_t* aDst, uint8_t* aSrc, size_t aSize)>;

void Register(const std::string& aName, Op aOp, bool aMove)
{
    for (const size_t size : kSizes) {
        benchmark::RegisterBenchmark((aName + "/" + SizeName(size)).c_str(), [aOp, size,
                                                                              aMove](benchmark::State& state) {
            Buffers& b = Shared();
            // A move shifts a range 33 bytes up inside one buffer (the backward path); copies and fills use two,
            // the destination half a page off the source's place in its page: the two buffers are mappings that start
            // at the same place in a page, and a copy whose loads meet its earlier stores' addresses modulo 4096 waits
            // on them.
            uint8_t* src = b.src.data() + 64;
            uint8_t* dst = aMove ? b.src.data() + 64 + 33 : b.dst.data() + 64 + 2048;
            for (auto _ : state) {
                aOp(dst, src, size);
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
        })->MinTime(size >= (64u << 20) ? 1.0 : 0.2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    void* dravort = dlopen("libdravort.so", RTLD_NOW | RTLD_NOLOAD);
    auto drCopy = reinterpret_cast<void* (*)(void*, const void*, uint32_t)>(dlsym(dravort, "Zr_FastMemcpy"));
    auto drMove = reinterpret_cast<void* (*)(void*, const void*, uint32_t)>(dlsym(dravort, "Zr_FastMemmove"));
    auto drFill = reinterpret_cast<void* (*)(void*, int, uint32_t)>(dlsym(dravort, "Zr_FastMemset"));
    if (drCopy == nullptr || drMove == nullptr || drFill == nullptr) {
        std::fprintf(stderr, "dravort's exports not found\n");
        return 1;
    }

    Register(
        "copy/glibc", [](uint8_t* d, uint8_t* s, size_t n) { g_pfnMemcpy(d, s, n); }, false);
    Register(
        "copy/dravort", [=](uint8_t* d, uint8_t* s, size_t n) { drCopy(d, s, static_cast<uint32_t>(n)); }, false);
    for (int f = 0; f < ZR_MEM_FORM_COUNT; ++f) {
        const ZrFastMemForm* form = Zr_GetFastMemForm(f);
        if (form == nullptr || f == ZR_MEM_FORM_AVX512)
            continue; // AVX2 on a processor without it; the AVX-512 form copies as the AVX2 one
        Register(
            std::string("copy/dravort-") + form->name,
            [form](uint8_t* d, uint8_t* s, size_t n) { form->pfnCopy(d, s, static_cast<uint32_t>(n)); }, false);
    }
    for (const auto& [name, copy] : ZrbaseCopyKernels()) {
        Register(
            "copy/zrbase-" + name,
            [copy = copy](uint8_t* d, uint8_t* s, size_t n) { copy(d, s, static_cast<uint32_t>(n)); }, false);
    }
    // The misaligned case the per-misalignment loops are for: source 5 bytes off, destination 3.
    Register(
        "copy-misaligned/glibc", [](uint8_t* d, uint8_t* s, size_t n) { g_pfnMemcpy(d + 3, s + 5, n); }, false);
    Register(
        "copy-misaligned/dravort",
        [=](uint8_t* d, uint8_t* s, size_t n) { drCopy(d + 3, s + 5, static_cast<uint32_t>(n)); }, false);

    Register(
        "move/glibc", [](uint8_t* d, uint8_t* s, size_t n) { g_pfnMemmove(d, s, n); }, true);
    Register(
        "move/dravort", [=](uint8_t* d, uint8_t* s, size_t n) { drMove(d, s, static_cast<uint32_t>(n)); }, true);
    for (int f = 0; f < ZR_MEM_FORM_COUNT; ++f) {
        const ZrFastMemForm* form = Zr_GetFastMemForm(f);
        if (form == nullptr || f == ZR_MEM_FORM_AVX512)
            continue;
        Register(
            std::string("move/dravort-") + form->name,
            [form](uint8_t* d, uint8_t* s, size_t n) { form->pfnMove(d, s, static_cast<uint32_t>(n)); }, true);
    }

    Register(
        "fill/glibc", [](uint8_t* d, uint8_t*, size_t n) { g_pfnMemset(d, 0x3C, n); }, false);
    Register(
        "fill/dravort", [=](uint8_t* d, uint8_t*, size_t n) { drFill(d, 0x3C, static_cast<uint32_t>(n)); }, false);
    for (const int f : {ZR_MEM_FORM_GENERIC, ZR_MEM_FORM_SSE2, ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX512}) {
        const ZrFastMemForm* form = Zr_GetFastMemForm(f);
        if (form == nullptr)
            continue;
        Register(
            std::string("fill/dravort-") + form->name,
            [form](uint8_t* d, uint8_t*, size_t n) { form->pfnFill(d, 0x3C, static_cast<uint32_t>(n)); }, false);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
