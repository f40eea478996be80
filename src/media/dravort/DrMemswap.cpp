/*
 * Exchanges two buffers in place, front to back, in blocks of 4 or 16 bytes, and leaves the
 * remainder to a byte loop whose end pointer becomes the result. The SSE form hands the whole job
 * to the word form when either address is unaligned. The exported pointer starts at the word form,
 * so a call made before the attach has chosen still works.
 */
#include "DrMemswap.h"

#include <emmintrin.h>

#include <cstring>

namespace {

uint8_t* SwapBytes(uint8_t* aDst, uint8_t* aSrc, uint32_t aCount)
{
    for (uint32_t i = 0; i < aCount; ++i) {
        uint8_t t = aDst[i];
        aDst[i] = aSrc[i];
        aSrc[i] = t;
    }
    return aDst + aCount;
}

} // namespace

ZrFastMemswapFunc Zr_FastMemswap = Zr_FastMemswapWords;

void* Zr_FastMemswapWords(void* aDst, void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    uint8_t* s = static_cast<uint8_t*>(aSrc);
    for (; aCount >= 4; aCount -= 4, d += 4, s += 4) {
        uint32_t a, b;
        // Both words are read before either is written. memcpy keeps this valid at odd addresses.
        std::memcpy(&a, d, 4);
        std::memcpy(&b, s, 4);
        std::memcpy(d, &b, 4);
        std::memcpy(s, &a, 4);
    }
    return SwapBytes(d, s, aCount);
}

void* Zr_FastMemswapSse(void* aDst, void* aSrc, uint32_t aCount)
{
    // The OR keeps a low bit set in either address: 0x1000 and 0x2008 give 8, so the word form
    // runs.
    if (((reinterpret_cast<uintptr_t>(aDst) | reinterpret_cast<uintptr_t>(aSrc)) & 15) != 0)
        return Zr_FastMemswapWords(aDst, aSrc, aCount);
    uint8_t* d = static_cast<uint8_t*>(aDst);
    uint8_t* s = static_cast<uint8_t*>(aSrc);
    // A count of 37 takes two rounds here and leaves 5 bytes to SwapBytes.
    for (; aCount >= 16; aCount -= 16, d += 16, s += 16) {
        __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
        __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
        _mm_store_si128(reinterpret_cast<__m128i*>(d), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(s), a);
    }
    return SwapBytes(d, s, aCount);
}

ZrFastMemswapFunc Zr_ChooseFastMemswap(int32_t aLevel)
{
    return aLevel >= 3 ? Zr_FastMemswapSse : Zr_FastMemswapWords;
}
