#pragma once
// The log's text copy, shared by the line formatter and the recorder (internal, not exported).
// Any thread may call it; it touches only the buffers it is given.

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies the text at aIn up to its end or aRoom bytes, whichever comes first, to aOut, terminates the copy and returns
// its length: the length and the copy in one pass. Writes only aOut[0, aRoom]. Reads 16 bytes at a time where those
// 16 lie in one page, so it may read past the end of the text but never into a page the text does not reach.
__attribute__((no_sanitize("address", "thread"))) inline size_t KwCopyText(char* aOut, const char* aIn, size_t aRoom)
{
    size_t n = 0;
    for (;;) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        // The blocks end where the room or the source's page does, whichever comes first: one test a block.
        const size_t nPage = 4096 - (reinterpret_cast<uintptr_t>(aIn + n) & 4095);
        const size_t nEnd = n + (aRoom - n < nPage ? aRoom - n : nPage);
        for (; nEnd - n >= 16; n += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aIn + n));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + n), v);
            const unsigned mask = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
            if (mask != 0)
                return n + (size_t)__builtin_ctz(mask); // the terminator came along
        }
#endif
        if (n >= aRoom || aIn[n] == '\0') {
            aOut[n] = '\0';
            return n;
        }
        aOut[n] = aIn[n];
        ++n;
    }
}
