/*
 * Copies a byte range with integer moves or 64-byte MMX blocks, using ordinary or non-temporal
 * stores. Blocks does the work of the MMX and SSE entry points: short ranges go straight to
 * Generic, longer ones get single bytes until the destination is aligned, then whole blocks, then
 * Generic for the tail. Its Finish parameter decides whether the cleanup happens inside the call
 * or is left to EndMmx or EndSse, which must follow the partial copies.
 */
#include "ZrCopyKernels.h"

#include <cstring>

// Built with -fno-tree-loop-distribute-patterns (see CMakeLists.txt): the generic kernel must stay a loop of its
// own, not a call of the C library's memcpy.

namespace ZrCopyKernels {
namespace {

// 3 bytes or fewer singly; otherwise 4-byte units, then one 2-byte move for bit 1 and one byte for bit 0.
inline void Generic(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    if (aCount <= 3) {
        for (uint32_t i = 0; i < aCount; ++i) {
            aDst[i] = aSrc[i];
        }
        return;
    }
    // Each move is a memcpy of fixed size through a local, so neither pointer needs any alignment.
    // For 7 bytes the steps are one unit, the 2-byte move and the last byte.
    for (uint32_t units = aCount / 4; units != 0; --units) {
        uint32_t v;
        std::memcpy(&v, aSrc, 4);
        std::memcpy(aDst, &v, 4);
        aDst += 4;
        aSrc += 4;
    }
    if (aCount & 2) {
        uint16_t v;
        std::memcpy(&v, aSrc, 2);
        std::memcpy(aDst, &v, 2);
        aDst += 2;
        aSrc += 2;
    }
    if (aCount & 1) {
        *aDst = *aSrc;
    }
}

enum class Store
{
    Cached,
    Streaming
};

// 64 bytes as eight 8-byte MMX loads and eight stores; the streaming form prefetches the source 320 bytes ahead.
template <Store S>
inline void Block64(uint8_t* aDst, const uint8_t* aSrc)
{
    if constexpr (S == Store::Cached) {
        asm volatile("movq 0(%1), %%mm0\n\t"
                     "movq 8(%1), %%mm1\n\t"
                     "movq 16(%1), %%mm2\n\t"
                     "movq 24(%1), %%mm3\n\t"
                     "movq 32(%1), %%mm4\n\t"
                     "movq 40(%1), %%mm5\n\t"
                     "movq 48(%1), %%mm6\n\t"
                     "movq 56(%1), %%mm7\n\t"
                     "movq %%mm0, 0(%0)\n\t"
                     "movq %%mm1, 8(%0)\n\t"
                     "movq %%mm2, 16(%0)\n\t"
                     "movq %%mm3, 24(%0)\n\t"
                     "movq %%mm4, 32(%0)\n\t"
                     "movq %%mm5, 40(%0)\n\t"
                     "movq %%mm6, 48(%0)\n\t"
                     "movq %%mm7, 56(%0)\n\t"
                     :
                     : "r"(aDst), "r"(aSrc)
                     : "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7");
    } else {
        asm volatile("prefetchnta 320(%1)\n\t"
                     "movq 0(%1), %%mm0\n\t"
                     "movq 8(%1), %%mm1\n\t"
                     "movq 16(%1), %%mm2\n\t"
                     "movq 24(%1), %%mm3\n\t"
                     "movq 32(%1), %%mm4\n\t"
                     "movq 40(%1), %%mm5\n\t"
                     "movq 48(%1), %%mm6\n\t"
                     "movq 56(%1), %%mm7\n\t"
                     "movntq %%mm0, 0(%0)\n\t"
                     "movntq %%mm1, 8(%0)\n\t"
                     "movntq %%mm2, 16(%0)\n\t"
                     "movntq %%mm3, 24(%0)\n\t"
                     "movntq %%mm4, 32(%0)\n\t"
                     "movntq %%mm5, 40(%0)\n\t"
                     "movntq %%mm6, 48(%0)\n\t"
                     "movntq %%mm7, 56(%0)\n\t"
                     :
                     : "r"(aDst), "r"(aSrc)
                     : "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7");
    }
}

// The MMX registers overlay the x87 register stack and using them marks it as occupied; without
// this step later x87 loads would overflow the stack and give wrong results.
inline void Emms()
{
    asm volatile("emms" ::: "memory");
}
// Streaming stores are weakly ordered; the fence makes them visible before any later store, such
// as a flag telling another thread that the data is ready.
inline void Sfence()
{
    asm volatile("sfence" ::: "memory");
}

template <Store S, bool Finish>
uint32_t Blocks(void* aDst, const void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const uint8_t* s = static_cast<const uint8_t*>(aSrc);
    // This path uses no MMX register and no streaming store, so it needs no cleanup even when
    // Finish is set.
    if (aCount < 64) {
        Generic(d, s, aCount);
        return aCount;
    }
    if constexpr (S == Store::Streaming) {
        // These cover source bytes 0 to 319, which the block loop's prefetch, 320 ahead, never
        // reaches. A prefetch past the source's end does not fault.
        asm volatile("prefetchnta 0(%0)\n\t"
                     "prefetchnta 64(%0)\n\t"
                     "prefetchnta 128(%0)\n\t"
                     "prefetchnta 192(%0)\n\t"
                     "prefetchnta 256(%0)\n\t"
                     :
                     : "r"(s));
    }
    uint32_t left = aCount;
    // At most 7 bytes go singly. For 200 bytes and a destination 5 past a multiple of 8, 3 bytes
    // leave 197: three blocks move 192 and Generic gets 5.
    while (reinterpret_cast<uintptr_t>(d) & 7u) {
        *d++ = *s++;
        --left;
    }
    for (uint32_t blocks = left / 64; blocks != 0; --blocks) {
        Block64<S>(d, s);
        d += 64;
        s += 64;
    }
    if constexpr (Finish) {
        if constexpr (S == Store::Streaming) {
            Sfence();
        }
        Emms();
    }
    // The block loop does not change left, so the remainder is still the tail's length.
    Generic(d, s, left % 64);
    return aCount;
}

} // namespace

uint32_t CopyGeneric(void* aDst, const void* aSrc, uint32_t aCount)
{
    Generic(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount);
    return aCount;
}
void EndGeneric() {}

uint32_t CopyMmx(void* aDst, const void* aSrc, uint32_t aCount)
{
    return Blocks<Store::Cached, true>(aDst, aSrc, aCount);
}
uint32_t CopyMmxPartial(void* aDst, const void* aSrc, uint32_t aCount)
{
    return Blocks<Store::Cached, false>(aDst, aSrc, aCount);
}
void EndMmx()
{
    Emms();
}

uint32_t CopySse(void* aDst, const void* aSrc, uint32_t aCount)
{
    return Blocks<Store::Streaming, true>(aDst, aSrc, aCount);
}
uint32_t CopySsePartial(void* aDst, const void* aSrc, uint32_t aCount)
{
    return Blocks<Store::Streaming, false>(aDst, aSrc, aCount);
}
void EndSse()
{
    // One call closes any number of preceding CopySsePartial calls.
    Sfence();
    Emms();
}

} // namespace ZrCopyKernels
