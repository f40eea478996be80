#include "DrMemoryAvx2.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "DrCpuInfo.h"
#include "DrMemory.h"
#include "internal/DrMemorySmall.h"
#include "internal/DrTargetCode.h"

DR_TARGET_BEGIN("avx2")

namespace {

// From these sizes on a copy or fill inside the cache goes through the string instructions when they are fast. The
// first Zen cores, which split 32-byte operations in halves, gain from them from 2 KiB. Processors that run those
// operations whole keep the 32-byte loops for copies up to half a megabyte and for every fill: on family 19h the
// loops took up to a fifth less time than rep movsb from 2 to 256 KiB, and than rep stosb at every size.
constexpr uint32_t kErmsMin = 2048;
constexpr uint32_t kErmsCopyMinWhole = 512u << 10;

inline bool SplitsHalves()
{
    return (Zr_GetCpuVectorRecord() & ZR_CPU_VECTOR_SPLITS256) != 0;
}

// Asked only from kErmsMin on, so that smaller copies and fills do not read the record.
inline bool CopyByString(uint32_t aCount)
{
    return aCount >= (SplitsHalves() ? kErmsMin : kErmsCopyMinWhole);
}
// The page a copy that bypasses the cache interleaves by, and how many it keeps going at once.
constexpr uint32_t kPage = 4096;
constexpr uint32_t kStreamPages = 4;

inline __m256i Load32(const uint8_t* aSrc)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSrc));
}
inline void Store32(uint8_t* aDst, __m256i aValue)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst), aValue);
}
template <bool Stream>
inline void StoreAligned32(uint8_t* aDst, __m256i aValue)
{
    if constexpr (Stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(aDst), aValue);
    } else {
        _mm256_store_si256(reinterpret_cast<__m256i*>(aDst), aValue);
    }
}

// Up to 256 bytes: every load before any store, from both ends with overlapping pieces, so that the copy is right
// for overlapping ranges in either direction.
inline void CopySmall(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    if (aCount <= 16) {
        DrCopyUpTo16(aDst, aSrc, aCount);
        return;
    }
    if (aCount <= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + aCount - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 16), b);
        return;
    }
    if (aCount <= 64) {
        const __m256i a = Load32(aSrc);
        const __m256i b = Load32(aSrc + aCount - 32);
        Store32(aDst, a);
        Store32(aDst + aCount - 32, b);
        return;
    }
    if (aCount <= 128) {
        const __m256i a = Load32(aSrc);
        const __m256i b = Load32(aSrc + 32);
        const __m256i c = Load32(aSrc + aCount - 64);
        const __m256i d = Load32(aSrc + aCount - 32);
        Store32(aDst, a);
        Store32(aDst + 32, b);
        Store32(aDst + aCount - 64, c);
        Store32(aDst + aCount - 32, d);
        return;
    }
    const __m256i a = Load32(aSrc);
    const __m256i b = Load32(aSrc + 32);
    const __m256i c = Load32(aSrc + 64);
    const __m256i d = Load32(aSrc + 96);
    const __m256i e = Load32(aSrc + aCount - 128);
    const __m256i f = Load32(aSrc + aCount - 96);
    const __m256i g = Load32(aSrc + aCount - 64);
    const __m256i h = Load32(aSrc + aCount - 32);
    Store32(aDst, a);
    Store32(aDst + 32, b);
    Store32(aDst + 64, c);
    Store32(aDst + 96, d);
    Store32(aDst + aCount - 128, e);
    Store32(aDst + aCount - 96, f);
    Store32(aDst + aCount - 64, g);
    Store32(aDst + aCount - 32, h);
}

// More than 256 bytes upward: the first 64 and the last 128 bytes are read before anything is written and stored
// last; between them 128-byte steps to a destination aligned to 64 (whole lines, which a store past the cache wants),
// whose loads always lie above what was stored (a destination below the source is safe).
template <bool Stream>
inline void ForwardBulk(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    const __m256i h0 = Load32(aSrc);
    const __m256i h1 = Load32(aSrc + 32);
    const __m256i t0 = Load32(aSrc + aCount - 128);
    const __m256i t1 = Load32(aSrc + aCount - 96);
    const __m256i t2 = Load32(aSrc + aCount - 64);
    const __m256i t3 = Load32(aSrc + aCount - 32);
    const uint32_t skew = 64u - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aDst) & 63u);
    uint8_t* p = aDst + skew;
    const uint8_t* q = aSrc + skew;
    uint32_t remaining = aCount - skew;
    if constexpr (Stream) {
        // Four pages at a time, a line in each by turns, with the source asked for ahead of the loads: the memory
        // keeps four rows open instead of one.
        while (remaining > kStreamPages * kPage + 128) {
            for (uint32_t off = 0; off < kPage; off += 64) {
                for (uint32_t k = 0; k < kStreamPages; ++k) {
                    const uint8_t* from = q + k * kPage + off;
                    _mm_prefetch(reinterpret_cast<const char*>(from) + 256, _MM_HINT_T0);
                    const __m256i a = Load32(from);
                    const __m256i b = Load32(from + 32);
                    StoreAligned32<true>(p + k * kPage + off, a);
                    StoreAligned32<true>(p + k * kPage + off + 32, b);
                }
            }
            p += kStreamPages * kPage;
            q += kStreamPages * kPage;
            remaining -= kStreamPages * kPage;
        }
    }
    while (remaining > 128) {
        const __m256i a = Load32(q);
        const __m256i b = Load32(q + 32);
        const __m256i c = Load32(q + 64);
        const __m256i d = Load32(q + 96);
        StoreAligned32<Stream>(p, a);
        StoreAligned32<Stream>(p + 32, b);
        StoreAligned32<Stream>(p + 64, c);
        StoreAligned32<Stream>(p + 96, d);
        p += 128;
        q += 128;
        remaining -= 128;
    }
    if constexpr (Stream) {
        _mm_sfence();
    }
    uint8_t* end = aDst + aCount;
    Store32(end - 128, t0);
    Store32(end - 96, t1);
    Store32(end - 64, t2);
    Store32(end - 32, t3);
    Store32(aDst, h0);
    Store32(aDst + 32, h1);
}

// More than 256 bytes downward, the mirror image: the first 128 and the last 64 bytes are held back, and the
// steps are 256 bytes, which keeps more loads in flight on a move inside one range (whose stores find their lines
// in the cache already).
template <bool Stream>
inline void BackwardBulk(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    const __m256i h0 = Load32(aSrc);
    const __m256i h1 = Load32(aSrc + 32);
    const __m256i h2 = Load32(aSrc + 64);
    const __m256i h3 = Load32(aSrc + 96);
    const __m256i t0 = Load32(aSrc + aCount - 64);
    const __m256i t1 = Load32(aSrc + aCount - 32);
    uint8_t* end = aDst + aCount;
    const uint32_t skew = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) & 63u);
    uint8_t* p = end - skew;
    const uint8_t* q = aSrc + aCount - skew;
    uint32_t remaining = aCount - skew;
    while (remaining > 256) {
        p -= 256;
        q -= 256;
        const __m256i a = Load32(q + 224);
        const __m256i b = Load32(q + 192);
        const __m256i c = Load32(q + 160);
        const __m256i d = Load32(q + 128);
        const __m256i e = Load32(q + 96);
        const __m256i f = Load32(q + 64);
        const __m256i g = Load32(q + 32);
        const __m256i h = Load32(q);
        StoreAligned32<Stream>(p + 224, a);
        StoreAligned32<Stream>(p + 192, b);
        StoreAligned32<Stream>(p + 160, c);
        StoreAligned32<Stream>(p + 128, d);
        StoreAligned32<Stream>(p + 96, e);
        StoreAligned32<Stream>(p + 64, f);
        StoreAligned32<Stream>(p + 32, g);
        StoreAligned32<Stream>(p, h);
        remaining -= 256;
    }
    if (remaining > 128) {
        p -= 128;
        q -= 128;
        const __m256i a = Load32(q);
        const __m256i b = Load32(q + 32);
        const __m256i c = Load32(q + 64);
        const __m256i d = Load32(q + 96);
        StoreAligned32<Stream>(p + 96, d);
        StoreAligned32<Stream>(p + 64, c);
        StoreAligned32<Stream>(p + 32, b);
        StoreAligned32<Stream>(p, a);
    }
    if constexpr (Stream) {
        _mm_sfence();
    }
    Store32(end - 64, t0);
    Store32(end - 32, t1);
    Store32(aDst, h0);
    Store32(aDst + 32, h1);
    Store32(aDst + 64, h2);
    Store32(aDst + 96, h3);
}

// More than 128 bytes of the pattern; the loop stores whole lines.
template <bool Stream>
inline void FillBulk(uint8_t* aDst, __m256i aValue, uint32_t aCount)
{
    uint8_t* end = aDst + aCount;
    Store32(aDst, aValue);
    Store32(aDst + 32, aValue);
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(aDst) + 64) & ~static_cast<uintptr_t>(63));
    for (; p + 128 <= end; p += 128) {
        StoreAligned32<Stream>(p, aValue);
        StoreAligned32<Stream>(p + 32, aValue);
        StoreAligned32<Stream>(p + 64, aValue);
        StoreAligned32<Stream>(p + 96, aValue);
    }
    if constexpr (Stream) {
        _mm_sfence();
    }
    Store32(end - 128, aValue);
    Store32(end - 96, aValue);
    Store32(end - 64, aValue);
    Store32(end - 32, aValue);
}

inline bool Apart(const uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    return reinterpret_cast<uintptr_t>(aDst) - reinterpret_cast<uintptr_t>(aSrc) >= aCount &&
           reinterpret_cast<uintptr_t>(aSrc) - reinterpret_cast<uintptr_t>(aDst) >= aCount;
}

template <bool Erms>
void* CopyAvx2Form(void* aDst, const void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const uint8_t* s = static_cast<const uint8_t*>(aSrc);
    if (aCount <= 256) {
        CopySmall(d, s, aCount);
    } else if (aCount > ZrCacheBypassLimit && Apart(d, s, aCount)) {
        ForwardBulk<true>(d, s, aCount);
    } else if (Erms && aCount >= kErmsMin && aCount <= ZrCacheBypassLimit && Apart(d, s, aCount) &&
               CopyByString(aCount)) {
        size_t n = aCount;
        __asm__ __volatile__("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    } else {
        ForwardBulk<false>(d, s, aCount);
    }
    return aDst;
}

template <bool Erms>
void* FillAvx2Form(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    if (aCount <= 32) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(aPattern));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + aCount - 16), v);
        return aDst;
    }
    const __m256i v = _mm256_set1_epi32(static_cast<int>(aPattern));
    if (aCount <= 128) {
        Store32(d, v);
        Store32(d + aCount - 32, v);
        if (aCount > 64) {
            Store32(d + 32, v);
            Store32(d + aCount - 64, v);
        }
        return aDst;
    }
    if (Erms && aCount >= kErmsMin && SplitsHalves()) {
        size_t n = aCount;
        __asm__ __volatile__("rep stosb" : "+D"(d), "+c"(n) : "a"(aPattern) : "memory");
        return aDst;
    }
    if (aCount > ZrFillBypassLimit) {
        FillBulk<true>(d, v, aCount);
    } else {
        FillBulk<false>(d, v, aCount);
    }
    return aDst;
}

} // namespace

void* ZrCopyAvx2(void* aDst, const void* aSrc, uint32_t aCount)
{
    return CopyAvx2Form<false>(aDst, aSrc, aCount);
}

void* ZrCopyAvx2Erms(void* aDst, const void* aSrc, uint32_t aCount)
{
    return CopyAvx2Form<true>(aDst, aSrc, aCount);
}

void* ZrBackwardAvx2(void* aDst, const void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const uint8_t* s = static_cast<const uint8_t*>(aSrc);
    if (aCount <= 256) {
        CopySmall(d, s, aCount);
    } else if (aCount > ZrCacheBypassLimit && Apart(d, s, aCount)) {
        BackwardBulk<true>(d, s, aCount);
    } else {
        BackwardBulk<false>(d, s, aCount);
    }
    return aDst;
}

void* ZrFillAvx2(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    return FillAvx2Form<false>(aDst, aPattern, aCount);
}

void* ZrFillAvx2Erms(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    return FillAvx2Form<true>(aDst, aPattern, aCount);
}

DR_TARGET_END()

bool ZrMemNativeAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool ZrMemNativeErms()
{
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __builtin_cpu_supports("avx2") && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 9)) != 0;
    }();
    return has;
}
