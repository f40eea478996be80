// SSE2 forms of the encoder's kernels. The "MMX" set is SSE2 code computing the MMX kernels' arithmetic; the
// SSE2 set adds the four entries that had SSE2 forms of their own.
#include "H263Kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace h263 {
namespace {

using BasisRows = int16_t[8][8];
// Reads the table behind DctBasis() as eight rows of eight int16_t, so k[u][x] is the weight of
// sample x in coefficient u. The cast relies on that table being 64 contiguous 16-bit values in
// row order.
const BasisRows& GetBasisRows()
{
    return *reinterpret_cast<const BasisRows*>(DctBasis());
}

// Fills every 32-bit lane with the two factors in the order _mm_madd_epi16 needs: aLow meets the
// first operand of an interleaved pair, aHigh the second. The casts through uint16_t stop a
// negative aLow from spreading its sign over aHigh: Pair(-1, 2) gives 0x0002FFFF in each lane.
__m128i Pair(int16_t aLow, int16_t aHigh)
{
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(aHigh)) << 16) |
                                               static_cast<uint16_t>(aLow)));
}

// Swaps rows and columns in place by interleaving 16-bit, then 32-bit, then 64-bit units, so lane
// j of r[i] ends up in lane i of r[j]. The a and b temporaries hold everything before r is
// written, which is why r can be both input and output.
inline void Transpose(__m128i* r)
{
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The basis pairs the passes multiply by, made once: forward row u takes (k[u][0], k[u][1]) and (k[u][2], k[u][3]);
// inverse output x takes (k[0][x], k[2][x]), (k[4][x], k[6][x]), (k[1][x], k[3][x]) and (k[5][x], k[7][x]).
struct DctPairs
{
    // Four columns of each row are enough because the basis is mirrored: column 7 - x equals
    // column x for an even u and its negative for an odd u. ForwardPass8 folds the samples to
    // match.
    __m128i forward[8][2];
    __m128i inverse[4][4];
    DctPairs()
    {
        const auto& k = GetBasisRows();
        for (int u = 0; u < 8; ++u) {
            forward[u][0] = Pair(k[u][0], k[u][1]);
            forward[u][1] = Pair(k[u][2], k[u][3]);
        }
        // Outputs 4 to 7 need no factors of their own; InversePass8 gets output 7 - x from the
        // same products as output x.
        for (int x = 0; x < 4; ++x) {
            inverse[x][0] = Pair(k[0][x], k[2][x]);
            inverse[x][1] = Pair(k[4][x], k[6][x]);
            inverse[x][2] = Pair(k[1][x], k[3][x]);
            inverse[x][3] = Pair(k[5][x], k[7][x]);
        }
    }
};
const DctPairs& GetDctPairs()
{
    // Built on the first call and shared by both transforms from then on; the language makes the
    // initialisation of a local static safe against concurrent first calls.
    static const DctPairs pairs;
    return pairs;
}

// p x (A, B) + q x (C, D) in 32 bits, low and high halves of the lanes.
inline void Madd4(__m128i aA, __m128i aB, __m128i aC, __m128i aD, __m128i p, __m128i q, __m128i* aLo, __m128i* aHi)
{
    *aLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(aA, aB), p), _mm_madd_epi16(_mm_unpacklo_epi16(aC, aD), q));
    *aHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(aA, aB), p), _mm_madd_epi16(_mm_unpackhi_epi16(aC, aD), q));
}

// Adds half a unit, shifts arithmetically and narrows to 16 bits with saturation. Halves go
// towards plus infinity: with Shift 11, 3072 (1.5) becomes 4096 >> 11 = 2, while -3072 becomes
// -2048 >> 11 = -1.
template <int Shift>
inline __m128i RoundPack(__m128i aLo, __m128i aHi)
{
    __m128i round = _mm_set1_epi32(1 << (Shift - 1));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(aLo, round), Shift),
                           _mm_srai_epi32(_mm_add_epi32(aHi, round), Shift));
}

// One-dimensional forward transform of eight vectors at once: r[x] holds sample x of each, and on
// return r[u] holds coefficient u of each. The caller's transposes decide whether those vectors
// are rows or columns.
template <int Shift>
inline void ForwardPass8(__m128i* r, const DctPairs& aPairs)
{
    __m128i s[4], d[4];
#pragma GCC unroll 8
    for (int x = 0; x < 4; ++x) {
        // The sums and differences must all be taken before the next loop, which overwrites r.
        // They are plain 16-bit operations that wrap, so the input has to leave one bit of
        // headroom.
        s[x] = _mm_add_epi16(r[x], r[7 - x]);
        d[x] = _mm_sub_epi16(r[x], r[7 - x]);
    }
#pragma GCC unroll 8
    for (int u = 0; u < 8; ++u) {
        // An even coefficient weighs samples x and 7 - x alike and so needs their sum; an odd one
        // weighs them with opposite signs and needs their difference.
        const __m128i* v = (u & 1) ? d : s;
        __m128i lo, hi;
        Madd4(v[0], v[1], v[2], v[3], aPairs.forward[u][0], aPairs.forward[u][1], &lo, &hi);
        r[u] = RoundPack<Shift>(lo, hi);
    }
}

// Inverse of one dimension, with r[u] holding coefficient u of eight vectors on entry and r[x]
// sample x on return. Even coefficients give a part symmetric about the middle, odd ones an
// antisymmetric part, so one sum and one difference yield samples x and 7 - x.
template <int Shift>
inline void InversePass8(__m128i* r, const DctPairs& aPairs)
{
    // Results collect here because each round of the loop reads all eight coefficients again;
    // writing into r directly would spoil the later rounds.
    __m128i out[8];
    __m128i round = _mm_set1_epi32(1 << (Shift - 1));
#pragma GCC unroll 8
    for (int x = 0; x < 4; ++x) {
        __m128i elo, ehi, olo, ohi;
        Madd4(r[0], r[2], r[4], r[6], aPairs.inverse[x][0], aPairs.inverse[x][1], &elo, &ehi);
        Madd4(r[1], r[3], r[5], r[7], aPairs.inverse[x][2], aPairs.inverse[x][3], &olo, &ohi);
        // The rounding term goes into the even part alone. Both elo + olo and elo - olo then carry
        // it exactly once; in the odd part it would cancel the wrong way in the difference.
        elo = _mm_add_epi32(elo, round);
        ehi = _mm_add_epi32(ehi, round);
        out[x] = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(elo, olo), Shift),
                                 _mm_srai_epi32(_mm_add_epi32(ehi, ohi), Shift));
        out[7 - x] = _mm_packs_epi32(_mm_srai_epi32(_mm_sub_epi32(elo, olo), Shift),
                                     _mm_srai_epi32(_mm_sub_epi32(ehi, ohi), Shift));
    }
#pragma GCC unroll 8
    for (int x = 0; x < 8; ++x)
        r[x] = out[x];
}

void LoadBlock(const int16_t* aBlock, __m128i* r)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBlock + 8 * i));
}

void StoreBlock(int16_t* aBlock, const __m128i* r)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aBlock + 8 * i), r[i]);
}

void FdctSse2(int16_t* aBlock)
{
    const DctPairs& pairs = GetDctPairs();
    __m128i r[8];
    LoadBlock(aBlock, r);
    // The passes work across registers, so the block is turned first to make pass one run along
    // the rows. The second turn makes pass two run down the columns and also leaves the result in
    // natural order, with coefficient row v in r[v]. The passes cannot be swapped without changing
    // results, since the first one rounds.
    Transpose(r);
    ForwardPass8<11>(r, pairs);
    Transpose(r);
    ForwardPass8<17>(r, pairs);
    StoreBlock(aBlock, r);
}

void Fdct2Sse2(int16_t* aFirst, int16_t* aSecond)
{
    FdctSse2(aFirst);
    FdctSse2(aSecond);
}

void IdctSse2(int16_t* aBlock)
{
    const DctPairs& pairs = GetDctPairs();
    __m128i r[8];
    LoadBlock(aBlock, r);
    Transpose(r);
    // Rows first, then columns, as in the forward transform. The shifts 10 and 18 add up to 28, as
    // do the forward 11 and 17, and are tied to the scale of the basis table: neither can change
    // alone.
    InversePass8<10>(r, pairs);
    Transpose(r);
    InversePass8<18>(r, pairs);
    // Samples are held to -256..255 before they are stored, so whoever adds them to a prediction
    // gets a bounded residual even from extreme coefficients.
    __m128i lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    for (auto& v : r)
        v = _mm_min_epi16(_mm_max_epi16(v, lo), hi);
    StoreBlock(aBlock, r);
}

void Idct2Sse2(int16_t* aFirst, int16_t* aSecond)
{
    IdctSse2(aFirst);
    IdctSse2(aSecond);
}

// _mm_sad_epu8 leaves one partial sum in each 64-bit half. Over 16 rows each half reaches at most
// 16 * 8 * 255 = 32640, so reading the low 32 bits of each loses nothing.
inline uint32_t Total(__m128i aSum)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(aSum) + _mm_cvtsi128_si32(_mm_srli_si128(aSum, 8)));
}

// Half the rows first: a candidate already above the limit there needs no more.
uint32_t Sad16Sse2(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch, uint32_t aLimit)
{
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < 16; ++i) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aCur + 16 * i));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRef + i * aPitch));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(c, r));
        // After this exit the result is a partial sum, good only for knowing that the limit was
        // passed. A limit of 65536, as H263_SearchMacroblock starts each pass with, is above the
        // largest possible SAD of 65280 and so forces a full measurement. A sum equal to the limit
        // goes on.
        if (i == 7 && Total(sum) > aLimit)
            break;
    }
    return Total(sum);
}

uint32_t Sad16FlatSse2(const uint8_t* aCur, int aValue, uint32_t aLimit)
{
    __m128i sum = _mm_setzero_si128();
    // The cast keeps the low eight bits, so aValue has to be in 0..255; a mean of 200 becomes byte
    // 0xC8 and is compared as unsigned.
    __m128i flat = _mm_set1_epi8(static_cast<char>(aValue));
    for (int i = 0; i < 16; ++i) {
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aCur + 16 * i)), flat));
        if (i == 7 && Total(sum) > aLimit)
            break;
    }
    return Total(sum);
}

// A plain copy is enough even for half-pel vectors: H263_PredictLuma has already chosen the plane
// of the right phase, where the interpolated samples lie ready.
void PredictLumaSse2(const uint8_t* aBase, int32_t aInterpPitch, uint8_t* aPred, int32_t aPredPitch)
{
    for (int i = 0; i < 16; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aPred + i * aPredPitch),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBase + i * aInterpPitch)));
}

inline __m128i Load8(const uint8_t* aSrc)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc));
}

uint32_t Sad8x8Sse2(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch)
{
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < 8; i += 2) {
        // Two 8-byte rows share a register, so four rounds cover the block. There is no limit
        // here, and the total is exact.
        __m128i c = _mm_unpacklo_epi64(Load8(aCur + i * aCurPitch), Load8(aCur + (i + 1) * aCurPitch));
        __m128i p = _mm_unpacklo_epi64(Load8(aPred + i * aPredPitch), Load8(aPred + (i + 1) * aPredPitch));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(c, p));
    }
    return Total(sum);
}

// Builds an 8x8 prediction two rows at a time, averaging with the right neighbour for aOx and the
// one below for aOy. The source must then have a ninth column or ninth row; with a flag off, that
// extra column or row is not read.
void PredictChromaSse2(const uint8_t* aSrc, int32_t aPitch, bool aOx, bool aOy, uint8_t* aPred, int32_t aPredPitch)
{
    for (int i = 0; i < 8; i += 2) {
        const uint8_t* r = aSrc + i * aPitch;
        __m128i a = _mm_unpacklo_epi64(Load8(r), Load8(r + aPitch));
        __m128i v;
        if (!aOx && !aOy) {
            v = a;
        } else if (aOx && !aOy) {
            v = _mm_avg_epu8(a, _mm_unpacklo_epi64(Load8(r + 1), Load8(r + aPitch + 1)));
        } else if (!aOx && aOy) {
            v = _mm_avg_epu8(a, _mm_unpacklo_epi64(Load8(r + aPitch), Load8(r + 2 * aPitch)));
        } else {
            // The four-sample mean is formed in 16 bits as (a + b + c + d + 2) >> 2. Chaining byte
            // averages would round up twice: samples 0, 0, 0, 1 would give 1 instead of 0.
            __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
            __m128i b = _mm_unpacklo_epi64(Load8(r + 1), Load8(r + aPitch + 1));
            __m128i c = _mm_unpacklo_epi64(Load8(r + aPitch), Load8(r + 2 * aPitch));
            __m128i d = _mm_unpacklo_epi64(Load8(r + aPitch + 1), Load8(r + 2 * aPitch + 1));
            __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                       _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
            __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
            v = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aPred + i * aPredPitch), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aPred + (i + 1) * aPredPitch), _mm_unpackhi_epi64(v, v));
    }
}

// Fills three planes, aPlaneBytes apart: halfway right, halfway down and both. H263_HalfPelBlock
// indexes them by phase - 1, so their order is fixed.
void InterpolateSse2(const uint8_t* aRef, int32_t aWidth, int32_t aHeight, uint8_t* aOut, int32_t aPlaneBytes)
{
    __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (int y = 0; y < aHeight; ++y) {
        const uint8_t* p = aRef + y * aWidth;
        // The bottom row stands in for the row below it, so "down" repeats the row there and
        // "both" comes out equal to "across".
        const uint8_t* q = y + 1 < aHeight ? p + aWidth : p;
        uint8_t* across = aOut + y * aWidth;
        uint8_t* down = across + aPlaneBytes;
        uint8_t* both = down + aPlaneBytes;
        // Whole 16-byte stores need aWidth to be a multiple of 16. The loads at x + 1 take in one
        // byte after the row, which must be readable after the last row too.
        for (int x = 0; x < aWidth; x += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 1));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + x));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + x + 1));
            __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                       _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
            __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(across + x), _mm_avg_epu8(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(down + x), _mm_avg_epu8(a, c));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(both + x),
                _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2)));
        }
        // The last column has no right neighbour: it repeats itself.
        int last = aWidth - 1;
        // This must follow the loop, which filled the last column using the byte after the row.
        // With the right neighbours equal to p and q, (2p + 2q + 2) >> 2 reduces to (p + q + 1) >>
        // 1. "down" uses no right neighbour and needs no repair.
        across[last] = p[last];
        both[last] = static_cast<uint8_t>((p[last] + q[last] + 1) >> 1);
    }
}

// The SAD against zero is the sum of the bytes. It is at most 65280, so the search's shift by 8
// gives a mean in 0..255.
uint32_t Sum256Sse2(const uint8_t* aCur)
{
    __m128i sum = _mm_setzero_si128(), zero = _mm_setzero_si128();
    for (int i = 0; i < 16; ++i)
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aCur + 16 * i)), zero));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
}

// -32768 has no positive counterpart and comes back unchanged; callers must read the result as
// unsigned or keep that value out.
__m128i Abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// The sign mask is 0 or -1, and (m ^ -1) + 1 is -m: 5 with a negative aOf turns into -6, then -5.
__m128i ApplySign(__m128i aMagnitude, __m128i aOf)
{
    __m128i sign = _mm_srai_epi16(aOf, 15);
    return _mm_sub_epi16(_mm_xor_si128(aMagnitude, sign), sign);
}

int Any(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0xFFFF;
}

int QuantIntraMmx(const int16_t* aCoef, int16_t* aLevels, int aQp)
{
    // Division by 2 * aQp becomes a multiplication by a rounded-up reciprocal; aQp must be at
    // least 1. For aQp 5 it is 6554, and 100 gives 655400 >> 16 = 10, where 6553 would give 9. For
    // aQp 1 the value 32769 wraps in int16_t, but the unsigned multiply reads it correctly.
    __m128i recip = _mm_set1_epi16(static_cast<int16_t>(65536 / (2 * aQp) + 1));
    __m128i limit = _mm_set1_epi16(127);
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 8) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aCoef + i));
        __m128i l = _mm_min_epi16(_mm_mulhi_epu16(Abs16(c), recip), limit);
        // The DC lane is cleared so that it does not count in the return value, which reports
        // non-zero AC levels alone. The real DC level is written after the loop, over the 0 stored
        // here.
        if (i == 0)
            l = _mm_insert_epi16(l, 0, 0);
        any = _mm_or_si128(any, l);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aLevels + i), ApplySign(l, c));
    }
    aLevels[0] = IntraDc(aCoef[0]);
    return Any(any);
}

// Each level is (|c| - aQp / 2) / (2 * aQp), truncated, capped at 127 and given the sign of c;
// magnitudes below 2 * aQp give 0. For aQp 5, 32 gives 30 / 10 = 3 and -31 gives -2. Returns 1 if
// any level is non-zero, DC included.
int QuantInterSse2(const int16_t* aCoef, int16_t* aLevels, int aQp)
{
    int step = 2 * aQp;
    // Exact: the quotients are below 1100 and the margin 0.25 / step is far above the float error.
    __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(step));
    __m128 margin = _mm_set1_ps(0.25f / static_cast<float>(step));
    __m128i offset = _mm_set1_epi16(static_cast<int16_t>(aQp / 2));
    __m128i below = _mm_set1_epi16(static_cast<int16_t>(step - 1));
    __m128i limit = _mm_set1_epi16(127);
    // -32768 is taken as -32767, which quantises alike: its magnitude then fits the signed compare below.
    __m128i least = _mm_set1_epi16(-32767);
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 8) {
        __m128i c = _mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aCoef + i)), least);
        __m128i a = Abs16(c);
        __m128i n = _mm_sub_epi16(a, offset);
        // Pairing each value with itself and shifting right by 16 sign-extends it; n is negative
        // where the magnitude is below the offset.
        __m128i nlo = _mm_srai_epi32(_mm_unpacklo_epi16(n, n), 16);
        __m128i nhi = _mm_srai_epi32(_mm_unpackhi_epi16(n, n), 16);
        // The margin lifts a product that falls just short of a whole number, such as 30 * 0.1f,
        // before truncation. True quotients lie 1 / step apart, so a quarter of that cannot reach
        // the next level.
        __m128i qlo = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(nlo), inv), margin));
        __m128i qhi = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(nhi), inv), margin));
        __m128i l = _mm_and_si128(_mm_packs_epi32(qlo, qhi), _mm_cmpgt_epi16(a, below));
        l = _mm_min_epi16(l, limit);
        any = _mm_or_si128(any, l);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aLevels + i), ApplySign(l, c));
    }
    return Any(any);
}

// QP (2 |l| + 1), less 1 for an even QP, with the level's sign, 0 for a level of 0: in 16-bit arithmetic, as the
// plain form's results are kept.
void DequantiseSse2(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst)
{
    if (aFirst != 0 && aFirst != 1)
        return H263_Dequantise(aLevels, aCoef, aQp, aFirst);
    __m128i qp = _mm_set1_epi16(static_cast<int16_t>(aQp)), one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    __m128i even = _mm_set1_epi16((aQp & 1) == 0 ? 1 : 0);
    for (int i = 0; i < 64; i += 8) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aLevels + i));
        __m128i a = Abs16(l);
        __m128i r = _mm_sub_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_add_epi16(a, a), one), qp), even);
        // The formula does not give 0 for a zero level (QP 4 would yield 3), so those lanes are
        // masked out. For level -3 and QP 4 it gives 4 * 7 - 1 = 27, then -27.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aCoef + i),
                         _mm_andnot_si128(_mm_cmpeq_epi16(l, zero), ApplySign(r, l)));
    }
    // Replaces the DC value the loop computed as if it were AC. aLevels[0] is read after aCoef was
    // written, so the two arrays must be distinct.
    if (aFirst == 1)
        aCoef[0] = static_cast<int16_t>(aLevels[0] * 8);
}

uint64_t NonZeroMaskSse2(const int16_t* aLevels)
{
    __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int i = 0; i < 64; i += 16) {
        __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aLevels + i)), zero);
        __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aLevels + i + 8)), zero);
        // Bit n stands for aLevels[n]. The compare marks zeros, hence the inversion, and the
        // 0xFFFF mask must come before widening or the inverted upper bits would spill into later
        // groups. With just aLevels[17] non-zero, the second round has 0xFFFD, which turns into 2
        // << 16, bit 17.
        mask |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)) & 0xFFFF) << i;
    }
    return mask;
}

void Fetch8x8Sse2(const uint8_t* aSrc, int32_t aPitch, int16_t* aOut)
{
    __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 8 * i),
                         _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + i * aPitch)), zero));
}

void Store8x8Sse2(const int16_t* aIn, uint8_t* aDst, int32_t aPitch)
{
    for (int i = 0; i < 8; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aIn + 8 * i));
        // Packing with unsigned saturation is the clip: -5 is stored as 0 and 300 as 255.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + i * aPitch), _mm_packus_epi16(v, v));
    }
}

void AddClip8x8Sse2(const int16_t* aResidual, uint8_t* aDst, int32_t aPitch)
{
    __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i) {
        __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(aDst + i * aPitch)), zero);
        // The add saturates so that a very large residual cannot wrap negative and be clipped to 0
        // instead of 255.
        __m128i v = _mm_adds_epi16(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(aResidual + 8 * i)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + i * aPitch), _mm_packus_epi16(v, v));
    }
}

// The SAD comes from the same loads: their upper halves are zero in both and add nothing.
uint32_t Residual8x8Sse2(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch,
                         int16_t* aOut)
{
    __m128i zero = _mm_setzero_si128(), sad = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i) {
        __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aCur + i * aCurPitch));
        __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aPred + i * aPredPitch));
        sad = _mm_add_epi64(sad, _mm_sad_epu8(c, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + 8 * i),
                         _mm_sub_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(p, zero)));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sad));
}

} // namespace

// Transforms both blocks whatever they hold, ignores the third argument and returns the constant
// 3.
int Fdct2InterSse2(int16_t* aFirst, int16_t* aSecond, int)
{
    Fdct2Sse2(aFirst, aSecond);
    return 3;
}

// Returns one of two tables with static lifetime, so the caller must not free it. Both are filled
// by position: their entries have to follow the member order of H263Kernels.
const H263Kernels* Sse2Kernels(bool aWithSse2Entries)
{
    // Built on first use: the plain table lives in another file, so it is not read during static set-up.
    static const H263Kernels mmx = {kPlainKernels.sad16,
                                    kPlainKernels.sad16Interp,
                                    kPlainKernels.interpolate,
                                    Sum256Sse2,
                                    FdctSse2,
                                    IdctSse2,
                                    QuantIntraMmx,
                                    kPlainKernels.quantInter,
                                    Fetch8x8Sse2,
                                    Store8x8Sse2,
                                    AddClip8x8Sse2,
                                    Residual8x8Sse2,
                                    Sad16FlatSse2,
                                    PredictLumaSse2,
                                    Sad8x8Sse2,
                                    PredictChromaSse2,
                                    Fdct2Sse2,
                                    DequantiseSse2,
                                    NonZeroMaskSse2,
                                    Idct2Sse2,
                                    Fdct2InterSse2};
    // Differs from the other table in four entries: both SADs, the interpolation and the inter
    // quantiser.
    static const H263Kernels sse2 = {Sad16Sse2,         Sad16Sse2,       InterpolateSse2, Sum256Sse2,      FdctSse2,
                                     IdctSse2,          QuantIntraMmx,   QuantInterSse2,  Fetch8x8Sse2,    Store8x8Sse2,
                                     AddClip8x8Sse2,    Residual8x8Sse2, Sad16FlatSse2,   PredictLumaSse2, Sad8x8Sse2,
                                     PredictChromaSse2, Fdct2Sse2,       DequantiseSse2,  NonZeroMaskSse2, Idct2Sse2,
                                     Fdct2InterSse2};
    return aWithSse2Entries ? &sse2 : &mmx;
}

} // namespace h263

#else

namespace h263 {
// Without SSE2 at compile time there is no table, and callers have to be ready for null.
const H263Kernels* Sse2Kernels(bool)
{
    return nullptr;
}
} // namespace h263

#endif
