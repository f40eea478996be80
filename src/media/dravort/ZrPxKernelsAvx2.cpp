// The AVX2 form: the SSSE3 form with sixteen-pixel YCbCr-to-RGB and RGB-to-YCbCr rows, the XRGB8888 split with its
// chroma halving in one pass, the one-pass 4:2:0 rows, four-pixel bilinear stretch rows (eight for whole steps of one
// or two pixels), 32-byte chroma doubling and halving, row interpolation, row halving and noise filter, and the wide
// bodies of the resampling row filters. Chosen only where the processor reports AVX2 (the instruction-set levels stop
// at SSE4.2). Its 32-byte variant halves the stretch's rows in 32-byte registers too, for processors that execute
// those operations whole.
#include <immintrin.h>

#include <cstring>
#include <utility>

#include "internal/DrTargetCode.h"
#include "internal/ZrPxKernelForms.h"

namespace {

DR_TARGET_BEGIN("avx2")

inline __m256i Widen16(const uint8_t* aAt)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt)));
}

// Sixteen pixels from luma in 16-bit lanes and (Cb - 128, Cr - 128) signed byte pairs, by byte multiply-adds whose
// own saturation is the rule's: 149 (Y - 128) + 236 x 71 is 149 Y - 2316 clipped at 32767 as the rule's luma term,
// 129 u + 129 u saturates as its blue term 2 (129 u) does, and 204 v and 50 u + 104 v stay within 16 bits.
struct Channels16
{
    __m256i b, g, r; // before the clamp to 0..255
};
// aYPairs: (Y - 128, 71) byte pairs.
inline Channels16 Avx2Channels(__m256i aYPairs, __m256i aUv)
{
    const __m256i y = _mm256_maddubs_epi16(_mm256_set1_epi16(static_cast<int16_t>(236 << 8 | 149)), aYPairs);
    const __m256i rv = _mm256_maddubs_epi16(_mm256_set1_epi16(static_cast<int16_t>(204 << 8)), aUv);
    const __m256i gv = _mm256_maddubs_epi16(_mm256_set1_epi16(104 << 8 | 50), aUv);
    const __m256i bu = _mm256_maddubs_epi16(_mm256_set1_epi16(129), aUv);
    return {_mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(bu, bu), y), 7),
            _mm256_srai_epi16(_mm256_subs_epi16(y, gv), 7), _mm256_srai_epi16(_mm256_adds_epi16(rv, y), 7)};
}

inline void Avx2Pixels16(uint8_t* aDst, __m256i aY16, __m256i aUv)
{
    const auto [b, g, r] = Avx2Channels(_mm256_xor_si256(aY16, _mm256_set1_epi16(71 << 8 | 0x80)), aUv);
    // The byte packer clamps to 0..255. Within each 128-bit half: blue and red bytes, green twice.
    const __m256i br = _mm256_packus_epi16(b, r), gg = _mm256_packus_epi16(g, g);
    const __m256i bg = _mm256_unpacklo_epi8(br, gg), rg = _mm256_unpackhi_epi8(br, gg);
    // Pixels 0-3 / 8-11 and 4-7 / 12-15, stored by halves: a cross-half permute costs more on some cores.
    const __m256i lo = _mm256_unpacklo_epi16(bg, rg), hi = _mm256_unpackhi_epi16(bg, rg);
    auto* out = reinterpret_cast<__m128i*>(aDst);
    _mm_storeu_si128(out, _mm256_castsi256_si128(lo));
    _mm_storeu_si128(out + 1, _mm256_castsi256_si128(hi));
    _mm_storeu_si128(out + 2, _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128(out + 3, _mm256_extracti128_si256(hi, 1));
}

// The signed chroma pairs of sixteen pixels from their Cb and Cr bytes.
inline __m256i Avx2ChromaPairs(__m128i aCb, __m128i aCr)
{
    const __m256i pairs = _mm256_setr_m128i(_mm_unpacklo_epi8(aCb, aCr), _mm_unpackhi_epi8(aCb, aCr));
    return _mm256_xor_si256(pairs, _mm256_set1_epi8(static_cast<char>(0x80)));
}

inline __m128i Load16(const uint8_t* aAt)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt));
}

void Avx2YuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        Avx2Pixels16(aDst + 4 * i, Widen16(aY + i), Avx2ChromaPairs(Load16(aCb + i), Load16(aCr + i)));
    }
    g_ZrPxSsse3Form.pfnYuvTo8888(aDst + 4 * i, aY + i, aCb + i, aCr + i, aCount - i);
}

// The average of each byte pair rounded down.
inline __m128i AvgDown(__m128i aA, __m128i aB)
{
    return _mm_sub_epi8(_mm_avg_epu8(aA, aB), _mm_and_si128(_mm_xor_si128(aA, aB), _mm_set1_epi8(1)));
}

// Thirty-two pixels from sixteen interpolated samples of each chroma plane (aAt) and the samples after them
// (aNext): the doubling stays in registers.
inline void Avx2Pixels32(uint8_t* aDst, const uint8_t* aY, const __m128i* aAt, const __m128i* aNext)
{
    __m128i lo[2], hi[2];
    for (int c = 0; c < 2; ++c) {
        const __m128i mid = _mm_avg_epu8(aAt[c], aNext[c]);
        lo[c] = _mm_unpacklo_epi8(aAt[c], mid);
        hi[c] = _mm_unpackhi_epi8(aAt[c], mid);
    }
    Avx2Pixels16(aDst, Widen16(aY), Avx2ChromaPairs(lo[0], lo[1]));
    Avx2Pixels16(aDst + 64, Widen16(aY + 16), Avx2ChromaPairs(hi[0], hi[1]));
}

// Thirty-two pixels a step from sixteen chroma samples of each row and the next one, interpolated as the SSE2
// form: (3a + b + 2) >> 2 is the average rounded up of a and the average rounded down of a and b.
void Avx2YuvRowsTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount, int32_t aPhase)
{
    const int32_t n = (aCount + 1) / 2;
    const bool lower = (aPhase & 0xFF) >= 128;
    const auto interp = [&](const uint8_t* aA, const uint8_t* aB) {
        const __m128i a = Load16(aA), b = Load16(aB);
        return _mm_avg_epu8(lower ? b : a, AvgDown(a, b));
    };
    int32_t j = 0;
    // Samples j to j + 16 lie in the rows, so no doubling here meets the row end.
    for (; j + 17 <= n; j += 16) {
        __m128i at[2], next[2];
        for (int c = 0; c < 2; ++c) {
            const uint8_t* a = aRows[2 * c] + j;
            const uint8_t* b = aRows[2 * c + 1] + j;
            at[c] = interp(a, b);
            next[c] = interp(a + 1, b + 1);
        }
        Avx2Pixels32(aDst + 8 * j, aY + 2 * j, at, next);
    }
    const uint8_t* rest[4] = {aRows[0] + j, aRows[1] + j, aRows[2] + j, aRows[3] + j};
    ZrPxYuvRowsTo8888Passes(ZrPxAvx2Form(), aDst + 8 * j, aY + 2 * j, rest, aCount - 2 * j, aPhase);
}

// Both rows from one set of loads and one rounded-down average of the chroma rows; the next luma rows are fetched
// a cache line of each per two steps.
void Avx2YuvRowPairTo8888(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                          const uint8_t* const* aRows, int32_t aCount, int64_t aNext)
{
    const int32_t n = (aCount + 1) / 2;
    int32_t j = 0;
    for (; j + 17 <= n; j += 16) {
        if (aNext != 0 && (j & 31) == 0) {
            ZrPxFetchAhead(aY0 + 2 * j, aNext);
            ZrPxFetchAhead(aY1 + 2 * j, aNext);
        }
        __m128i at[2][2], next[2][2];
        for (int c = 0; c < 2; ++c) {
            const uint8_t* pa = aRows[2 * c] + j;
            const uint8_t* pb = aRows[2 * c + 1] + j;
            const __m128i a = Load16(pa), b = Load16(pb), a1 = Load16(pa + 1), b1 = Load16(pb + 1);
            const __m128i down = AvgDown(a, b), down1 = AvgDown(a1, b1);
            at[0][c] = _mm_avg_epu8(a, down);
            at[1][c] = _mm_avg_epu8(b, down);
            next[0][c] = _mm_avg_epu8(a1, down1);
            next[1][c] = _mm_avg_epu8(b1, down1);
        }
        Avx2Pixels32(aDst0 + 8 * j, aY0 + 2 * j, at[0], next[0]);
        Avx2Pixels32(aDst1 + 8 * j, aY1 + 2 * j, at[1], next[1]);
    }
    const uint8_t* rest[4] = {aRows[0] + j, aRows[1] + j, aRows[2] + j, aRows[3] + j};
    ZrPxYuvRowPairTo8888Rows(ZrPxAvx2Form(), aDst0 + 8 * j, aDst1 + 8 * j, aY0 + 2 * j, aY1 + 2 * j, rest,
                             aCount - 2 * j);
}

// The 32-byte 4:2:0 rows: (Cb, Cr) byte pairs of 32 chroma samples in two registers, samples 0-7 | 8-15 in the
// first and 16-23 | 24-31 in the second, so that the pairs of a pixel's own and its doubled chroma meet its luma
// without further moves.
struct Uv32
{
    __m256i lo, hi;
};

inline Uv32 LoadUv32(const uint8_t* aCb, const uint8_t* aCr)
{
    const __m256i cb = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCb)), 0xD8);
    const __m256i cr = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCr)), 0xD8);
    return {_mm256_unpacklo_epi8(cb, cr), _mm256_unpackhi_epi8(cb, cr)};
}

inline __m256i AvgDown(__m256i aA, __m256i aB)
{
    return _mm256_sub_epi8(_mm256_avg_epu8(aA, aB), _mm256_and_si256(_mm256_xor_si256(aA, aB), _mm256_set1_epi8(1)));
}

// Samples j to j + 31 of both chroma planes a quarter (aUpper) and three quarters (aLower) of the way down; without
// kBlend the upper and the lower rows are the same row.
template <bool kBlend>
inline void BlendUv32(const uint8_t* const* aRows, int32_t aJ, Uv32& aUpper, Uv32& aLower)
{
    const Uv32 a = LoadUv32(aRows[0] + aJ, aRows[2] + aJ);
    if (!kBlend) {
        aUpper = aLower = a;
        return;
    }
    const Uv32 b = LoadUv32(aRows[1] + aJ, aRows[3] + aJ);
    const __m256i downLo = AvgDown(a.lo, b.lo), downHi = AvgDown(a.hi, b.hi);
    aUpper = {_mm256_avg_epu8(a.lo, downLo), _mm256_avg_epu8(a.hi, downHi)};
    aLower = {_mm256_avg_epu8(b.lo, downLo), _mm256_avg_epu8(b.hi, downHi)};
}

// The pair of sample aJ so blended, in every 16-bit lane.
inline __m256i BlendedUv(const uint8_t* const* aRows, int32_t aJ, bool aLower)
{
    const auto blend = [&](const uint8_t* aA, const uint8_t* aB) {
        const int a = aA[aJ], b = aB[aJ];
        return ((aLower ? b : a) + ((a + b) >> 1) + 1) >> 1;
    };
    return _mm256_set1_epi16(static_cast<int16_t>(blend(aRows[0], aRows[1]) | blend(aRows[2], aRows[3]) << 8));
}

// Thirty-two pixels from their luma and signed chroma pairs, pixels 0-7 | 16-23 in aLow and 8-15 | 24-31 in aHigh:
// the channels packed to bytes in pixel order, interleaved, and the halves put in order by the stores' permutes.
inline void Avx2Pixels32Wide(uint8_t* aDst, const uint8_t* aY, __m256i aLow, __m256i aHigh)
{
    const __m256i y = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aY)),
                                       _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i k71 = _mm256_set1_epi8(71);
    const Channels16 lo = Avx2Channels(_mm256_unpacklo_epi8(y, k71), aLow);
    const Channels16 hi = Avx2Channels(_mm256_unpackhi_epi8(y, k71), aHigh);
    const __m256i b = _mm256_packus_epi16(lo.b, hi.b), g = _mm256_packus_epi16(lo.g, hi.g);
    const __m256i r = _mm256_packus_epi16(lo.r, hi.r);
    const __m256i bg0 = _mm256_unpacklo_epi8(b, g), bg1 = _mm256_unpackhi_epi8(b, g);
    const __m256i rg0 = _mm256_unpacklo_epi8(r, g), rg1 = _mm256_unpackhi_epi8(r, g);
    // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31.
    const __m256i p0 = _mm256_unpacklo_epi16(bg0, rg0), p1 = _mm256_unpackhi_epi16(bg0, rg0);
    const __m256i p2 = _mm256_unpacklo_epi16(bg1, rg1), p3 = _mm256_unpackhi_epi16(bg1, rg1);
    auto* out = reinterpret_cast<__m256i*>(aDst);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Sixty-four pixels from the blended pairs of 32 samples and the sample after them (in the first lane of aNext): each
// doubled sample the average rounded up of a sample and the next.
inline void Avx2Pixels64(uint8_t* aDst, const uint8_t* aY, const Uv32& aAt, __m256i aNext)
{
    const __m256i nextLo = _mm256_alignr_epi8(_mm256_permute2x128_si256(aAt.lo, aAt.hi, 0x21), aAt.lo, 2);
    const __m256i nextHi = _mm256_alignr_epi8(_mm256_permute2x128_si256(aAt.hi, aNext, 0x21), aAt.hi, 2);
    const __m256i midLo = _mm256_avg_epu8(aAt.lo, nextLo), midHi = _mm256_avg_epu8(aAt.hi, nextHi);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const auto pairs = [&](__m256i aPairs) { return _mm256_xor_si256(aPairs, bias); };
    Avx2Pixels32Wide(aDst, aY, pairs(_mm256_unpacklo_epi16(aAt.lo, midLo)),
                     pairs(_mm256_unpackhi_epi16(aAt.lo, midLo)));
    Avx2Pixels32Wide(aDst + 128, aY + 32, pairs(_mm256_unpacklo_epi16(aAt.hi, midHi)),
                     pairs(_mm256_unpackhi_epi16(aAt.hi, midHi)));
}

// One row or a row pair (kPair: aDst0 from aY0 a quarter of the way down, aDst1 from aY1 three quarters; one row
// takes aLower's blend) of 4:2:0 pixels, 64 a step: each block of 32 chroma samples is loaded and blended once and
// doubled from the next block's first sample. The last block ends at the row's end, overlapping the block before
// (whose pixels it writes again, the same), or one sample before it for an odd count, whose last pixel the 16-byte
// form writes; rows of fewer than 64 pixels are that form's.
template <bool kPair, bool kBlend>
void Avx2WideYuvRows(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                     const uint8_t* const* aRows, int32_t aCount, bool aLower, int64_t aNext)
{
    const int32_t samples = (aCount + 1) / 2;
    const int32_t odd = aCount & 1;
    const int32_t last = samples - 32 - odd;
    if (last < 0) {
        if (kPair) {
            Avx2YuvRowPairTo8888(aDst0, aDst1, aY0, aY1, aRows, aCount, 0);
        } else {
            Avx2YuvRowsTo8888(aDst0, aY0, aRows, aCount, aLower ? 192 : 64);
        }
        return;
    }
    const auto emit = [&](int32_t aJ, const Uv32& aUpper, const Uv32& aLowerRow, __m256i aNextUpper,
                          __m256i aNextLower) {
        if (kPair) {
            Avx2Pixels64(aDst0 + 8 * int64_t{aJ}, aY0 + 2 * aJ, aUpper, aNextUpper);
            Avx2Pixels64(aDst1 + 8 * int64_t{aJ}, aY1 + 2 * aJ, aLowerRow, aNextLower);
        } else if (aLower) {
            Avx2Pixels64(aDst0 + 8 * int64_t{aJ}, aY0 + 2 * aJ, aLowerRow, aNextLower);
        } else {
            Avx2Pixels64(aDst0 + 8 * int64_t{aJ}, aY0 + 2 * aJ, aUpper, aNextUpper);
        }
    };
    const auto sample = [&](int32_t aJ, bool aLowerRow) { return BlendedUv(aRows, aJ, aLowerRow); };
    Uv32 upper, lower;
    BlendUv32<kBlend>(aRows, 0, upper, lower);
    int32_t j = 0;
    for (; j + 32 <= last; j += 32) {
        if (aNext != 0) {
            ZrPxFetchAhead(aY0 + 2 * j, aNext);
            ZrPxFetchAhead(aY1 + 2 * j, aNext);
        }
        Uv32 nextUpper, nextLower;
        BlendUv32<kBlend>(aRows, j + 32, nextUpper, nextLower);
        emit(j, upper, lower, nextUpper.lo, nextLower.lo);
        upper = nextUpper;
        lower = nextLower;
    }
    if (j < last) {
        emit(j, upper, lower, sample(j + 32, false), sample(j + 32, true));
        BlendUv32<kBlend>(aRows, last, upper, lower);
    }
    emit(last, upper, lower, sample(samples - 1, false), sample(samples - 1, true));
    if (odd) {
        const int32_t x = aCount - 1;
        const uint8_t* rest[4] = {aRows[0] + x / 2, aRows[1] + x / 2, aRows[2] + x / 2, aRows[3] + x / 2};
        if (kPair) {
            Avx2YuvRowPairTo8888(aDst0 + 4 * int64_t{x}, aDst1 + 4 * int64_t{x}, aY0 + x, aY1 + x, rest, 1, 0);
        } else {
            Avx2YuvRowsTo8888(aDst0 + 4 * int64_t{x}, aY0 + x, rest, 1, aLower ? 192 : 64);
        }
    }
}

void Avx2WideYuvRowsTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount,
                           int32_t aPhase)
{
    const bool lower = (aPhase & 0xFF) >= 128;
    if (aRows[0] == aRows[1] && aRows[2] == aRows[3]) {
        Avx2WideYuvRows<false, false>(aDst, aDst, aY, aY, aRows, aCount, lower, 0);
    } else {
        Avx2WideYuvRows<false, true>(aDst, aDst, aY, aY, aRows, aCount, lower, 0);
    }
}

void Avx2WideYuvRowPairTo8888(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                              const uint8_t* const* aRows, int32_t aCount, int64_t aNext)
{
    Avx2WideYuvRows<true, true>(aDst0, aDst1, aY0, aY1, aRows, aCount, false, aNext);
}

// Two 16-bit multipliers in every 32-bit lane, for the multiply-adds.
inline __m256i Pair(int32_t aLow, int32_t aHigh)
{
    return _mm256_set1_epi32(int32_t(uint16_t(int16_t(aLow))) | (aHigh << 16));
}
// Sixteen 32-bit values of 0..255 (pixels 0-7 in aLow, 8-15 in aHigh) to sixteen bytes in pixel order.
inline void Store16Bytes(uint8_t* aAt, __m256i aLow, __m256i aHigh)
{
    const __m256i w = _mm256_packs_epi32(aLow, aHigh);
    const __m256i b = _mm256_packus_epi16(w, w); // dwords: 0-3, 8-11, -, -, 4-7, 12-15, -, -
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), _mm256_castsi256_si128(ordered));
}
// Thirty-two such values (pixels 0-7, 8-15, 16-23, 24-31) to thirty-two bytes: one permute for all of them.
inline void Store32Bytes(uint8_t* aAt, const __m256i* aValues)
{
    const __m256i w0 = _mm256_packs_epi32(aValues[0], aValues[1]), w1 = _mm256_packs_epi32(aValues[2], aValues[3]);
    const __m256i b = _mm256_packus_epi16(w0, w1); // dwords: 0-3, 8-11, 16-19, 24-27, 4-7, 12-15, 20-23, 28-31
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aAt), ordered);
}

struct Ycc8
{
    __m256i y; // luma, 0 to 255 in each 32-bit lane
    __m256i cb, cr; // the rule's 32-bit sums, Cb and Cr in their top bytes
};

// The rule's sums for eight pixels: c + 67584 = 401B + 2065G + 1052R + 67584 by multiply-adds, luma (c + 67584) >> 12,
// and Cb and Cr as 8312025B - 2363c + 0x80800000 and 10507932R - 2987c + 0x80800000 by 32-bit multiplies, which wrap
// as the rule's arithmetic does. The constant terms ride on blue and red: (B | 0x2449800) 8312025 - (c + 67584) 2363
// and (R | 0xBBBFA00) 10507932 - (c + 67584) 2987 are those sums (mod 2^32), two adds fewer (4 % less time for the
// split). Splitting the multipliers into 16-bit halves for multiply-adds took a fifth longer.
inline Ycc8 Ycc8Of(__m256i p)
{
    const __m256i br = _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF));
    const __m256i gx = _mm256_srli_epi16(p, 8); // green and the fourth byte, which the multipliers skip
    const __m256i c =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, Pair(401, 1052)), _mm256_madd_epi16(gx, Pair(2065, 0))),
                         _mm256_set1_epi32(67584));
    // Blue from byte 0 of each pixel, the rest of the lane from the constant (whose low byte is 0).
    const __m256i b = _mm256_blendv_epi8(_mm256_set1_epi32(0x2449800), p, _mm256_set1_epi32(0x80));
    const __m256i r = _mm256_or_si256(_mm256_srli_epi32(br, 16), _mm256_set1_epi32(0xBBBFA00));
    const auto sum = [&](__m256i aX, int32_t aK, int32_t aM) {
        return _mm256_sub_epi32(_mm256_mullo_epi32(aX, _mm256_set1_epi32(aK)),
                                _mm256_mullo_epi32(c, _mm256_set1_epi32(aM)));
    };
    return {_mm256_srli_epi32(c, 12), sum(b, 8312025, 2363), sum(r, 10507932, 2987)};
}

inline Ycc8 Ycc8Of(const uint8_t* aSrc)
{
    return Ycc8Of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSrc)));
}

// Eight RGB888 pixels as XRGB8888 (the fourth byte 0), from two 16-byte loads 8 bytes apart: the pixels' 24
// bytes and no more.
inline __m256i Load888As8888(const uint8_t* aAt)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                                             -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(aAt + 8), reinterpret_cast<const __m128i*>(aAt)), shuffle);
}

// Thirty-two pixels a step, then sixteen.
void Avx2Split8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    int32_t i = 0;
    for (; i + 32 <= aCount; i += 32) {
        // Written out: as a loop over arrays the sums went through memory (a tenth of the time).
        const uint8_t* s = aSrc + 4 * int64_t{i};
        const Ycc8 a = Ycc8Of(s), b = Ycc8Of(s + 32), c = Ycc8Of(s + 64), d = Ycc8Of(s + 96);
        const auto top = [&](__m256i aSum) { return _mm256_srli_epi32(aSum, 24); };
        const __m256i y[4] = {a.y, b.y, c.y, d.y};
        const __m256i cb[4] = {top(a.cb), top(b.cb), top(c.cb), top(d.cb)};
        const __m256i cr[4] = {top(a.cr), top(b.cr), top(c.cr), top(d.cr)};
        Store32Bytes(aY + i, y);
        Store32Bytes(aCb + i, cb);
        Store32Bytes(aCr + i, cr);
    }
    for (; i + 16 <= aCount; i += 16) {
        const Ycc8 lo = Ycc8Of(aSrc + 4 * i), hi = Ycc8Of(aSrc + 4 * i + 32);
        Store16Bytes(aY + i, lo.y, hi.y);
        Store16Bytes(aCb + i, _mm256_srli_epi32(lo.cb, 24), _mm256_srli_epi32(hi.cb, 24));
        Store16Bytes(aCr + i, _mm256_srli_epi32(lo.cr, 24), _mm256_srli_epi32(hi.cr, 24));
    }
    g_ZrPxSsse3Form.pfnSplit8888(aY + i, aCb + i, aCr + i, aSrc + 4 * i, aCount - i);
}

// Eight pixels from two 16-byte loads 12 bytes apart, one shuffle per lane: the loop stops while the second read
// still lies inside the row; the rest as the SSSE3 form.
void Avx2888To8888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                   int32_t aRows)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                                 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        int32_t x = 0;
        for (; 3 * int64_t{x} + 28 <= 3 * int64_t{aWidth}; x += 8) {
            const uint8_t* at = s + 3 * int64_t{x};
            const __m256i v =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 12), reinterpret_cast<const __m128i*>(at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * int64_t{x}), _mm256_shuffle_epi8(v, shuffle));
        }
        if (x < aWidth) {
            g_ZrPxSsse3Form.pfn888To8888(d + 4 * int64_t{x}, 0, s + 3 * int64_t{x}, 0, aWidth - x, 1);
        }
    });
}

// Sixty-four pixels from 128 bytes as the SSE2 form's masks and packs, each pack's quarters put back in order; the
// rest as the SSE2 form.
template <bool kUyvy>
void SplitPacked422(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const auto luma = [&](__m256i aV) { return kUyvy ? _mm256_srli_epi16(aV, 8) : _mm256_and_si256(aV, low); };
    const auto chroma = [&](__m256i aV) { return kUyvy ? _mm256_and_si256(aV, low) : _mm256_srli_epi16(aV, 8); };
    const auto pack = [&](__m256i aA, __m256i aB) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(aA, aB), _MM_SHUFFLE(3, 1, 2, 0));
    };
    const auto load = [&](const uint8_t* aAt) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aAt)); };
    const auto store = [&](uint8_t* aAt, __m256i aV) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(aAt), aV); };
    int32_t x = 0;
    for (; x + 64 <= aCount; x += 64) {
        const uint8_t* s = aSrc + 2 * int64_t{x};
        const __m256i a = load(s), b = load(s + 32), c = load(s + 64), d = load(s + 96);
        store(aY + x, pack(luma(a), luma(b)));
        store(aY + x + 32, pack(luma(c), luma(d)));
        const __m256i c0 = pack(chroma(a), chroma(b)), c1 = pack(chroma(c), chroma(d));
        store(aCb + x / 2, pack(_mm256_and_si256(c0, low), _mm256_and_si256(c1, low)));
        store(aCr + x / 2, pack(_mm256_srli_epi16(c0, 8), _mm256_srli_epi16(c1, 8)));
    }
    g_ZrPxSsse3Form.pfnSplitPacked422(aY + x, aCb + x / 2, aCr + x / 2, aSrc + 2 * int64_t{x}, aCount - x, kUyvy);
}

void Avx2SplitPacked422(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount, int32_t aUyvy)
{
    (aUyvy ? SplitPacked422<true> : SplitPacked422<false>)(aY, aCb, aCr, aSrc, aCount);
}

// Thirty-two pixels a step: each row's chroma bytes as 16-bit lanes of (Cb, Cr) pairs, (r0 + r3) + 3 (r1 + r2) + 4
// shifted down by 3 in those lanes, the pairs packed and parted into Cb and Cr; the two middle rows' luma as the split
// takes it. The rest of the row as the plain form. One pass over the four rows where the split wrote each row's
// chroma to a ring of rows and the halving read four of them back.
template <bool kUyvy>
void SplitPacked420(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows, int32_t aCount)
{
    const __m256i low = _mm256_set1_epi16(0x00FF), four = _mm256_set1_epi16(4);
    const __m256i planes = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                            14, 1, 3, 5, 7, 9, 11, 13, 15);
    const auto luma = [&](__m256i aV) { return kUyvy ? _mm256_srli_epi16(aV, 8) : _mm256_and_si256(aV, low); };
    const auto chroma = [&](__m256i aV) { return kUyvy ? _mm256_and_si256(aV, low) : _mm256_srli_epi16(aV, 8); };
    const auto pack = [&](__m256i aA, __m256i aB) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(aA, aB), _MM_SHUFFLE(3, 1, 2, 0));
    };
    const auto load = [&](const uint8_t* aAt) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aAt)); };
    int32_t x = 0;
    const uint8_t* const r0 = aRows[0];
    const uint8_t* const r1 = aRows[1];
    const uint8_t* const r2 = aRows[2];
    const uint8_t* const r3 = aRows[3];
    // Written out: with the rows in arrays the loads went through the stack.
    const auto down = [&](__m256i aA, __m256i aB, __m256i aC, __m256i aD) {
        const __m256i inner = _mm256_add_epi16(chroma(aB), chroma(aC));
        const __m256i outer = _mm256_add_epi16(chroma(aA), chroma(aD));
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(outer, four), _mm256_add_epi16(inner, _mm256_add_epi16(inner, inner))),
            3);
    };
    for (; x + 32 <= aCount; x += 32) {
        const int64_t at = 2 * int64_t{x};
        const __m256i a0 = load(r0 + at), a1 = load(r1 + at), a2 = load(r2 + at), a3 = load(r3 + at);
        const __m256i b0 = load(r0 + at + 32), b1 = load(r1 + at + 32), b2 = load(r2 + at + 32),
                      b3 = load(r3 + at + 32);
        if (aY1 != nullptr) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aY1 + x), pack(luma(a1), luma(b1)));
        }
        if (aY2 != nullptr) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aY2 + x), pack(luma(a2), luma(b2)));
        }
        // (Cb, Cr) pairs 0-15 in order, then Cb 0-7 | Cr 0-7 | Cb 8-15 | Cr 8-15, then Cb | Cr.
        const __m256i pairs = pack(down(a0, a1, a2, a3), down(b0, b1, b2, b3));
        const __m256i parted = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(pairs, planes), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aCb + x / 2), _mm256_castsi256_si128(parted));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aCr + x / 2), _mm256_extracti128_si256(parted, 1));
    }
    if (x < aCount) {
        ZrPxSplitPacked420Plain(aY1, aY2, aCb, aCr, aRows, aCount, kUyvy ? 1 : 0, x);
    }
}

void Avx2SplitPacked420(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                        int32_t aCount, int32_t aUyvy)
{
    (aUyvy ? SplitPacked420<true> : SplitPacked420<false>)(aY1, aY2, aCb, aCr, aRows, aCount);
}

// 32-bit lanes of two registers picked as the float shuffle does.
template <int kSelect>
inline __m256i Lanes(__m256i aA, __m256i aB)
{
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(aA), _mm256_castsi256_ps(aB), kSelect));
}

// Thirty-two pixels a step, their chroma halved in registers: each pixel's Cb and Cr as bytes 1 and 3 of a 32-bit
// lane, the lanes of the even and of the odd pixels picked and packed to (Cb, Cr) byte pairs in sample order, then
// (c[2k - 1] + 2 c[2k] + c[2k + 1] + 2) >> 2 as the average rounded up of c[2k] and the average rounded down of its
// neighbours, the odd pairs moved up one sample for the left ones (the first sample's left neighbour is itself). The
// rest of the row takes the two passes, which over whole rows took XRGB8888 to I420 a fifteenth longer.
template <int kBytes>
void SplitDown(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Bytes 1 and 3 of each 32-bit lane to the low (and from the other register the high) eight bytes of each half.
    const __m256i low = _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1, 1, 3, 5, 7, 9, 11,
                                         13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i high = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1,
                                          -1, -1, -1, 1, 3, 5, 7, 9, 11, 13, 15);
    // (Cb, Cr) pairs to the Cb bytes, then the Cr bytes, of each half.
    const __m256i planes = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                            14, 1, 3, 5, 7, 9, 11, 13, 15);
    __m256i previous = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 32 <= aCount; x += 32) {
        // Written out, as in the split.
        const uint8_t* s = aSrc + kBytes * int64_t{x};
        const auto ycc = [&](int32_t aPixel) {
            return kBytes == 4 ? Ycc8Of(s + 4 * aPixel) : Ycc8Of(Load888As8888(s + 3 * aPixel));
        };
        const Ycc8 a = ycc(0), b = ycc(8), c = ycc(16), d = ycc(24);
        const auto pair = [&](const Ycc8& aV) { return _mm256_blend_epi16(_mm256_srli_epi32(aV.cb, 16), aV.cr, 0xAA); };
        const __m256i pairs[4] = {pair(a), pair(b), pair(c), pair(d)};
        const __m256i y[4] = {a.y, b.y, c.y, d.y};
        Store32Bytes(aY + x, y);
        const auto pick = [&](__m256i aFirst, __m256i aSecond) {
            const __m256i packed =
                _mm256_or_si256(_mm256_shuffle_epi8(aFirst, low), _mm256_shuffle_epi8(aSecond, high));
            return _mm256_permutevar8x32_epi32(packed, order);
        };
        const __m256i even = pick(Lanes<_MM_SHUFFLE(2, 0, 2, 0)>(pairs[0], pairs[1]),
                                  Lanes<_MM_SHUFFLE(2, 0, 2, 0)>(pairs[2], pairs[3]));
        const __m256i odd = pick(Lanes<_MM_SHUFFLE(3, 1, 3, 1)>(pairs[0], pairs[1]),
                                 Lanes<_MM_SHUFFLE(3, 1, 3, 1)>(pairs[2], pairs[3]));
        if (x == 0) {
            previous = _mm256_broadcastw_epi16(_mm256_castsi256_si128(even));
        }
        const __m256i before = _mm256_alignr_epi8(odd, _mm256_permute2x128_si256(previous, odd, 0x21), 14);
        previous = odd;
        const __m256i around = AvgDown(before, odd);
        const __m256i out = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(_mm256_avg_epu8(even, around), planes), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aCb + x / 2), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aCr + x / 2), _mm256_extracti128_si256(out, 1));
    }
    if (kBytes == 4) {
        ZrPxSplitDown8888Passes(ZrPxAvx2Form(), aY, aCb, aCr, aSrc, aCount, x);
    } else {
        ZrPxSplitDown888Passes(ZrPxAvx2Form(), aY, aCb, aCr, aSrc, aCount, x);
    }
}

void Avx2SplitDown8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    SplitDown<4>(aY, aCb, aCr, aSrc, aCount);
}

// From RGB888 rows with the repack in the loads: through a repacked row RGB888 to YUV420 took a third more
// instructions than XRGB8888, here 6 % more.
void Avx2SplitDown888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    SplitDown<3>(aY, aCb, aCr, aSrc, aCount);
}

inline __m256i Load32(const uint8_t* aAt)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aAt));
}
inline void Store32(uint8_t* aAt, __m256i aV)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aAt), aV);
}

// Thirty-two samples to sixty-four outputs a step; the SSE2 form takes the rest.
void Avx2ChromaUp2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t n = (aLength + 1) / 2;
    int32_t j = 0;
    for (; j + 33 <= n && 2 * j + 64 <= aLength; j += 32) {
        const __m256i a = Load32(aSrc + j);
        const __m256i m = _mm256_avg_epu8(a, Load32(aSrc + j + 1));
        const __m256i lo = _mm256_unpacklo_epi8(a, m), hi = _mm256_unpackhi_epi8(a, m);
        auto* out = reinterpret_cast<__m128i*>(aDst + 2 * j);
        _mm_storeu_si128(out, _mm256_castsi256_si128(lo));
        _mm_storeu_si128(out + 1, _mm256_castsi256_si128(hi));
        _mm_storeu_si128(out + 2, _mm256_extracti128_si256(lo, 1));
        _mm_storeu_si128(out + 3, _mm256_extracti128_si256(hi, 1));
    }
    g_ZrPxSsse3Form.pfnChromaUp2(aDst + 2 * j, aSrc + j, aLength - 2 * j);
}

// Thirty-two samples a step, as the SSE2 form.
void Avx2RowsInterp2(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    const bool lower = (aPhase & 0xFF) >= 128;
    int32_t i = 0;
    for (; i + 32 <= aCount; i += 32) {
        const __m256i a = Load32(aA + i), b = Load32(aB + i);
        const __m256i down = AvgDown(a, b);
        Store32(aDst + i, _mm256_avg_epu8(lower ? b : a, down));
    }
    g_ZrPxSsse3Form.pfnRowsInterp2(aDst + i, aA + i, aB + i, aCount - i, aPhase);
}

// Sixteen outputs a step, as the SSE2 form; the first output and the end of the row as the plain form.
void Avx2ChromaDown2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t outputs = (aLength + 1) / 2;
    g_ZrPxPlainForm.pfnChromaDown2(aDst, aSrc, aLength < 2 ? aLength : 2);
    int32_t k = 1;
    const __m256i lowBytes = _mm256_set1_epi16(0xFF), two = _mm256_set1_epi16(2);
    for (; k + 16 <= outputs && 2 * k + 31 < aLength; k += 16) {
        const __m256i before = Load32(aSrc + 2 * k - 1), at = Load32(aSrc + 2 * k);
        const __m256i prev = _mm256_and_si256(before, lowBytes), even = _mm256_and_si256(at, lowBytes);
        const __m256i next = _mm256_srli_epi16(at, 8);
        const __m256i sum =
            _mm256_add_epi16(_mm256_add_epi16(prev, next), _mm256_add_epi16(_mm256_add_epi16(even, even), two));
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(sum, 2), _mm256_srli_epi16(sum, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + k),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    }
    const __m128i lowBytes8 = _mm_set1_epi16(0xFF), two8 = _mm_set1_epi16(2);
    for (; k + 8 <= outputs && 2 * k + 15 < aLength; k += 8) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + 2 * k - 1));
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + 2 * k));
        const __m128i prev = _mm_and_si128(before, lowBytes8), even = _mm_and_si128(at, lowBytes8);
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(prev, _mm_srli_epi16(at, 8)), _mm_add_epi16(_mm_add_epi16(even, even), two8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + k), _mm_packus_epi16(_mm_srli_epi16(sum, 2), sum));
    }
    for (; k < outputs; ++k) {
        const int32_t i = 2 * k;
        const int next = aSrc[i + 1 < aLength ? i + 1 : aLength - 1];
        aDst[k] = static_cast<uint8_t>((aSrc[i - 1] + 2 * aSrc[i] + next + 2) >> 2);
    }
}

// (r0 + 3 r1 + 3 r2 + r3 + 4) >> 3 by byte multiply-adds of interleaved row pairs, 32 samples a step: a third fewer
// instructions than widening each row to 16-bit lanes. The SSSE3 form takes the rest.
void Avx2RowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    const __m256i oneThree = _mm256_set1_epi16(0x0301), four = _mm256_set1_epi16(4);
    const auto sum = [&](__m256i aOuterInner, __m256i aOuterInner2) {
        const __m256i s =
            _mm256_add_epi16(_mm256_maddubs_epi16(aOuterInner, oneThree), _mm256_maddubs_epi16(aOuterInner2, oneThree));
        return _mm256_srli_epi16(_mm256_add_epi16(s, four), 3);
    };
    int32_t i = 0;
    for (; i + 32 <= aCount; i += 32) {
        const __m256i r0 = Load32(aRows[0] + i), r1 = Load32(aRows[1] + i);
        const __m256i r2 = Load32(aRows[2] + i), r3 = Load32(aRows[3] + i);
        const __m256i lo = sum(_mm256_unpacklo_epi8(r0, r1), _mm256_unpacklo_epi8(r3, r2));
        const __m256i hi = sum(_mm256_unpackhi_epi8(r0, r1), _mm256_unpackhi_epi8(r3, r2));
        Store32(aDst + i, _mm256_packus_epi16(lo, hi));
    }
    if (i < aCount) {
        const uint8_t* rest[4] = {aRows[0] + i, aRows[1] + i, aRows[2] + i, aRows[3] + i};
        g_ZrPxSsse3Form.pfnRowsDown2(aDst + i, rest, aCount - i);
    }
}

// Thirty-two bytes a step, as the SSE2 form in wider lanes.
void Avx2NoiseRow(uint8_t* aPixels, uint8_t* aHistory, int32_t aCount, int16_t aLow, int16_t aHigh)
{
    const __m256i low = _mm256_set1_epi16(aLow), high = _mm256_set1_epi16(aHigh);
    const __m256i third = _mm256_set1_epi16(21845), two = _mm256_set1_epi16(2);
    int32_t i = 0;
    for (; i + 32 <= aCount; i += 32) {
        auto half = [&](int aAt) {
            const __m256i c = Widen16(aPixels + i + aAt), h = Widen16(aHistory + i + aAt);
            const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(c, h));
            const __m256i mid = _mm256_mulhi_epu16(_mm256_add_epi16(h, _mm256_add_epi16(c, c)), third);
            const __m256i quarter = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(h, h), h), _mm256_add_epi16(c, two)), 2);
            const __m256i moved = _mm256_cmpgt_epi16(d, high), near = _mm256_cmpgt_epi16(d, low);
            const __m256i blend = _mm256_blendv_epi8(quarter, mid, near);
            return _mm256_blendv_epi8(blend, c, moved);
        };
        const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(half(0), half(16)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aPixels + i), out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aHistory + i), out);
    }
    g_ZrPxSsse3Form.pfnNoiseRow(aPixels + i, aHistory + i, aCount - i, aLow, aHigh);
}

// floor(d f / 65536) for signed d and unsigned 16-bit f (see the SSE2 form).
inline __m256i MulHighSignedUnsigned(__m256i aD, __m256i aF)
{
    return _mm256_add_epi16(_mm256_mulhi_epi16(aD, aF), _mm256_and_si256(aD, _mm256_srai_epi16(aF, 15)));
}

// Four pixels a step: each pixel and its right neighbour gathered as 8 bytes.
void Avx2StretchRow8888(uint8_t* aOut, const uint8_t* aRow, int32_t aCount, int64_t aPosition, int64_t aStep)
{
    int32_t i = 0;
    // A step of one or two whole pixels: one fraction, eight outputs from straight loads (see the SSE2 form).
    constexpr int64_t kWhole = int64_t{1} << 32;
    if (aStep == kWhole || aStep == 2 * kWhole) {
        const __m256i zero = _mm256_setzero_si256();
        const uint32_t fraction = static_cast<uint32_t>(aPosition) >> 16;
        const __m256i f = _mm256_set1_epi16(static_cast<int16_t>(fraction));
        const bool half = fraction == 0x8000;
        const uint8_t* p = aRow + 4 * (aPosition >> 32);
        const bool two = aStep != kWhole;
        for (; i + 8 <= aCount; i += 8) {
            __m256i a, b;
            if (two) {
                _mm_prefetch(reinterpret_cast<const char*>(p + 8 * i + 1024), _MM_HINT_T0);
                const __m256 x = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * i)));
                const __m256 y =
                    _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * i + 32)));
                // Within each half: pixels 0 2 of x, then of y; the quarters put back in order.
                a = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
                b = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
                if (half) {
                    const __m256i out = AvgDown(a, b);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 4 * i), _mm256_permute4x64_epi64(out, 0xD8));
                    continue;
                }
                a = _mm256_permute4x64_epi64(a, 0xD8);
                b = _mm256_permute4x64_epi64(b, 0xD8);
            } else {
                a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * i));
                b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * i + 4));
            }
            __m256i out;
            if (half) {
                // a + floor((b - a) / 2) is the average rounded down.
                out = AvgDown(a, b);
            } else {
                const __m256i al = _mm256_unpacklo_epi8(a, zero), ah = _mm256_unpackhi_epi8(a, zero);
                const __m256i lo =
                    _mm256_add_epi16(al, MulHighSignedUnsigned(_mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), al), f));
                const __m256i hi =
                    _mm256_add_epi16(ah, MulHighSignedUnsigned(_mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ah), f));
                out = _mm256_packus_epi16(lo, hi);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 4 * i), out);
        }
        aPosition += i * aStep;
    }
    for (; i + 4 <= aCount; i += 4, aPosition += 4 * aStep) {
        // Built in registers: a round trip through memory would stall on the store.
        auto gather = [&](int64_t aP) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aRow + 4 * (aP >> 32)));
        };
        auto fraction = [](int64_t aP) {
            return _mm_cvtsi64_si128(int64_t((static_cast<uint32_t>(aP) >> 16) * 0x0001000100010001ull));
        };
        const int64_t p1 = aPosition + aStep, p2 = p1 + aStep, p3 = p2 + aStep;
        const __m128i x01 = _mm_unpacklo_epi32(gather(aPosition), gather(p1));
        const __m128i x23 = _mm_unpacklo_epi32(gather(p2), gather(p3));
        const __m256i a = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(x01, x23));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(x01, x23));
        const __m256i fv =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(fraction(aPosition), fraction(p1))),
                                    _mm_unpacklo_epi64(fraction(p2), fraction(p3)), 1);
        const __m256i out = _mm256_add_epi16(a, MulHighSignedUnsigned(_mm256_sub_epi16(b, a), fv));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 4 * i), _mm256_castsi256_si128(packed));
    }
    g_ZrPxSsse3Form.pfnStretchRow8888(aOut + 4 * i, aRow, aCount - i, aPosition, aStep);
}

void Avx2Blend8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aF8)
{
    const bool fromA = aF8 < 128;
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(fromA ? aF8 : 256 - aF8));
    const __m256i zero = _mm256_setzero_si256();
    const auto blend = [&](__m256i aA16, __m256i aB16) {
        const __m256i start = fromA ? aA16 : aB16, other = fromA ? aB16 : aA16;
        return _mm256_sub_epi16(start, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(start, other), w), 8));
    };
    int32_t i = 0;
    if (aF8 == 128) {
        // b - floor((b - a) / 2) is the average rounded up.
        for (; i + 8 <= aCount; i += 8) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aA + 4 * i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aB + 4 * i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 4 * i), _mm256_avg_epu8(a, b));
        }
    }
    for (; i + 8 <= aCount; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aA + 4 * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aB + 4 * i));
        const __m256i lo = blend(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i hi = blend(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    for (; i + 4 <= aCount; i += 4) {
        const __m256i v = blend(Widen16(aA + 4 * i), Widen16(aB + 4 * i));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 4 * i), _mm256_castsi256_si128(packed));
    }
    g_ZrPxSsse3Form.pfnBlend8888(aOut + 4 * i, aA + 4 * i, aB + 4 * i, aCount - i, aF8);
}

// The SSE2 form's body, compiled here for AVX2 (it is included inside this region for that).
#include "internal/ZrPxHalve8888Body.h"
void Avx2Halve8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t aNext)
{
    Halve8888Body(aOut, aA, aB, aCount, aNext);
}

// The 32-byte body, for processors that execute 32-byte operations whole.
#include "internal/ZrPxHalve8888WideBody.h"
void Avx2WideHalve8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t aNext)
{
    Halve8888WideBody(aOut, aA, aB, aCount, aNext);
}

DR_TARGET_END()

} // namespace

// How far ahead of its stores a vertical body asks for the destination when it does not stream. As the last stage it
// writes a picture too large for the cache, each line of which the processor first reads; asked for early, those
// reads overlap the work (32-bit pixels: 1080p to 720p 8%, 720p to 1080p 10% faster). Into a ring it costs little.
constexpr int64_t kDestAhead = 1024;

DR_TARGET_BEGIN("avx2")

int64_t ZrPxAvx2VertLinearBytes(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int64_t aBytes, int32_t aF)
{
    // a + ((f (b - a)) >> 8), one byte multiply-add per two bytes; see VertLinearBytes (ZrPxRowFilter.cpp).
    int64_t x = 0;
    if (aF == 128) {
        for (; x + 32 <= aBytes; x += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aA + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aB + x));
            const __m256i out = AvgDown(a, b);
            ZrPxFetchAhead(aDst + x, kDestAhead);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + x), out);
        }
        return x;
    }
    if (aF > 128) {
        std::swap(aA, aB);
        aF = 256 - aF;
    }
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>((aF << 8) | ((256 - aF) & 255)));
    // The high byte of each product word, to the low and the high half of each 16-byte lane.
    const __m256i toLow = _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1, 1, 3, 5, 7, 9, 11,
                                           13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i toHigh = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1,
                                            -1, -1, -1, -1, 1, 3, 5, 7, 9, 11, 13, 15);
    for (; x + 32 <= aBytes; x += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aA + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aB + x));
        const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w);
        const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w);
        const __m256i d = _mm256_or_si256(_mm256_shuffle_epi8(lo, toLow), _mm256_shuffle_epi8(hi, toHigh));
        ZrPxFetchAhead(aDst + x, kDestAhead);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + x), _mm256_add_epi8(a, d));
    }
    return x;
}

namespace {

// kTaps > 0: that many rows, unrolled with the weights held in registers; 0: aTaps rows. kAverage, for weights none
// of which is negative (so no sum is): (sum >> 13) as words, then their average with 0, which is (sum + 8192) >> 14
// without the adds of the rounding (2% of 1080p to 720p in 32-bit pixels).
template <int32_t kTaps, bool kAverage>
int64_t Avx2VertPairs(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int32_t* aPairs, int32_t aTaps,
                      bool aStream)
{
    const int32_t taps = kTaps > 0 ? kTaps : aTaps;
    const __m256i zero = _mm256_setzero_si256(), round = kAverage ? zero : _mm256_set1_epi32(8192);
    const bool stream = aStream && (reinterpret_cast<uintptr_t>(aDst) & 31) == 0;
    int64_t x = 0;
    for (; x + 32 <= aBytes; x += 32) {
        __m256i a0 = round, a1 = round, a2 = round, a3 = round;
        for (int32_t j = 0; j < taps; j += 2) {
            const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aRows[j] + x));
            const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aRows[j + 1] + x));
            const __m256i w = _mm256_set1_epi32(aPairs[j]);
            // Within each half, as the 16-byte body: the unpacks here and the packs below keep the byte order.
            const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        __m256i v0, v1;
        if constexpr (kAverage) {
            v0 = _mm256_avg_epu16(_mm256_packs_epi32(_mm256_srai_epi32(a0, 13), _mm256_srai_epi32(a1, 13)), zero);
            v1 = _mm256_avg_epu16(_mm256_packs_epi32(_mm256_srai_epi32(a2, 13), _mm256_srai_epi32(a3, 13)), zero);
        } else {
            v0 = _mm256_packs_epi32(_mm256_srai_epi32(a0, 14), _mm256_srai_epi32(a1, 14));
            v1 = _mm256_packs_epi32(_mm256_srai_epi32(a2, 14), _mm256_srai_epi32(a3, 14));
        }
        const __m256i out = _mm256_packus_epi16(v0, v1);
        if (stream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(aDst + x), out);
        } else {
            ZrPxFetchAhead(aDst + x, kDestAhead);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + x), out);
        }
    }
    return x;
}

} // namespace

int64_t ZrPxAvx2VertPairs(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int32_t* aPairs,
                          int32_t aTaps, bool aStream, bool aUnsigned)
{
    if (aUnsigned) {
        switch (aTaps) {
        case 2:
            return Avx2VertPairs<2, true>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
        case 4:
            return Avx2VertPairs<4, true>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
        case 6:
            return Avx2VertPairs<6, true>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
        default:
            return Avx2VertPairs<0, true>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
        }
    }
    // The common tap counts unrolled: the loop over the taps copied its four sums between registers each pass, a
    // sixth of the time at four taps.
    switch (aTaps) {
    case 2:
        return Avx2VertPairs<2, false>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 4:
        return Avx2VertPairs<4, false>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 6:
        return Avx2VertPairs<6, false>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 8:
        return Avx2VertPairs<8, false>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    default:
        return Avx2VertPairs<0, false>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    }
}

DR_TARGET_END()

const ZrPxKernelForm& ZrPxAvx2Form()
{
    static const ZrPxKernelForm form = [] {
        ZrPxKernelForm f = g_ZrPxSsse3Form;
        f.name = "AVX2";
        f.pfnYuvTo8888 = &Avx2YuvTo8888;
        f.pfnSplit8888 = &Avx2Split8888;
        f.pfn888To8888 = &Avx2888To8888;
        f.pfnSplitPacked422 = &Avx2SplitPacked422;
        f.pfnSplitPacked420 = &Avx2SplitPacked420;
        f.pfnStretchRow8888 = &Avx2StretchRow8888;
        f.pfnBlend8888 = &Avx2Blend8888;
        f.pfnNoiseRow = &Avx2NoiseRow;
        f.pfnChromaUp2 = &Avx2ChromaUp2;
        f.pfnRowsInterp2 = &Avx2RowsInterp2;
        f.pfnChromaDown2 = &Avx2ChromaDown2;
        f.pfnRowsDown2 = &Avx2RowsDown2;
        f.pfnHalve8888 = &Avx2Halve8888;
        f.pfnYuvRowsTo8888 = &Avx2YuvRowsTo8888;
        f.pfnYuvRowPairTo8888 = &Avx2YuvRowPairTo8888;
        f.pfnSplitDown8888 = &Avx2SplitDown8888;
        f.pfnSplitDown888 = &Avx2SplitDown888;
        return f;
    }();
    return form;
}

const ZrPxKernelForm& ZrPxAvx2WideForm()
{
    static const ZrPxKernelForm form = [] {
        ZrPxKernelForm f = ZrPxAvx2Form();
        f.name = "AVX2 32-byte";
        f.pfnHalve8888 = &Avx2WideHalve8888;
        f.pfnYuvRowsTo8888 = &Avx2WideYuvRowsTo8888;
        f.pfnYuvRowPairTo8888 = &Avx2WideYuvRowPairTo8888;
        return f;
    }();
    return form;
}

bool ZrPxHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
