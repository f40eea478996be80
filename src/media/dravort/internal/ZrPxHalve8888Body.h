#pragma once
// The one-pass halving body of the SSE2 and the AVX2 forms. Each form's file includes it where its code is compiled
// for its own instruction set, so the AVX2 form runs the same body in the three-operand encoding (which spares it the
// register copies, about an eighth of its time); 32-byte registers would need a permute across their halves.
#include <emmintrin.h>

#include <cstdint>

#include "internal/ZrPxKernelForms.h"

// Four outputs a step: the halving across as byte averages rounded down (see the whole-step stretch), down the rows
// as the blend at 128 (the average rounded up). The rows below are fetched a cache line of each per eight outputs:
// without it the next row pair's first lines stall.
[[gnu::always_inline]] static inline void Halve8888Body(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB,
                                                        int32_t aCount, int64_t aNext)
{
    const __m128i one = _mm_set1_epi8(1);
    const auto across = [&](const uint8_t* aRow, int32_t aAt) {
        const uint8_t* p = aRow + 8 * aAt;
        const __m128 x = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128 y = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        const __m128i a = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i b = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    };
    const auto store = [&](int32_t aAt) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 4 * aAt), _mm_avg_epu8(across(aA, aAt), across(aB, aAt)));
    };
    int32_t i = 0;
    for (; aNext != 0 && i + 8 <= aCount; i += 8) {
        ZrPxFetchAhead(aA + 8 * i, aNext);
        ZrPxFetchAhead(aB + 8 * i, aNext);
        store(i);
        store(i + 4);
    }
    for (; i + 4 <= aCount; i += 4) {
        store(i);
    }
    ZrPxHalve8888Passes(g_ZrPxPlainForm, aOut + 4 * i, aA + 8 * i, aB + 8 * i, aCount - i);
}
