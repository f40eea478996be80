#pragma once
// The one-pass halving body in 32-byte registers, for processors that run them whole. Each form's file includes it
// where its code is compiled for AVX2 or above; the 16-byte body (ZrPxHalve8888Body.h) stays for the others.
#include <immintrin.h>

#include <cstdint>

#include "internal/ZrPxHalve8888Body.h"
#include "internal/ZrPxKernelForms.h"

// Eight outputs a step: the 16-byte body's averages on 32-byte registers, whose even and odd pixels come out of the
// in-lane shuffles with their 8-byte quarters swapped, put back by one permute. The rows below, and these rows ahead,
// are fetched a cache line of each per step; rows of fewer than eight outputs take the 16-byte body. aOut must not
// overlap the rows.
[[gnu::always_inline]] static inline void Halve8888WideBody(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB,
                                                            int32_t aCount, int64_t aNext)
{
    if (aCount < 8) {
        Halve8888Body(aOut, aA, aB, aCount, 0);
        return;
    }
    const __m256i one = _mm256_set1_epi8(1);
    const auto across = [&](const uint8_t* aRow, int32_t aAt) {
        const uint8_t* p = aRow + 8 * int64_t{aAt};
        const __m256 x = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        const __m256 y = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
        const __m256i a = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i b = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), one));
    };
    const auto step = [&](int32_t aAt) {
        const __m256i out = _mm256_avg_epu8(across(aA, aAt), across(aB, aAt));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 4 * int64_t{aAt}), _mm256_permute4x64_epi64(out, 0xD8));
    };
    // The first step where it falls, then the steps from row aA's next cache line on, so that no load reads across
    // two lines (from 48 bytes into a line those loads took about 4 % of a 720p to 360p halving), and a last step
    // that ends at the row's end; the steps that overlap write the same bytes again.
    constexpr int64_t kAhead = 512;
    step(0);
    const uintptr_t into = reinterpret_cast<uintptr_t>(aA) & 63;
    int32_t i = into % 8 == 0 && into != 0 ? static_cast<int32_t>((64 - into) / 8) : 8;
    for (; i + 8 <= aCount; i += 8) {
        if (aNext != 0) {
            ZrPxFetchAhead(aA + 8 * int64_t{i}, aNext);
            ZrPxFetchAhead(aB + 8 * int64_t{i}, aNext);
        }
        // The rows' own lines half a kilobyte ahead too: the processor's stream prefetch stops at each 4 KiB page,
        // which a 1280-pixel row crosses (about 5 % of a 720p to 360p halving).
        ZrPxFetchAhead(aA + 8 * int64_t{i}, kAhead);
        ZrPxFetchAhead(aB + 8 * int64_t{i}, kAhead);
        step(i);
    }
    if (i < aCount) {
        step(aCount - 8);
    }
}
