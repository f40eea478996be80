// AVX2 forms of the encoder's SADs, interpolation, paired DCTs, inter quantiser, dequantisation and residual, 32
// bytes at a time. The rest of the set is the SSE2 one. Compiled for AVX2 function by function; chosen only when the runtime
// reports AVX2.
#include "H263Kernels.h"

#include "DrCpuInfo.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define H263_AVX2 __attribute__((target("avx2")))

namespace h263 {
namespace {

H263_AVX2 inline uint32_t Avx2Total(__m256i aSum)
{
    __m128i s = _mm_add_epi64(_mm256_castsi256_si128(aSum), _mm256_extracti128_si256(aSum, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
}

H263_AVX2 inline __m256i Avx2Rows(const uint8_t* aFirst, const uint8_t* aSecond)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aFirst))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSecond)), 1);
}

H263_AVX2 inline __m256i Avx2Sad2Rows(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch)
{
    return _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCur)), Avx2Rows(aRef, aRef + aPitch));
}

// Four rows, two at a time.
H263_AVX2 inline __m256i Avx2Sad4Rows(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch)
{
    return _mm256_add_epi64(Avx2Sad2Rows(aCur, aRef, aPitch), Avx2Sad2Rows(aCur + 32, aRef + 2 * aPitch, aPitch));
}

// Most candidates the search rejects are above their limit after a quarter of the rows already.
H263_AVX2 uint32_t Sad16Avx2(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch, uint32_t aLimit)
{
    __m256i sum = Avx2Sad4Rows(aCur, aRef, aPitch);
    if (Avx2Total(sum) > aLimit)
        return Avx2Total(sum);
    sum = _mm256_add_epi64(sum, Avx2Sad4Rows(aCur + 64, aRef + 4 * aPitch, aPitch));
    if (Avx2Total(sum) > aLimit)
        return Avx2Total(sum);
    sum = _mm256_add_epi64(sum, Avx2Sad4Rows(aCur + 128, aRef + 8 * aPitch, aPitch));
    return Avx2Total(_mm256_add_epi64(sum, Avx2Sad4Rows(aCur + 192, aRef + 12 * aPitch, aPitch)));
}

// 32 samples at a time; a 16-sample tail in 16-byte vectors as the SSE2 form does it.
H263_AVX2 void InterpolateAvx2(const uint8_t* aRef, int32_t aWidth, int32_t aHeight, uint8_t* aOut, int32_t aPlaneBytes)
{
    __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
    __m128i zero16 = _mm_setzero_si128(), two16 = _mm_set1_epi16(2);
    for (int y = 0; y < aHeight; ++y) {
        const uint8_t* p = aRef + y * aWidth;
        const uint8_t* q = y + 1 < aHeight ? p + aWidth : p;
        uint8_t* across = aOut + y * aWidth;
        uint8_t* down = across + aPlaneBytes;
        uint8_t* both = down + aPlaneBytes;
        int x = 0;
        for (; x + 32 <= aWidth; x += 32) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 1));
            __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + x));
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + x + 1));
            __m256i lo =
                _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                 _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
            __m256i hi =
                _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                 _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(across + x), _mm256_avg_epu8(a, b));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + x), _mm256_avg_epu8(a, c));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(both + x),
                                _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, two), 2),
                                                    _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2)));
        }
        for (; x < aWidth; x += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 1));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + x));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + x + 1));
            __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero16), _mm_unpacklo_epi8(b, zero16)),
                                       _mm_add_epi16(_mm_unpacklo_epi8(c, zero16), _mm_unpacklo_epi8(d, zero16)));
            __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero16), _mm_unpackhi_epi8(b, zero16)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(c, zero16), _mm_unpackhi_epi8(d, zero16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(across + x), _mm_avg_epu8(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(down + x), _mm_avg_epu8(a, c));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(both + x),
                             _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two16), 2),
                                              _mm_srli_epi16(_mm_add_epi16(hi, two16), 2)));
        }
        // The last column has no right neighbour: it repeats itself.
        int last = aWidth - 1;
        across[last] = p[last];
        both[last] = static_cast<uint8_t>((p[last] + q[last] + 1) >> 1);
    }
}

// The forward DCT of the SSE2 form with two blocks side by side: every step works within 128-bit lanes, so the
// first block's rows travel in the low lanes and the second's in the high ones.
struct Avx2DctPairs
{
    __m256i forward[8][2];
    __m256i inverse[4][4];
    uint64_t rowNorm2; // the largest sum of squares of a basis row
};

H263_AVX2 inline __m256i Avx2Pair(int16_t aLow, int16_t aHigh)
{
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(aHigh)) << 16) |
                                                  static_cast<uint16_t>(aLow)));
}

H263_AVX2 Avx2DctPairs MakeAvx2DctPairs()
{
    Avx2DctPairs p;
    const int16_t* k = DctBasis();
    for (int u = 0; u < 8; ++u) {
        p.forward[u][0] = Avx2Pair(k[8 * u + 0], k[8 * u + 1]);
        p.forward[u][1] = Avx2Pair(k[8 * u + 2], k[8 * u + 3]);
    }
    p.rowNorm2 = 0;
    for (int u = 0; u < 8; ++u) {
        uint64_t n = 0;
        for (int x = 0; x < 8; ++x)
            n += static_cast<uint64_t>(k[8 * u + x] * k[8 * u + x]);
        p.rowNorm2 = n > p.rowNorm2 ? n : p.rowNorm2;
    }
    for (int x = 0; x < 4; ++x) {
        p.inverse[x][0] = Avx2Pair(k[x], k[16 + x]);
        p.inverse[x][1] = Avx2Pair(k[32 + x], k[48 + x]);
        p.inverse[x][2] = Avx2Pair(k[8 + x], k[24 + x]);
        p.inverse[x][3] = Avx2Pair(k[40 + x], k[56 + x]);
    }
    return p;
}

H263_AVX2 const Avx2DctPairs& GetAvx2DctPairs()
{
    static const Avx2DctPairs pairs = MakeAvx2DctPairs();
    return pairs;
}

H263_AVX2 inline void Avx2Transpose(__m256i* r)
{
    __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

template <int Shift>
H263_AVX2 inline void Avx2ForwardPass(__m256i* r, const Avx2DctPairs& aPairs)
{
    __m256i s[4], d[4];
#pragma GCC unroll 8
    for (int x = 0; x < 4; ++x) {
        s[x] = _mm256_add_epi16(r[x], r[7 - x]);
        d[x] = _mm256_sub_epi16(r[x], r[7 - x]);
    }
    __m256i lo[2][2], hi[2][2]; // [even/odd][pair]
#pragma GCC unroll 8
    for (int e = 0; e < 2; ++e) {
        const __m256i* v = e ? d : s;
        lo[e][0] = _mm256_unpacklo_epi16(v[0], v[1]);
        hi[e][0] = _mm256_unpackhi_epi16(v[0], v[1]);
        lo[e][1] = _mm256_unpacklo_epi16(v[2], v[3]);
        hi[e][1] = _mm256_unpackhi_epi16(v[2], v[3]);
    }
    __m256i round = _mm256_set1_epi32(1 << (Shift - 1));
#pragma GCC unroll 8
    for (int u = 0; u < 8; ++u) {
        int e = u & 1;
        __m256i l = _mm256_add_epi32(_mm256_madd_epi16(lo[e][0], aPairs.forward[u][0]),
                                     _mm256_madd_epi16(lo[e][1], aPairs.forward[u][1]));
        __m256i h = _mm256_add_epi32(_mm256_madd_epi16(hi[e][0], aPairs.forward[u][0]),
                                     _mm256_madd_epi16(hi[e][1], aPairs.forward[u][1]));
        r[u] = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(l, round), Shift),
                                  _mm256_srai_epi32(_mm256_add_epi32(h, round), Shift));
    }
}

// Two blocks side by side: the first one's rows in the low lanes, the second one's in the high ones.
H263_AVX2 inline void Avx2LoadPair(const int16_t* aFirst, const int16_t* aSecond, __m256i* r)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i] = Avx2Rows(reinterpret_cast<const uint8_t*>(aFirst + 8 * i),
                        reinterpret_cast<const uint8_t*>(aSecond + 8 * i));
}

H263_AVX2 inline void Avx2StorePair(const __m256i* r, int16_t* aFirst, int16_t* aSecond)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aFirst + 8 * i), _mm256_castsi256_si128(r[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aSecond + 8 * i), _mm256_extracti128_si256(r[i], 1));
    }
}

H263_AVX2 void Fdct2Avx2(int16_t* aFirst, int16_t* aSecond)
{
    // Fetched first: no call between the loads and the passes, so the rows can stay in registers.
    const Avx2DctPairs& pairs = GetAvx2DctPairs();
    __m256i r[8];
    Avx2LoadPair(aFirst, aSecond, r);
    Avx2Transpose(r);
    Avx2ForwardPass<11>(r, pairs);
    Avx2Transpose(r);
    Avx2ForwardPass<17>(r, pairs);
    Avx2StorePair(r, aFirst, aSecond);
}

// Most inter blocks quantise to nothing. The second pass makes each coefficient (S + 2^16) >> 17 with S the product
// of a basis row k_u and a column T_v of the first pass's output, and |S| <= |k_u| |T_v| (Cauchy-Schwarz): when
// |k|^2 |T_v|^2 < (thr 2^17 - 2^16)^2 for every column, every coefficient is below thr = 2 QP + QP / 2, where the
// inter quantiser gives 0. For residuals the columns' sums of squares fit 31 bits.
H263_AVX2 int Fdct2InterAvx2(int16_t* aFirst, int16_t* aSecond, int aQp)
{
    const Avx2DctPairs& pairs = GetAvx2DctPairs();
    __m256i r[8];
    Avx2LoadPair(aFirst, aSecond, r);
    Avx2Transpose(r);
    Avx2ForwardPass<11>(r, pairs);
    Avx2Transpose(r);
    // Column v is lane v of r[0..7]: the squares of the even and the odd lanes, summed over the rows.
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    __m256i both = _mm256_setzero_si256(), even = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int x = 0; x < 8; ++x) {
        both = _mm256_add_epi32(both, _mm256_madd_epi16(r[x], r[x]));
        even = _mm256_add_epi32(even, _mm256_madd_epi16(r[x], _mm256_and_si256(r[x], low)));
    }
    __m256i m = _mm256_max_epu32(even, _mm256_sub_epi32(both, even));
    m = _mm256_max_epu32(m, _mm256_shuffle_epi32(m, 0x4E));
    m = _mm256_max_epu32(m, _mm256_shuffle_epi32(m, 0xB1));
    const uint64_t bound = static_cast<uint64_t>(2 * aQp + aQp / 2) * (1u << 17) - (1u << 16);
    const uint64_t bound2 = bound * bound;
    int may = 0;
    if (pairs.rowNorm2 * static_cast<uint32_t>(_mm256_cvtsi256_si32(m)) >= bound2)
        may |= 1;
    if (pairs.rowNorm2 * static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(m, 1))) >= bound2)
        may |= 2;
    if (may == 0)
        return 0;
    Avx2ForwardPass<17>(r, pairs);
    Avx2StorePair(r, aFirst, aSecond);
    return may;
}

// p x (A, B) + q x (C, D) in 32 bits, low and high halves of the lanes.
H263_AVX2 inline void Avx2Madd4(__m256i aA, __m256i aB, __m256i aC, __m256i aD, __m256i p, __m256i q, __m256i* aLo,
                                __m256i* aHi)
{
    *aLo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(aA, aB), p),
                            _mm256_madd_epi16(_mm256_unpacklo_epi16(aC, aD), q));
    *aHi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(aA, aB), p),
                            _mm256_madd_epi16(_mm256_unpackhi_epi16(aC, aD), q));
}

template <int Shift>
H263_AVX2 inline void Avx2InversePass(__m256i* r, const Avx2DctPairs& aPairs)
{
    __m256i out[8];
    __m256i round = _mm256_set1_epi32(1 << (Shift - 1));
#pragma GCC unroll 8
    for (int x = 0; x < 4; ++x) {
        __m256i elo, ehi, olo, ohi;
        Avx2Madd4(r[0], r[2], r[4], r[6], aPairs.inverse[x][0], aPairs.inverse[x][1], &elo, &ehi);
        Avx2Madd4(r[1], r[3], r[5], r[7], aPairs.inverse[x][2], aPairs.inverse[x][3], &olo, &ohi);
        elo = _mm256_add_epi32(elo, round);
        ehi = _mm256_add_epi32(ehi, round);
        out[x] = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(elo, olo), Shift),
                                    _mm256_srai_epi32(_mm256_add_epi32(ehi, ohi), Shift));
        out[7 - x] = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_sub_epi32(elo, olo), Shift),
                                        _mm256_srai_epi32(_mm256_sub_epi32(ehi, ohi), Shift));
    }
#pragma GCC unroll 8
    for (int x = 0; x < 8; ++x)
        r[x] = out[x];
}

// The inverse DCT of the SSE2 form with two blocks side by side, as the forward pair.
H263_AVX2 void Idct2Avx2(int16_t* aFirst, int16_t* aSecond)
{
    const Avx2DctPairs& pairs = GetAvx2DctPairs();
    __m256i r[8];
    Avx2LoadPair(aFirst, aSecond, r);
    Avx2Transpose(r);
    Avx2InversePass<10>(r, pairs);
    Avx2Transpose(r);
    Avx2InversePass<18>(r, pairs);
    __m256i lo = _mm256_set1_epi16(-256), hi = _mm256_set1_epi16(255);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i] = _mm256_min_epi16(_mm256_max_epi16(r[i], lo), hi);
    Avx2StorePair(r, aFirst, aSecond);
}

// The plain form's quotients in integers, 16 coefficients at a time: n / step for n below 8192 is (n m) >> (16 + s)
// with m = ceil(2^(16 + s) / step) and step <= 2^(3 + s) (m's excess over 2^(16 + s) / step, below 1, times n stays
// below 1 / step); a larger n quantises to 127 in any case. -32768 is taken as -32767, which quantises alike.
H263_AVX2 int QuantInterAvx2(const int16_t* aCoef, int16_t* aLevels, int aQp)
{
    const int step = 2 * aQp;
    int s = 0;
    while ((8 << s) < step)
        ++s;
    const uint32_t m = ((1u << (16 + s)) + static_cast<uint32_t>(step) - 1) / static_cast<uint32_t>(step);
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(m));
    const __m128i shift = _mm_cvtsi32_si128(s);
    const __m256i offset = _mm256_set1_epi16(static_cast<int16_t>(aQp / 2));
    const __m256i below = _mm256_set1_epi16(static_cast<int16_t>(step - 1));
    const __m256i limit = _mm256_set1_epi16(127), most = _mm256_set1_epi16(8191), least = _mm256_set1_epi16(-32767);
    __m256i any = _mm256_setzero_si256();
    for (int i = 0; i < 64; i += 16) {
        __m256i c = _mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCoef + i)), least);
        __m256i a = _mm256_abs_epi16(c);
        // Below the offset n is not used: such a coefficient is below the step.
        __m256i n = _mm256_min_epi16(_mm256_sub_epi16(a, offset), most);
        __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(n, multiplier), shift);
        __m256i l = _mm256_min_epi16(_mm256_and_si256(q, _mm256_cmpgt_epi16(a, below)), limit);
        any = _mm256_or_si256(any, l);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aLevels + i), _mm256_sign_epi16(l, c));
    }
    return _mm256_testz_si256(any, any) ? 0 : 1;
}

H263_AVX2 inline __m128i Avx2TwoRows8(const uint8_t* aFirst, const uint8_t* aSecond)
{
    __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aFirst));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(aSecond)));
}

// Two rows a step, widened to 16 lanes; the SAD comes from the same bytes.
H263_AVX2 uint32_t Residual8x8Avx2(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch,
                                   int16_t* aOut)
{
    __m128i sad = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2) {
        __m128i c = Avx2TwoRows8(aCur + i * aCurPitch, aCur + (i + 1) * aCurPitch);
        __m128i p = Avx2TwoRows8(aPred + i * aPredPitch, aPred + (i + 1) * aPredPitch);
        sad = _mm_add_epi64(sad, _mm_sad_epu8(c, p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aOut + 8 * i),
                            _mm256_sub_epi16(_mm256_cvtepu8_epi16(c), _mm256_cvtepu8_epi16(p)));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sad) + _mm_cvtsi128_si32(_mm_srli_si128(sad, 8)));
}

// The SSE2 form's arithmetic on 16 levels at a time; the sign step also gives 0 for a level of 0.
H263_AVX2 void DequantiseAvx2(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst)
{
    if (aFirst != 0 && aFirst != 1)
        return H263_Dequantise(aLevels, aCoef, aQp, aFirst);
    __m256i qp = _mm256_set1_epi16(static_cast<int16_t>(aQp)), one = _mm256_set1_epi16(1);
    __m256i even = _mm256_set1_epi16((aQp & 1) == 0 ? 1 : 0);
    for (int i = 0; i < 64; i += 16) {
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aLevels + i));
        __m256i a = _mm256_abs_epi16(l);
        __m256i r = _mm256_sub_epi16(_mm256_mullo_epi16(_mm256_add_epi16(_mm256_add_epi16(a, a), one), qp), even);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aCoef + i), _mm256_sign_epi16(r, l));
    }
    if (aFirst == 1)
        aCoef[0] = static_cast<int16_t>(aLevels[0] * 8);
}

} // namespace

const H263Kernels* Avx2Kernels()
{
    // Built on first use, from the SSE2 set.
    static const H263Kernels avx2 = [] {
        const H263Kernels* sse2 = Sse2Kernels(true);
        H263Kernels k = sse2 ? *sse2 : kPlainKernels;
        k.sad16 = Sad16Avx2;
        k.sad16Interp = Sad16Avx2;
        k.interpolate = InterpolateAvx2;
        k.fdct2 = Fdct2Avx2;
        k.idct2 = Idct2Avx2;
        k.fdct2Inter = Fdct2InterAvx2;
        k.quantInter = QuantInterAvx2;
        k.dequantise = DequantiseAvx2;
        k.residual8x8 = Residual8x8Avx2;
        return k;
    }();
    return Sse2Kernels(true) != nullptr && (Zr_GetCpuVectorRecord() & ZR_CPU_VECTOR_AVX2) != 0 ? &avx2 : nullptr;
}

} // namespace h263

#else

namespace h263 {
const H263Kernels* Avx2Kernels()
{
    return nullptr;
}
} // namespace h263

#endif
