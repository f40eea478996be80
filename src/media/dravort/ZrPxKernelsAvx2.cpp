// The AVX2 form: the SSSE3 form with sixteen-pixel YCbCr-to-RGB and eight-pixel RGB-to-YCbCr rows and four-pixel
// bilinear stretch rows, and a 32-byte noise filter. Chosen only
// where the processor reports AVX2 (the instruction-set levels stop at SSE4.2).
#include <immintrin.h>

#include <cstring>

#include "ZrPxKernelForms.h"

namespace {

#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i Widen16(const uint8_t* aAt)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt)));
}

void Avx2YuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m256i y8 = Widen16(aY + i);
        const __m256i u = _mm256_sub_epi16(Widen16(aCb + i), c128), v = _mm256_sub_epi16(Widen16(aCr + i), c128);
        const __m256i t = _mm256_sub_epi16(_mm256_mullo_epi16(y8, _mm256_set1_epi16(74)), _mm256_set1_epi16(1158));
        const __m256i y = _mm256_adds_epi16(_mm256_adds_epi16(t, t), y8);
        auto clamp = [&](__m256i aV) {
            return _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(aV, 7), zero), max);
        };
        const __m256i r = clamp(_mm256_adds_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(204)), y));
        const __m256i gc = _mm256_adds_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(-104)),
                                             _mm256_mullo_epi16(u, _mm256_set1_epi16(-50)));
        const __m256i g = clamp(_mm256_adds_epi16(gc, y));
        const __m256i bu = _mm256_mullo_epi16(u, _mm256_set1_epi16(129));
        const __m256i b = clamp(_mm256_adds_epi16(_mm256_adds_epi16(bu, bu), y));
        const __m256i g8 = _mm256_slli_epi16(g, 8);
        const __m256i bg = _mm256_or_si256(b, g8), rg = _mm256_or_si256(r, g8);
        // Within each 128-bit half: pixels 0-3 / 8-11 and 4-7 / 12-15.
        const __m256i lo = _mm256_unpacklo_epi16(bg, rg), hi = _mm256_unpackhi_epi16(bg, rg);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 4 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 4 * i + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    g_ZrPxSsse3Form.pfnYuvTo8888(aDst + 4 * i, aY + i, aCb + i, aCr + i, aCount - i);
}

// 8-bit x times a constant as multiply-adds of its high and low bytes, wrapping in 32 bits as the rule does.
inline __m256i Pair(int32_t aLow, int32_t aHigh)
{
    return _mm256_set1_epi32(int32_t(uint16_t(int16_t(aLow))) | (aHigh << 16));
}
inline __m256i Terms(__m256i aBR, __m256i aG0, int32_t aKb, int32_t aKg, int32_t aKr)
{
    const __m256i hi =
        _mm256_add_epi32(_mm256_madd_epi16(aBR, Pair(aKb >> 8, aKr >> 8)), _mm256_madd_epi16(aG0, Pair(aKg >> 8, 0)));
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(aBR, Pair(aKb & 0xFF, aKr & 0xFF)),
                                        _mm256_madd_epi16(aG0, Pair(aKg & 0xFF, 0)));
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(hi, 8), lo), _mm256_set1_epi32(int32_t(0x80800000u)));
    return _mm256_srli_epi32(sum, 24);
}
// Sixteen 32-bit values of 0..255 (pixels 0-7 in aLow, 8-15 in aHigh) to sixteen bytes in pixel order.
inline void Store16Bytes(uint8_t* aAt, __m256i aLow, __m256i aHigh)
{
    const __m256i w = _mm256_packs_epi32(aLow, aHigh);
    const __m256i b = _mm256_packus_epi16(w, w); // dwords: 0-3, 8-11, -, -, 4-7, 12-15, -, -
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), _mm256_castsi256_si128(ordered));
}

struct Ycc8
{
    __m256i y, cb, cr;
};

inline Ycc8 Ycc8Of(const uint8_t* aSrc)
{
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSrc));
    const __m256i br = _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF));
    const __m256i g0 = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xFF));
    const __m256i c = _mm256_add_epi32(_mm256_madd_epi16(br, Pair(401, 1052)), _mm256_madd_epi16(g0, Pair(2065, 0)));
    return {_mm256_srli_epi32(_mm256_add_epi32(c, _mm256_set1_epi32(67584)), 12),
            Terms(br, g0, 8312025 - 2363 * 401, -2363 * 2065, -2363 * 1052),
            Terms(br, g0, -2987 * 401, -2987 * 2065, 10507932 - 2987 * 1052)};
}

// Sixteen pixels a step.
void Avx2Split8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const Ycc8 lo = Ycc8Of(aSrc + 4 * i), hi = Ycc8Of(aSrc + 4 * i + 32);
        Store16Bytes(aY + i, lo.y, hi.y);
        Store16Bytes(aCb + i, lo.cb, hi.cb);
        Store16Bytes(aCr + i, lo.cr, hi.cr);
    }
    g_ZrPxSsse3Form.pfnSplit8888(aY + i, aCb + i, aCr + i, aSrc + 4 * i, aCount - i);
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
    int32_t i = 0;
    for (; i + 4 <= aCount; i += 4) {
        const __m256i a = Widen16(aA + 4 * i), b = Widen16(aB + 4 * i);
        const __m256i start = fromA ? a : b, other = fromA ? b : a;
        const __m256i v =
            _mm256_sub_epi16(start, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(start, other), w), 8));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 4 * i), _mm256_castsi256_si128(packed));
    }
    g_ZrPxSsse3Form.pfnBlend8888(aOut + 4 * i, aA + 4 * i, aB + 4 * i, aCount - i, aF8);
}

#pragma GCC pop_options

} // namespace

const ZrPxKernelForm& ZrPxAvx2Form()
{
    static const ZrPxKernelForm form = [] {
        ZrPxKernelForm f = g_ZrPxSsse3Form;
        f.name = "AVX2";
        f.pfnYuvTo8888 = &Avx2YuvTo8888;
        f.pfnSplit8888 = &Avx2Split8888;
        f.pfnStretchRow8888 = &Avx2StretchRow8888;
        f.pfnBlend8888 = &Avx2Blend8888;
        f.pfnNoiseRow = &Avx2NoiseRow;
        return f;
    }();
    return form;
}

bool ZrPxHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
