#include "ZrPxRowFilter.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "DrCpuInfo.h"
#include "DrMemory.h"
#include "ZrMempool.h"
#include "internal/DrTargetCode.h"
#include "internal/ZrPxKernelForms.h"
#include "internal/ZrPxRowFilterAvx2.h"
#include "internal/ZrPxRowFilterAvx512.h"
#include "internal/ZrPxRowFilterParts.h"

using namespace ZrPxRowFilterParts;

namespace {

// ---- horizontal row bodies ----

// Plain integer: aChannels of aBytes-byte samples filtered, the rest of each sample written 0.
template <int kBytes, int kChannels>
void HorzInt(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep, const int32_t* aTable,
             int32_t aTaps)
{
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        const int32_t* w = aTable + Phase(aPos) * aTaps;
        const uint8_t* s = aSrc + int64_t{aPos >> 16} * kBytes;
        for (int32_t c = 0; c < kBytes; ++c) {
            if (c >= kChannels) {
                aDst[c] = 0;
                continue;
            }
            int32_t acc = 8192;
            for (int32_t i = 0; i < aTaps; ++i) {
                acc += w[i] * s[i * kBytes + c];
            }
            aDst[c] = Int14(acc);
        }
        aDst += kBytes;
    }
}

template <int kChannels>
void HorzFloat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep, const float* aTable,
               int32_t aTaps)
{
    auto* d = reinterpret_cast<float*>(aDst);
    const auto* src = reinterpret_cast<const float*>(aSrc);
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        const float* w = aTable + Phase(aPos) * aTaps;
        const float* s = src + int64_t{aPos >> 16} * kChannels;
        for (int32_t c = 0; c < kChannels; ++c) {
            long double acc = 0.0L;
            for (int32_t i = 0; i < aTaps; ++i) {
                acc += static_cast<long double>(w[i]) * s[i * kChannels + c];
            }
            d[c] = static_cast<float>(acc);
        }
        d += kChannels;
    }
}

inline __m128i Int14Pack(__m128i aAcc)
{
    const __m128i v = _mm_packs_epi32(_mm_srai_epi32(aAcc, 14), _mm_setzero_si128());
    return _mm_packus_epi16(v, v);
}

// Packed pairs over 32-bit pixels, all four bytes: per pair of taps, [b0 b1 g0 g1 r0 r1 x0 x1] x (w0, w1). Four
// taps come from one load; two outputs are packed and stored together.
void Horz32Pairs(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep, const int32_t* aTable,
                 int32_t aTaps)
{
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(8192);
    const auto pairs = [&](__m128i aTwo) { return _mm_unpacklo_epi16(aTwo, _mm_srli_si128(aTwo, 8)); };
    const auto one = [&](int32_t aAt) {
        const int32_t* w = aTable + Phase(aAt) * aTaps;
        const uint8_t* s = aSrc + int64_t{aAt >> 16} * 4;
        __m128i acc = round;
        int32_t q = 0;
        for (; q + 4 <= aTaps; q += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * q));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs(_mm_unpacklo_epi8(px, zero)), _mm_set1_epi32(w[q])));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs(_mm_unpackhi_epi8(px, zero)), _mm_set1_epi32(w[q + 2])));
        }
        for (; q < aTaps; q += 2) {
            const __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 4 * q)), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs(px), _mm_set1_epi32(w[q])));
        }
        return _mm_srai_epi32(acc, 14);
    };
    for (; aCount >= 2; aCount -= 2, aDst += 8, aPos += 2 * aStep) {
        const __m128i v = _mm_packs_epi32(one(aPos), one(aPos + aStep));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst), _mm_packus_epi16(v, v));
    }
    if (aCount == 1) {
        const __m128i v = _mm_packs_epi32(one(aPos), zero);
        const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        std::memcpy(aDst, &out, 4);
    }
}

inline void PrefetchSource(const uint8_t* aAt)
{
    ZrPxFetchAhead(aAt, kZrPxSourceAhead);
}

DR_TARGET_BEGIN("ssse3")
// The kept outputs of the packed-pair body with byte shuffles: each load of four pixels spread into its two tap
// pairs by one shuffle each, the same sums; four outputs are packed and stored together. kPairs: tap pairs.
template <int32_t kPairs>
[[gnu::always_inline]] inline void Horz32PairsKeptBody(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount,
                                                       const int32_t* aOffsets, const __m128i* aWeights)
{
    const __m128i first = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m128i second = _mm_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m128i round = _mm_set1_epi32(8192);
    const auto one = [&](int32_t aOut) {
        const uint8_t* s = aSrc + aOffsets[aOut];
        const __m128i* w = aWeights + int64_t{aOut} * kPairs;
        __m128i acc = round;
        for (int32_t q = 0; q + 2 <= kPairs; q += 2) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * q));
            acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(px, first), w[q]),
                                                   _mm_madd_epi16(_mm_shuffle_epi8(px, second), w[q + 1])));
        }
        if constexpr (kPairs % 2 != 0) {
            const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * (kPairs - 1)));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, first), w[kPairs - 1]));
        }
        return _mm_srai_epi32(acc, 14);
    };
    int32_t k = 0;
    for (; k + 4 <= aCount; k += 4) {
        PrefetchSource(aSrc + aOffsets[k]);
        const __m128i lo = _mm_packs_epi32(one(k), one(k + 1)), hi = _mm_packs_epi32(one(k + 2), one(k + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), _mm_packus_epi16(lo, hi));
    }
    for (; k < aCount; ++k) {
        const __m128i v = _mm_packs_epi32(one(k), _mm_setzero_si128());
        const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        std::memcpy(aDst + 4 * int64_t{k}, &out, 4);
    }
}
// The same where the outputs' phases repeat every four outputs (a step of a whole number of quarter samples: 3:2,
// 2:1): the four outputs' weights stay in registers and their offsets advance together, one load an output where the
// kept body takes four. kAverage, for weights none of which is negative (so no sum is): (sum >> 13) as words, then
// their average with 0, which is (sum + 8192) >> 14 without the add. kPairs: 1 or 2; aCount at least 5.
template <int32_t kPairs, bool kAverage>
[[gnu::always_inline]] inline void Horz32PairsRepeatBody(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount,
                                                         const int32_t* aOffsets, const __m128i* aWeights)
{
    static_assert(kPairs == 1 || kPairs == 2);
    const __m128i first = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m128i second = _mm_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m128i round = _mm_set1_epi32(8192), zero = _mm_setzero_si128();
    __m128i w[4][kPairs];
    int64_t at[4];
    for (int32_t i = 0; i < 4; ++i) {
        at[i] = aOffsets[i] - aOffsets[0];
        for (int32_t q = 0; q < kPairs; ++q) {
            w[i][q] = aWeights[i * kPairs + q];
        }
    }
    const int64_t advance = aOffsets[4] - aOffsets[0];
    const auto one = [&](const uint8_t* aAt, const __m128i* aW) {
        __m128i acc;
        if constexpr (kPairs == 2) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt));
            acc = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(px, first), aW[0]),
                                _mm_madd_epi16(_mm_shuffle_epi8(px, second), aW[1]));
        } else {
            const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aAt));
            acc = _mm_madd_epi16(_mm_shuffle_epi8(px, first), aW[0]);
        }
        return kAverage ? _mm_srai_epi32(acc, 13) : _mm_srai_epi32(_mm_add_epi32(acc, round), 14);
    };
    const auto words = [&](__m128i aA, __m128i aB) {
        const __m128i v = _mm_packs_epi32(aA, aB);
        return kAverage ? _mm_avg_epu16(v, zero) : v;
    };
    const uint8_t* s = aSrc + aOffsets[0];
    int32_t k = 0;
    for (; k + 4 <= aCount; k += 4, s += advance) {
        PrefetchSource(s);
        const __m128i lo = words(one(s, w[0]), one(s + at[1], w[1]));
        const __m128i hi = words(one(s + at[2], w[2]), one(s + at[3], w[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), _mm_packus_epi16(lo, hi));
    }
    Horz32PairsKeptBody<kPairs>(aDst + 4 * int64_t{k}, aSrc, aCount - k, aOffsets + k, aWeights + int64_t{k} * kPairs);
}
template <int32_t kPairs>
void Horz32PairsKeptSsse3(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                          const __m128i* aWeights)
{
    Horz32PairsKeptBody<kPairs>(aDst, aSrc, aCount, aOffsets, aWeights);
}
template <int32_t kPairs, bool kAverage>
void Horz32PairsRepeatSsse3(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                            const __m128i* aWeights)
{
    Horz32PairsRepeatBody<kPairs, kAverage>(aDst, aSrc, aCount, aOffsets, aWeights);
}
// The kept outputs of the 32-bit linear body: each pixel pair spread into (a, b) words by one shuffle. Returns the
// outputs done (a multiple of four).
[[gnu::always_inline]] inline int32_t Linear32KeptBody(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount,
                                                       const int32_t* aOffsets, const __m128i* aWeights)
{
    const __m128i spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const auto one = [&](int32_t aOut) {
        const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + aOffsets[aOut]));
        return _mm_srli_epi32(_mm_madd_epi16(_mm_shuffle_epi8(px, spread), aWeights[aOut]), 8);
    };
    int32_t k = 0;
    for (; k + 4 <= aCount; k += 4) {
        const __m128i lo = _mm_packs_epi32(one(k), one(k + 1)), hi = _mm_packs_epi32(one(k + 2), one(k + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), _mm_packus_epi16(lo, hi));
    }
    return k;
}
int32_t Linear32KeptSsse3(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                          const __m128i* aWeights)
{
    return Linear32KeptBody(aDst, aSrc, aCount, aOffsets, aWeights);
}
DR_TARGET_END()
// The same bodies in the three-operand encoding: without the register copies of the two-operand shuffles, the
// front end no longer limits them (10% in the first-level cache).
DR_TARGET_BEGIN("avx2")
template <int32_t kPairs>
void Horz32PairsKeptAvx2(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                         const __m128i* aWeights)
{
    Horz32PairsKeptBody<kPairs>(aDst, aSrc, aCount, aOffsets, aWeights);
}
template <int32_t kPairs, bool kAverage>
void Horz32PairsRepeatAvx2(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                           const __m128i* aWeights)
{
    Horz32PairsRepeatBody<kPairs, kAverage>(aDst, aSrc, aCount, aOffsets, aWeights);
}
int32_t Linear32KeptAvx2(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                         const __m128i* aWeights)
{
    return Linear32KeptBody(aDst, aSrc, aCount, aOffsets, aWeights);
}
DR_TARGET_END()

// ---- horizontal classes ----

// Integer or float table built from a kernel; the body is a function of the table.
template <class W, void (*kBody)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, const W*, int32_t), bool kPack>
class HorzTableFilter : public ZrPxHorzFilter
{
public:
    bool Build(const ZrPxFilterKernel& aKernel)
    {
        if constexpr (std::is_same_v<W, float>) {
            return BuildFloat(m_table, aKernel);
        } else {
            return BuildInt(m_table, aKernel, kPack);
        }
    }
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        kBody(aDst, aSrc, aCount, aPos, aStep, m_table.weights, m_table.Taps());
    }
    int32_t GetTaps() override { return m_table.Taps(); }

protected:
    WeightTable<W> m_table;
};

class ZrPxHFilter8 final : public HorzTableFilter<int32_t, HorzInt<1, 1>, false>
{};
class ZrPxHFilter32 final : public HorzTableFilter<int32_t, HorzInt<4, 3>, false>
{};
class ZrPxHFilterF4 final : public HorzTableFilter<float, HorzFloat<4>, false>
{};
// What a long call of a 32-bit filter works out for each output (its source offset and weight vectors), kept for the
// next call over the same span.
class KeptRow
{
public:
    KeptRow() = default;
    KeptRow(const KeptRow&) = delete;
    KeptRow& operator=(const KeptRow&) = delete;
    ~KeptRow() { Zr_MempoolAlignedFree(nullptr, m_pWeights); }

    bool Holds(int32_t aCount, int32_t aPos, int32_t aStep) const
    {
        return m_pWeights && aCount == m_nCount && aPos == m_nPos && aStep == m_nStep;
    }
    // Room for aSlots outputs of aVectors weight vectors each, then one offset an output; false when out of memory
    // (nothing is kept then).
    bool Reserve(int32_t aSlots, int32_t aVectors)
    {
        m_nCount = 0;
        const uint64_t bytes = uint64_t(aSlots) * (uint64_t(aVectors) * sizeof(__m128i) + 4);
        if (bytes > m_nBytes) {
            Zr_MempoolAlignedFree(nullptr, m_pWeights);
            // 64-byte aligned for the AVX-512 bodies' loads.
            m_pWeights = bytes < 0x7FFFFFF0u
                             ? static_cast<__m128i*>(Zr_MempoolAlignedAlloc(nullptr, 64, static_cast<uint32_t>(bytes)))
                             : nullptr;
            m_nBytes = m_pWeights ? bytes : 0;
            if (m_pWeights == nullptr) {
                return false;
            }
        }
        m_pOffsets = reinterpret_cast<int32_t*>(m_pWeights + int64_t{aSlots} * aVectors);
        return true;
    }
    void Keep(int32_t aCount, int32_t aPos, int32_t aStep)
    {
        m_nCount = aCount;
        m_nPos = aPos;
        m_nStep = aStep;
    }
    __m128i* Weights() const { return m_pWeights; }
    int32_t* Offsets() const { return m_pOffsets; }

private:
    __m128i* m_pWeights = nullptr;
    int32_t* m_pOffsets = nullptr;
    uint64_t m_nBytes = 0;
    int32_t m_nCount = 0;
    int32_t m_nPos = 0;
    int32_t m_nStep = 0;
};

// The packed-pair body keeps, for its long calls with up to eight taps, each output's source offset and its weight
// pairs spread over whole vectors; other calls, and a failed allocation, look the phases up as they go.
class HorzPairsFilter : public HorzTableFilter<int32_t, Horz32Pairs, true>
{
public:
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        const int32_t taps = m_table.Taps();
        if (aCount < kKeepFrom || taps > kKeepTaps || !Keep(aCount, aPos, aStep, taps)) {
            Horz32Pairs(aDst, aSrc, aCount, aPos, aStep, m_table.weights, taps);
            return;
        }
        const int32_t pairs = taps / 2;
        const int32_t* offsets = m_Kept.Offsets();
        const __m128i* weights = m_Kept.Weights();
        if (m_bShuffle && pairs >= 1) {
            constexpr void (*kBodies[])(uint8_t*, const uint8_t*, int32_t, const int32_t*, const __m128i*) = {
                Horz32PairsKeptSsse3<1>, Horz32PairsKeptSsse3<2>, Horz32PairsKeptSsse3<3>, Horz32PairsKeptSsse3<4>};
            constexpr void (*kWideBodies[])(uint8_t*, const uint8_t*, int32_t, const int32_t*, const __m128i*) = {
                Horz32PairsKeptAvx2<1>, Horz32PairsKeptAvx2<2>, Horz32PairsKeptAvx2<3>, Horz32PairsKeptAvx2<4>};
            typedef void (*Body)(uint8_t*, const uint8_t*, int32_t, const int32_t*, const __m128i*);
            constexpr Body kRepeatBodies[2][2][2] = {
                {{Horz32PairsRepeatSsse3<1, false>, Horz32PairsRepeatSsse3<2, false>},
                 {Horz32PairsRepeatSsse3<1, true>, Horz32PairsRepeatSsse3<2, true>}},
                {{Horz32PairsRepeatAvx2<1, false>, Horz32PairsRepeatAvx2<2, false>},
                 {Horz32PairsRepeatAvx2<1, true>, Horz32PairsRepeatAvx2<2, true>}}};
            if (pairs <= 2 && ((int64_t{aStep} * 4) & 0xFFFF) == 0) {
                // With AVX-512, sixteen outputs a step on split weights where they fit, the rest as kept.
                // With the AVX2 32-byte form, eight.
                const int64_t end = int64_t{offsets[aCount - 1]} - offsets[0] + 8 * pairs;
                const int32_t done = m_Repeat.pairs == pairs
                                         ? ZrPxAvx512Horz32Repeat(aDst, aSrc + offsets[0], aCount, end, m_Repeat)
                                         : (m_Repeat2.pairs == pairs
                                                ? ZrPxAvx2Horz32Repeat(aDst, aSrc + offsets[0], aCount, end, m_Repeat2)
                                                : 0);
                if (done > 0) {
                    const int64_t k = done;
                    kWideBodies[pairs - 1](aDst + 4 * k, aSrc, aCount - done, offsets + k, weights + k * pairs);
                } else {
                    kRepeatBodies[m_bWide][m_bRepeatUnsigned][pairs - 1](aDst, aSrc, aCount, offsets, weights);
                }
            } else {
                // With the AVX2 32-byte or the AVX-512 form, two outputs to a register where the pairs allow.
                const int32_t done =
                    m_bTwo ? ZrPxAvx2Horz32PairsTwo(aDst, aSrc, aCount, offsets,
                                                    reinterpret_cast<const uint8_t*>(m_Two.Weights()), pairs)
                           : 0;
                const int64_t k = done;
                (m_bWide ? kWideBodies : kBodies)[pairs - 1](aDst + 4 * k, aSrc, aCount - done, offsets + k,
                                                             weights + k * pairs);
            }
            return;
        }
        const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(8192);
        const auto spread = [](__m128i aTwo) { return _mm_unpacklo_epi16(aTwo, _mm_srli_si128(aTwo, 8)); };
        const auto one = [&](int32_t aOut) {
            const uint8_t* s = aSrc + offsets[aOut];
            const __m128i* w = weights + int64_t{aOut} * pairs;
            __m128i acc = round;
            int32_t q = 0;
            for (; q + 2 <= pairs; q += 2) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * q));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(spread(_mm_unpacklo_epi8(px, zero)), w[q]));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(spread(_mm_unpackhi_epi8(px, zero)), w[q + 1]));
            }
            if (q < pairs) {
                const __m128i px =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * q)), zero);
                acc = _mm_add_epi32(acc, _mm_madd_epi16(spread(px), w[q]));
            }
            return _mm_srai_epi32(acc, 14);
        };
        int32_t k = 0;
        for (; k + 2 <= aCount; k += 2) {
            const __m128i v = _mm_packs_epi32(one(k), one(k + 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), _mm_packus_epi16(v, v));
        }
        if (k < aCount) {
            const __m128i v = _mm_packs_epi32(one(k), zero);
            const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
            std::memcpy(aDst + 4 * int64_t{k}, &out, 4);
        }
    }

private:
    static constexpr int32_t kKeepFrom = 64;
    static constexpr int32_t kKeepTaps = 8;

    bool Keep(int32_t aCount, int32_t aPos, int32_t aStep, int32_t aTaps)
    {
        if (m_Kept.Holds(aCount, aPos, aStep)) {
            return true;
        }
        const int32_t pairs = aTaps / 2;
        if (!m_Kept.Reserve(aCount, pairs)) {
            return false;
        }
        __m128i* weights = m_Kept.Weights();
        int32_t* offsets = m_Kept.Offsets();
        int32_t pos = aPos;
        m_bRepeatUnsigned = true;
        int32_t firstPairs[4 * 2] = {};
        for (int32_t k = 0; k < aCount; ++k, pos += aStep) {
            const int32_t* w = m_table.weights + Phase(pos) * aTaps;
            offsets[k] = (pos >> 16) * 4;
            for (int32_t q = 0; q < pairs; ++q) {
                weights[int64_t{k} * pairs + q] = _mm_set1_epi32(w[2 * q]);
                // The repeating body's weights: those of the first four outputs.
                if (k < 4 && ((w[2 * q] & 0x8000) != 0 || w[2 * q] < 0)) {
                    m_bRepeatUnsigned = false;
                }
                if (k < 4 && pairs <= 2) {
                    firstPairs[k * pairs + q] = w[2 * q];
                }
            }
        }
        m_Repeat.pairs = 0;
        m_Repeat2.pairs = 0;
        m_bTwo = (m_bAvx512 || m_bAvx2Wide) && pairs >= 2 && m_Two.Reserve(aCount + 1, pairs);
        if (m_bTwo) {
            ZrPxAvx2SpreadPairs(reinterpret_cast<uint8_t*>(m_Two.Weights()), reinterpret_cast<const int32_t*>(weights),
                                aCount, pairs);
        }
        if (pairs <= 2 && ((int64_t{aStep} * 4) & 0xFFFF) == 0) {
            if (m_bAvx512) {
                ZrPxBuildRepeatSplit(m_Repeat, offsets, firstPairs, pairs);
            } else if (m_bAvx2Wide) {
                ZrPxBuildRepeatSplit2(m_Repeat2, offsets, firstPairs, pairs);
            }
        }
        m_Kept.Keep(aCount, aPos, aStep);
        return true;
    }

    // Byte shuffles where the feature word at creation has SSSE3; with the AVX2 form the same 128-bit body in its
    // encoding (two outputs to a 256-bit register measured slower where the processor splits it in halves).
    const bool m_bShuffle = (ZrPx_ResampleFeatures() & ZR_CPU_SSSE3) != 0;
    const bool m_bWide = m_bShuffle && ZrPxWideRows();
    // With the AVX-512 form, rows whose phases repeat every four outputs take its body on split weights.
    const bool m_bAvx512 = m_bShuffle && ZrPxAvx512Rows();
    // With the AVX2 32-byte form, the same eight outputs a step.
    const bool m_bAvx2Wide = m_bShuffle && ZrPxAvx2WideRows();
    bool m_bRepeatUnsigned = false; // no kept weight of the first four outputs is negative
    ZrPxRepeatSplit m_Repeat{};
    ZrPxRepeatSplit2 m_Repeat2{};
    KeptRow m_Kept;
    bool m_bTwo = false; // m_Two holds the kept weights two outputs to a vector
    KeptRow m_Two;
};

class ZrPxHFilter32Mmx final : public HorzPairsFilter
{};
class ZrPxHCubic4Mmx final : public HorzPairsFilter
{};

class ZrPxHFilterF1 final : public HorzTableFilter<float, HorzFloat<1>, false>
{
public:
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        // Order the SIMD stores before the scalar arithmetic (no MMX state to clear on x86-64).
        if (ZrCpuLevel.load(std::memory_order_relaxed) > 2) {
            _mm_sfence();
        }
        HorzTableFilter::FilterRow(aDst, aSrc, aCount, aPos, aStep);
    }
};

// Four outputs of four-sample windows that lie within 16 bytes: the byte shuffles spread samples 0-1 and 2-3 of each
// window into word pairs, beside which the weights stand, so two multiply-adds and one add give the four sums.
struct alignas(16) WindowGroup
{
    __m128i spreadLow, spreadHigh, weightsLow, weightsHigh;
};

DR_TARGET_BEGIN("ssse3")
inline __m128i GroupSums(const uint8_t* aSrc, const WindowGroup& aGroup)
{
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc));
    const __m128i low = _mm_madd_epi16(_mm_shuffle_epi8(px, aGroup.spreadLow), aGroup.weightsLow);
    const __m128i high = _mm_madd_epi16(_mm_shuffle_epi8(px, aGroup.spreadHigh), aGroup.weightsHigh);
    return _mm_add_epi32(_mm_add_epi32(low, high), _mm_set1_epi32(8192));
}
// Groups of four outputs while their 16 bytes lie inside the row (a start of -1 ends it); returns the outputs done.
int32_t FilterGroups(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aStarts,
                     const WindowGroup* aGroups)
{
    int32_t k = 0;
    for (; k + 8 <= aCount && aStarts[k / 4] >= 0 && aStarts[k / 4 + 1] >= 0; k += 8) {
        const __m128i a = _mm_srai_epi32(GroupSums(aSrc + aStarts[k / 4], aGroups[k / 4]), 14);
        const __m128i b = _mm_srai_epi32(GroupSums(aSrc + aStarts[k / 4 + 1], aGroups[k / 4 + 1]), 14);
        const __m128i v = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + k), _mm_packus_epi16(v, v));
    }
    for (; k + 4 <= aCount && aStarts[k / 4] >= 0; k += 4) {
        const int32_t out = _mm_cvtsi128_si32(Int14Pack(GroupSums(aSrc + aStarts[k / 4], aGroups[k / 4])));
        std::memcpy(aDst + k, &out, 4);
    }
    return k;
}
DR_TARGET_END()

// The two 8-bit SIMD classes: every covered output has a window of kWindow-multiple weights (16-bit, edge taps
// folded into the edge samples) starting inside the row, so no load leaves it; outputs are summed kGroup at a time.
// Rows narrower than the window use a one-output-at-a-time body over the whole row.
template <int32_t kGroup>
class HorzPhaseFilter : public ZrPxHorzFilter, public ZrPxPhaseFilter
{
public:
    ~HorzPhaseFilter() override { Zr_MempoolAlignedFree(nullptr, m_pEntries); }

    bool Build(const ZrPxFilterKernel& aKernel) { return BuildInt(m_table, aKernel, false); }
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    ZrPxPhaseFilter* GetPhaseFilter() override { return this; }
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        HorzInt<1, 1>(aDst, aSrc, aCount, aPos, aStep, m_table.weights, m_table.Taps());
    }
    int32_t GetTaps() override { return m_table.Taps(); }
    int32_t GetBuildCount() const override { return m_nBuilds; }

    bool PreparePhases(const ZrPxSpanRuns* aRuns, int32_t aSourceWidth) override
    {
        const int32_t covered = aRuns->partLeft + aRuns->inside + aRuns->partRight + aRuns->partBoth;
        if (m_bPrepared && aSourceWidth == m_nKeyWidth && covered == m_nKeyCovered && aRuns->start == m_nKeyStart &&
            aRuns->step == m_nKeyStep) {
            return true;
        }
        m_bPrepared = false;
        const int32_t n = m_table.Taps();
        if (aSourceWidth <= 0 || covered < 0 || n <= 0) {
            return false;
        }
        // Four-tap windows go two outputs to a multiply-add (with SSSE3 four from one gathered load); longer ones in
        // blocks of eight.
        const int32_t window = n <= 4 ? 4 : (n + 7) & ~7;
        m_nWindow = aSourceWidth >= window ? window : aSourceWidth;
        const int64_t weightBytes = int64_t{covered} * m_nWindow * 2;
        const int32_t groups = m_bShuffle && m_nWindow == 4 ? covered / 4 : 0;
        const int64_t groupBytes = int64_t{groups} * (sizeof(WindowGroup) + 4);
        // With the AVX-512 form, groups of 32 four-sample windows from one 64-byte load, first in the block.
        // With the AVX2 32-byte form, the same groups in four lanes of 16 bytes.
        const int32_t wide = (m_bAvx512 || m_bAvx2Wide) && m_nWindow == 4 ? covered / 32 : 0;
        const int64_t wideBytes = int64_t{wide} * sizeof(ZrPxSplitGather);
        const int64_t bytes = wideBytes + ((int64_t{covered} * 4 + 15) & ~int64_t{15}) +
                              ((weightBytes + 15) & ~int64_t{15}) + groupBytes + int64_t{wide} * m_nLanes * 4;
        if (bytes > 0x7FFFFFF0) {
            return false;
        }
        if (bytes > m_nCapacity) {
            Zr_MempoolAlignedFree(nullptr, m_pEntries);
            m_pEntries = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 64, static_cast<uint32_t>(bytes)));
            m_nCapacity = m_pEntries ? bytes : 0;
            if (m_pEntries == nullptr) {
                return false;
            }
        }
        m_pWide = reinterpret_cast<ZrPxSplitGather*>(m_pEntries);
        m_pStarts = reinterpret_cast<int32_t*>(m_pEntries + wideBytes);
        m_pWeights = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(m_pStarts) +
                                                ((int64_t{covered} * 4 + 15) & ~int64_t{15}));
        m_pGroups = reinterpret_cast<WindowGroup*>(reinterpret_cast<uint8_t*>(m_pWeights) +
                                                   ((weightBytes + 15) & ~int64_t{15}));
        m_pGroupStarts = reinterpret_cast<int32_t*>(m_pGroups + groups);
        m_pWideStarts = m_pGroupStarts + groups;
        m_nGroups = groups;
        m_nWide = wide;
        int32_t pos = aRuns->start;
        for (int32_t k = 0; k < covered; ++k, pos += aRuns->step) {
            const int32_t first = pos >> 16;
            const int32_t s = std::clamp(first, 0, aSourceWidth - m_nWindow);
            m_pStarts[k] = s;
            int16_t* w = m_pWeights + int64_t{k} * m_nWindow;
            const int32_t* tw = m_table.weights + Phase(pos) * n;
            if (n <= 4 && m_nWindow == 4 && s == first) {
                // Inside the row the window is the phase's taps: one store, not a fill and an add a tap (which
                // waited on the fill's masked stores).
                uint64_t v = 0;
                for (int32_t i = 0; i < n; ++i) {
                    v |= uint64_t{static_cast<uint16_t>(tw[i])} << (16 * i);
                }
                std::memcpy(w, &v, 8);
                continue;
            }
            std::fill(w, w + m_nWindow, int16_t{0});
            for (int32_t i = 0; i < n; ++i) {
                const int32_t sample = std::clamp(first + i, 0, aSourceWidth - 1);
                w[sample - s] = static_cast<int16_t>(w[sample - s] + tw[i]);
            }
        }
        // The wide groups first: the fours inside those they serve are never taken (a call for fewer outputs than
        // covered takes them in pairs).
        const int32_t fits =
            wide > 0 ? ZrPxBuildPhaseGroups(m_pWide, m_pWideStarts, wide, m_nLanes, m_pStarts, m_pWeights, aSourceWidth)
                     : 0;
        // Where no group fits (weights whose splits do not hold, as with negative lobes) the fours serve alone.
        m_nWide = fits > 0 ? wide : 0;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t* starts = m_pStarts + 4 * g;
            // 16 bytes from the first window's start must cover the four windows and stay inside the row.
            const bool served = g / 8 < m_nWide && m_pWideStarts[g / 8 * m_nLanes] >= 0;
            const bool fits4 = !served && starts[3] + 4 - starts[0] <= 16 && starts[0] + 16 <= aSourceWidth;
            m_pGroupStarts[g] = fits4 ? starts[0] : -1;
            if (!fits4) {
                continue;
            }
            // Output o's window samples 0-1 and 2-3 as word pairs in lane o, their weights beside them.
            const __m128i d = _mm_setr_epi32(0, starts[1] - starts[0], starts[2] - starts[0], starts[3] - starts[0]);
            const __m128i at = _mm_or_si128(d, _mm_slli_epi32(d, 16));
            const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pWeights + int64_t{g} * 16));
            const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pWeights + int64_t{g} * 16 + 8));
            m_pGroups[g].spreadLow = _mm_add_epi8(at, _mm_set1_epi32(int32_t(0xFF01FF00u)));
            m_pGroups[g].spreadHigh = _mm_add_epi8(at, _mm_set1_epi32(int32_t(0xFF03FF02u)));
            m_pGroups[g].weightsLow =
                _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(w0), _mm_castsi128_ps(w1), _MM_SHUFFLE(2, 0, 2, 0)));
            m_pGroups[g].weightsHigh =
                _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(w0), _mm_castsi128_ps(w1), _MM_SHUFFLE(3, 1, 3, 1)));
        }
        m_nKeyWidth = aSourceWidth;
        m_nKeyCovered = covered;
        m_nKeyStart = aRuns->start;
        m_nKeyStep = aRuns->step;
        m_bPrepared = true;
        ++m_nBuilds;
        return true;
    }

    void FilterRowPrepared(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount) override
    {
        if (!m_bPrepared) {
            return;
        }
        aCount = std::min(aCount, m_nKeyCovered);
        const int32_t win = m_nWindow;
        int32_t k = 0;
        if (win == 4) {
            // Runs of the wide groups that fit; the outputs of the others, and those after the last, in fours.
            // The wide groups up to one they do not serve, that one and those after it that they do not serve either
            // in fours, and so on.
            const int32_t groups = std::min(m_nWide, aCount / 32);
            int32_t g = 0;
            while (g < groups) {
                g += m_bAvx512
                         ? ZrPxAvx512PhaseGroups(aDst + 32 * g, aSrc, groups - g, m_pWideStarts + g, m_pWide + g)
                         : ZrPxAvx2PhaseGroups(aDst + 32 * g, aSrc, groups - g, m_pWideStarts + 4 * g, m_pWide + g);
                int32_t next = g;
                while (next < groups && m_pWideStarts[next * m_nLanes] < 0) {
                    ++next;
                }
                if (next > g) {
                    FilterFours(aDst, aSrc, 32 * g, 32 * next);
                    g = next;
                }
            }
            k = FilterFours(aDst, aSrc, 32 * g, aCount);
        } else if ((win & 7) == 0) {
            for (; k + kGroup <= aCount; k += kGroup) {
                for (int32_t g = 0; g < kGroup; g += 4) {
                    __m128i sums[4];
                    for (int32_t o = 0; o < 4; ++o) {
                        sums[o] = Dot(aSrc + m_pStarts[k + g + o], m_pWeights + int64_t{k + g + o} * win, win);
                    }
                    const __m128i t01 =
                        _mm_add_epi32(_mm_unpacklo_epi32(sums[0], sums[1]), _mm_unpackhi_epi32(sums[0], sums[1]));
                    const __m128i t23 =
                        _mm_add_epi32(_mm_unpacklo_epi32(sums[2], sums[3]), _mm_unpackhi_epi32(sums[2], sums[3]));
                    const __m128i total =
                        _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi64(t01, t23), _mm_unpackhi_epi64(t01, t23)),
                                      _mm_set1_epi32(8192));
                    const int32_t out = _mm_cvtsi128_si32(Int14Pack(total));
                    std::memcpy(aDst + k + g, &out, 4);
                }
            }
        }
        for (; k < aCount; ++k) {
            const uint8_t* s = aSrc + m_pStarts[k];
            const int16_t* w = m_pWeights + int64_t{k} * win;
            int32_t acc = 8192;
            for (int32_t i = 0; i < win; ++i) {
                acc += w[i] * s[i];
            }
            aDst[k] = Int14(acc);
        }
    }

private:
    // The four-sample windows of outputs aFrom (a multiple of 4) to aEnd in fours: gathered groups up to one whose
    // bytes leave the row, then that group as pairs. Returns the first output left (fewer than four remain).
    int32_t FilterFours(uint8_t* aDst, const uint8_t* aSrc, int32_t aFrom, int32_t aEnd)
    {
        const __m128i zero = _mm_setzero_si128();
        auto pair = [&](int32_t aOut) {
            int32_t a, b;
            std::memcpy(&a, aSrc + m_pStarts[aOut], 4);
            std::memcpy(&b, aSrc + m_pStarts[aOut + 1], 4);
            const __m128i px = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), zero);
            return _mm_madd_epi16(px,
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pWeights + int64_t{aOut} * 4)));
        };
        int32_t k = aFrom;
        for (; k + 4 <= aEnd; k += 4) {
            if (m_nGroups != 0) {
                k += FilterGroups(aDst + k, aSrc, std::min(aEnd, 4 * m_nGroups) - k, m_pGroupStarts + k / 4,
                                  m_pGroups + k / 4);
                if (k + 4 > aEnd) {
                    break;
                }
            }
            const __m128 p01 = _mm_castsi128_ps(pair(k)), p23 = _mm_castsi128_ps(pair(k + 2));
            const __m128i lo = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i hi = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
            const int32_t out =
                _mm_cvtsi128_si32(Int14Pack(_mm_add_epi32(_mm_add_epi32(lo, hi), _mm_set1_epi32(8192))));
            std::memcpy(aDst + k, &out, 4);
        }
        return k;
    }

    // The four partial sums of one window (a multiple of 8 samples).
    static __m128i Dot(const uint8_t* aSrc, const int16_t* aWeights, int32_t aWindow)
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = zero;
        for (int32_t i = 0; i < aWindow; i += 8) {
            const __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + i)), zero);
            acc =
                _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(aWeights + i))));
        }
        return acc;
    }

    WeightTable<int32_t> m_table;
    uint8_t* m_pEntries = nullptr;
    int64_t m_nCapacity = 0;
    int32_t* m_pStarts = nullptr;
    int16_t* m_pWeights = nullptr;
    WindowGroup* m_pGroups = nullptr;
    int32_t* m_pGroupStarts = nullptr;
    int32_t m_nGroups = 0;
    ZrPxSplitGather* m_pWide = nullptr;
    int32_t* m_pWideStarts = nullptr; // m_nLanes a group; -1 first: a group whose windows the wide body does not serve
    int32_t m_nWide = 0;
    int32_t m_nWindow = 0;
    // Windows of four gathered by byte shuffles where the feature word at creation has SSSE3, 32 at a time by byte
    // permutes with the AVX-512 form, and by byte shuffles of four 16-byte lanes with the AVX2 32-byte form.
    const bool m_bShuffle = (ZrPx_ResampleFeatures() & ZR_CPU_SSSE3) != 0;
    const bool m_bAvx512 = m_bShuffle && ZrPxAvx512Rows();
    const bool m_bAvx2Wide = m_bShuffle && !m_bAvx512 && ZrPxAvx2WideRows();
    const int32_t m_nLanes = m_bAvx512 ? 1 : 4;
    bool m_bPrepared = false;
    int32_t m_nKeyWidth = 0;
    int32_t m_nKeyCovered = 0;
    int32_t m_nKeyStart = 0;
    int32_t m_nKeyStep = 0;
    int32_t m_nBuilds = 0;
};

class ZrPxHFilter8Mmx final : public HorzPhaseFilter<4>
{};
class ZrPxHFilter8Sse41 final : public HorzPhaseFilter<8>
{};

// Fixed classes: no table.
template <void (*kBody)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t), int32_t kTaps>
class HorzFixedFilter final : public ZrPxHorzFilter
{
public:
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        kBody(aDst, aSrc, aCount, aPos, aStep);
    }
    int32_t GetTaps() override { return kTaps; }
};

void Point8(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        aDst[k] = aSrc[aPos >> 16];
    }
}
void Point32(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        std::memcpy(aDst + 4 * int64_t{k}, aSrc + 4 * int64_t{aPos >> 16}, 4);
    }
}
void Point32Fast(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    auto* d = reinterpret_cast<uint32_t*>(aDst);
    const auto* s = reinterpret_cast<const uint32_t*>(aSrc);
    int32_t k = 0;
    for (; k + 4 <= aCount; k += 4, aPos += 4 * aStep) {
        d[k] = s[aPos >> 16];
        d[k + 1] = s[(aPos + aStep) >> 16];
        d[k + 2] = s[(aPos + 2 * aStep) >> 16];
        d[k + 3] = s[(aPos + 3 * aStep) >> 16];
    }
    for (; k < aCount; ++k, aPos += aStep) {
        d[k] = s[aPos >> 16];
    }
}
void Point32Simd(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    const auto* s = reinterpret_cast<const int32_t*>(aSrc);
    int32_t k = 0;
    for (; k + 4 <= aCount; k += 4, aPos += 4 * aStep) {
        const __m128i v = _mm_setr_epi32(s[aPos >> 16], s[(aPos + aStep) >> 16], s[(aPos + 2 * aStep) >> 16],
                                         s[(aPos + 3 * aStep) >> 16]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), v);
    }
    Point32(aDst + 4 * int64_t{k}, aSrc, aCount - k, aPos, aStep);
}

template <int kBytes, int kChannels>
void Linear(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        const uint8_t* a = aSrc + int64_t{aPos >> 16} * kBytes;
        const int32_t f = Phase(aPos);
        for (int32_t c = 0; c < kBytes; ++c) {
            aDst[c] = c < kChannels ? static_cast<uint8_t>(a[c] + (((a[c + kBytes] - a[c]) * f + 128) >> 8)) : 0;
        }
        aDst += kBytes;
    }
}
// Four outputs a step: each pixel pair [a b] as (a_c, b_c) words times (256 - f, f) in one multiply-add, the
// same sums as the byte loop of the tail.
void Linear32Simd(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    const __m128i zero = _mm_setzero_si128();
    const auto one = [&](int32_t aAt) {
        const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + int64_t{aAt >> 16} * 4));
        const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(px, _mm_srli_si128(px, 4)), zero);
        const int32_t f = Phase(aAt);
        return _mm_srli_epi32(_mm_madd_epi16(ab, _mm_set1_epi32((f << 16) | (256 - f))), 8);
    };
    for (; aCount >= 4; aCount -= 4, aDst += 16, aPos += 4 * aStep) {
        const __m128i lo = _mm_packs_epi32(one(aPos), one(aPos + aStep));
        const __m128i hi = _mm_packs_epi32(one(aPos + 2 * aStep), one(aPos + 3 * aStep));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst), _mm_packus_epi16(lo, hi));
    }
    for (int32_t k = 0; k < aCount; ++k, aPos += aStep) {
        const uint8_t* a = aSrc + int64_t{aPos >> 16} * 4;
        const int32_t f = Phase(aPos);
        for (int32_t c = 0; c < 4; ++c) {
            aDst[c] = static_cast<uint8_t>((a[c] * (256 - f) + a[c + 4] * f) >> 8);
        }
        aDst += 4;
    }
}

void Double8(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t, int32_t)
{
    int32_t k = 0, o = 0;
    for (; aCount - o > 2; o += 2, ++k) {
        aDst[o] = aSrc[k];
        aDst[o + 1] = static_cast<uint8_t>((aSrc[k] + aSrc[k + 1] + 1) >> 1);
    }
    for (; o < aCount; ++o) {
        aDst[o] = aSrc[k];
    }
}
void Double8Simd(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep)
{
    // Pairs of sample k and k + 1 while more than two outputs stay after the block: 8 samples (9 read) per step.
    int32_t k = 0;
    for (; 2 * k + 16 < aCount; k += 8) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + k));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + k + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 2 * k), _mm_unpacklo_epi8(a, _mm_avg_epu8(a, b)));
    }
    Double8(aDst + 2 * k, aSrc + k, aCount - 2 * k, aPos, aStep);
}

typedef HorzFixedFilter<Point8, 1> ZrPxHPoint8;
typedef HorzFixedFilter<Point32, 1> ZrPxHPoint32;
typedef HorzFixedFilter<Point32Fast, 1> ZrPxHPoint32Fast;
typedef HorzFixedFilter<Point32Simd, 1> ZrPxHPoint32Mmx;
typedef HorzFixedFilter<Linear<1, 1>, 2> ZrPxHLinear8;
typedef HorzFixedFilter<Linear<4, 3>, 2> ZrPxHLinear32;
// The MMX linear body keeps, for its long calls (a row's inside run, the same for every row of a stage), each
// output's source offset and weight pair: rows after the first only load, multiply and store. Short calls (the edge
// runs) and a failed allocation compute as they go.
class ZrPxHLinear32Mmx final : public ZrPxHorzFilter
{
public:
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    int32_t GetTaps() override { return 2; }
    void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) override
    {
        if (aCount < kKeepFrom || !Keep(aCount, aPos, aStep)) {
            Linear32Simd(aDst, aSrc, aCount, aPos, aStep);
            return;
        }
        const int32_t* offsets = m_Kept.Offsets();
        const __m128i* weights = m_Kept.Weights();
        const __m128i zero = _mm_setzero_si128();
        const auto one = [&](int32_t aOut) {
            const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aSrc + offsets[aOut]));
            const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(px, _mm_srli_si128(px, 4)), zero);
            return _mm_srli_epi32(_mm_madd_epi16(ab, weights[aOut]), 8);
        };
        int32_t k = 0;
        if (m_nGroups > 0) {
            // Runs of the 16-output groups that fit their 64 bytes, the others and the rest by the kept body.
            const int32_t* starts = m_Groups.Offsets();
            const auto* groups = reinterpret_cast<const uint8_t*>(m_Groups.Weights());
            for (int32_t g = 0; g < m_nGroups;) {
                g += ZrPxAvx512Linear32(aDst + 64 * int64_t{g}, aSrc, m_nGroups - g, starts + g,
                                        groups + int64_t{g} * kZrPxLinearGroupBytes);
                int32_t next = g;
                while (next < m_nGroups && starts[next] < 0) {
                    ++next;
                }
                if (next > g) {
                    const int64_t at = 16 * int64_t{g};
                    Linear32KeptAvx2(aDst + 4 * at, aSrc, 16 * (next - g), offsets + at, weights + at);
                    g = next;
                }
            }
            k = 16 * m_nGroups;
            k += Linear32KeptAvx2(aDst + 4 * int64_t{k}, aSrc, aCount - k, offsets + k, weights + k);
        } else if (m_bPairs) {
            k = ZrPxAvx2Linear32Kept(aDst, aSrc, aCount, offsets, reinterpret_cast<const int32_t*>(m_Groups.Weights()));
            k += Linear32KeptAvx2(aDst + 4 * int64_t{k}, aSrc, aCount - k, offsets + k, weights + k);
        } else if (m_bShuffle) {
            k = (m_bWide ? Linear32KeptAvx2 : Linear32KeptSsse3)(aDst, aSrc, aCount, offsets, weights);
        }
        for (; k + 4 <= aCount; k += 4) {
            const __m128i lo = _mm_packs_epi32(one(k), one(k + 1)), hi = _mm_packs_epi32(one(k + 2), one(k + 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 4 * int64_t{k}), _mm_packus_epi16(lo, hi));
        }
        Linear32Simd(aDst + 4 * int64_t{k}, aSrc, aCount - k, aPos + k * aStep, aStep);
    }

private:
    static constexpr int32_t kKeepFrom = 64;
    // Byte shuffles where the feature word at creation has SSSE3, in the AVX2 encoding with the AVX2 form.
    const bool m_bShuffle = (ZrPx_ResampleFeatures() & ZR_CPU_SSSE3) != 0;
    const bool m_bWide = m_bShuffle && ZrPxWideRows();
    // With the AVX-512 form, 16 outputs from one 64-byte load; with the AVX2 32-byte form, two outputs a register.
    const bool m_bAvx512 = m_bShuffle && ZrPxAvx512Rows();
    const bool m_bAvx2Wide = m_bShuffle && ZrPxAvx2WideRows();

    bool Keep(int32_t aCount, int32_t aPos, int32_t aStep)
    {
        if (m_Kept.Holds(aCount, aPos, aStep)) {
            return true;
        }
        m_nGroups = 0;
        m_bPairs = false;
        if (!m_Kept.Reserve(aCount, 1)) {
            return false;
        }
        __m128i* weights = m_Kept.Weights();
        int32_t* offsets = m_Kept.Offsets();
        int32_t pos = aPos;
        for (int32_t k = 0; k < aCount; ++k, pos += aStep) {
            const int32_t f = Phase(pos);
            offsets[k] = (pos >> 16) * 4;
            weights[k] = _mm_set1_epi32((f << 16) | (256 - f));
        }
        // With the AVX2 32-byte form each output's word pair alone, four to a vector; without memory for them the
        // 128-bit kept body serves.
        m_bPairs = m_bAvx2Wide && m_Groups.Reserve((aCount + 3) / 4, 1);
        if (m_bPairs) {
            auto* pairs = reinterpret_cast<int32_t*>(m_Groups.Weights());
            for (int32_t k = 0; k < aCount; ++k) {
                pairs[k] = _mm_cvtsi128_si32(weights[k]);
            }
        }
        // Without memory for the groups the kept body serves alone.
        if (m_bAvx512 && m_Groups.Reserve(aCount / 16, kZrPxLinearGroupBytes / 16)) {
            ZrPxBuildLinearGroups(m_Groups.Offsets(), reinterpret_cast<uint8_t*>(m_Groups.Weights()), offsets,
                                  reinterpret_cast<const uint8_t*>(weights), aCount);
            // Steps too long for 16 outputs to share 64 bytes: the kept body serves alone.
            const int32_t* starts = m_Groups.Offsets();
            m_nGroups =
                std::any_of(starts, starts + aCount / 16, [](int32_t aStart) { return aStart >= 0; }) ? aCount / 16 : 0;
        }
        m_Kept.Keep(aCount, aPos, aStep);
        return true;
    }

    KeptRow m_Kept;
    // With the AVX-512 form, per 16 outputs: a group of ZrPxBuildLinearGroups, and the start of its 64 bytes as its
    // offset; with the AVX2 32-byte form, each output's word pair.
    KeptRow m_Groups;
    int32_t m_nGroups = 0;
    bool m_bPairs = false;
};
typedef HorzFixedFilter<Double8, 2> ZrPxHDouble8;
typedef HorzFixedFilter<Double8Simd, 2> ZrPxHDouble8Sse;

// ---- factories ----

template <class T, int32_t kMode>
ZrPxHorzFilter* HorzTable(double aScale, float aSharpness)
{
    return MakeTable<ZrPxHorzFilter, T>(kMode, aScale, aSharpness);
}
template <class T>
ZrPxHorzFilter* HorzCubicOne(double, float aSharpness)
{
    return MakeTable<ZrPxHorzFilter, T>(ZR_PX_FILTER_CUBIC, 1.0, aSharpness);
}
template <class T>
ZrPxHorzFilter* HorzFixed(double, float)
{
    return NewFilter<T>();
}

const ZrPxHorzFilterEntry kSpecial[] = {
    {0, 0x8000, 4, 0, L, ZR_CPU_SSE, "ZrPxHDouble8Sse", HorzFixed<ZrPxHDouble8Sse>},
    {0, 0x8000, 4, 0, L, 0, "ZrPxHDouble8", HorzFixed<ZrPxHDouble8>},
};

const ZrPxHorzFilterEntry kHorz[] = {
    {0, 0, 9, 0, 0, ZR_CPU_MMX, "ZrPxHPoint32Mmx", HorzFixed<ZrPxHPoint32Mmx>},
    {0, 0, 9, 0, 0, 0, "ZrPxHPoint32Fast", HorzFixed<ZrPxHPoint32Fast>},
    {0, 0, 4, 0, L, ZR_CPU_SSE41, "ZrPxHFilter8Sse41, linear", HorzTable<ZrPxHFilter8Sse41, L>},
    {0, 0, 4, 0, L, ZR_CPU_MMX, "ZrPxHFilter8Mmx, linear", HorzTable<ZrPxHFilter8Mmx, L>},
    {0, 0, 9, 1, L, ZR_CPU_MMX, "ZrPxHLinear32Mmx", HorzFixed<ZrPxHLinear32Mmx>},
    {0, 0, 9, 0, L, ZR_CPU_SSE2, "ZrPxHFilter32Mmx, linear", HorzTable<ZrPxHFilter32Mmx, L>},
    {0, 0, 9, 0, L, ZR_CPU_MMX, "ZrPxHFilter32Mmx, linear", HorzTable<ZrPxHFilter32Mmx, L>},
    {0, 0, 4, 0, C, ZR_CPU_SSE41, "ZrPxHFilter8Sse41, cubic", HorzTable<ZrPxHFilter8Sse41, C>},
    {0, 0, 4, 0, C, ZR_CPU_MMX, "ZrPxHFilter8Mmx, cubic", HorzTable<ZrPxHFilter8Mmx, C>},
    {0, 0, 9, 1, C, ZR_CPU_MMX, "ZrPxHCubic4Mmx", HorzCubicOne<ZrPxHCubic4Mmx>},
    {0, 0, 9, 0, C, ZR_CPU_SSE2, "ZrPxHFilter32Mmx, cubic", HorzTable<ZrPxHFilter32Mmx, C>},
    {0, 0, 9, 0, C, ZR_CPU_MMX, "ZrPxHFilter32Mmx, cubic", HorzTable<ZrPxHFilter32Mmx, C>},
    {0, 0, 4, 0, Z, ZR_CPU_SSE41, "ZrPxHFilter8Sse41, Lanczos3", HorzTable<ZrPxHFilter8Sse41, Z>},
    {0, 0, 4, 0, Z, ZR_CPU_MMX, "ZrPxHFilter8Mmx, Lanczos3", HorzTable<ZrPxHFilter8Mmx, Z>},
    {0, 0, 9, 0, Z, ZR_CPU_SSE2, "ZrPxHFilter32Mmx, Lanczos3", HorzTable<ZrPxHFilter32Mmx, Z>},
    {0, 0, 9, 0, Z, ZR_CPU_MMX, "ZrPxHFilter32Mmx, Lanczos3", HorzTable<ZrPxHFilter32Mmx, Z>},
    {0, 0, 4, 0, 0, 0, "ZrPxHPoint8", HorzFixed<ZrPxHPoint8>},
    {0, 0, 9, 0, 0, 0, "ZrPxHPoint32", HorzFixed<ZrPxHPoint32>},
    {0, 0, 4, 1, L, 0, "ZrPxHLinear8", HorzFixed<ZrPxHLinear8>},
    {0, 0, 9, 1, L, 0, "ZrPxHLinear32", HorzFixed<ZrPxHLinear32>},
    {0, 0, 4, 0, L, 0, "ZrPxHFilter8, linear", HorzTable<ZrPxHFilter8, L>},
    {0, 0, 9, 0, L, 0, "ZrPxHFilter32, linear", HorzTable<ZrPxHFilter32, L>},
    {0, 0, 13, 0, L, 0, "ZrPxHFilterF1, linear", HorzTable<ZrPxHFilterF1, L>},
    {0, 0, 14, 0, L, 0, "ZrPxHFilterF4, linear", HorzTable<ZrPxHFilterF4, L>},
    {0, 0, 4, 0, C, 0, "ZrPxHFilter8, cubic", HorzTable<ZrPxHFilter8, C>},
    {0, 0, 9, 0, C, 0, "ZrPxHFilter32, cubic", HorzTable<ZrPxHFilter32, C>},
    {0, 0, 13, 0, C, 0, "ZrPxHFilterF1, cubic", HorzTable<ZrPxHFilterF1, C>},
    {0, 0, 14, 0, C, 0, "ZrPxHFilterF4, cubic", HorzTable<ZrPxHFilterF4, C>},
    {0, 0, 4, 0, Z, 0, "ZrPxHFilter8, Lanczos3", HorzTable<ZrPxHFilter8, Z>},
    {0, 0, 9, 0, Z, 0, "ZrPxHFilter32, Lanczos3", HorzTable<ZrPxHFilter32, Z>},
    {0, 0, 13, 0, Z, 0, "ZrPxHFilterF1, Lanczos3", HorzTable<ZrPxHFilterF1, Z>},
    {0, 0, 14, 0, Z, 0, "ZrPxHFilterF4, Lanczos3", HorzTable<ZrPxHFilterF4, Z>},
};

} // namespace

const ZrPxHorzFilterEntry* ZrPx_HorzSpecialTable(int32_t* aCount)
{
    *aCount = static_cast<int32_t>(std::size(kSpecial));
    return kSpecial;
}
const ZrPxHorzFilterEntry* ZrPx_HorzFilterTable(int32_t* aCount)
{
    *aCount = static_cast<int32_t>(std::size(kHorz));
    return kHorz;
}

const ZrPxHorzFilterEntry* ZrPx_SelectHorzFilter(int32_t aLayout, int32_t aMode, double aScale, int32_t aPos16,
                                                 int32_t aStep16, uint32_t aFeatures)
{
    if (!(aScale < 1.0)) {
        for (const ZrPxHorzFilterEntry& e : kSpecial) {
            if (e.position == aPos16 && e.step == aStep16 && Matches(e, aLayout, aMode, aScale, aFeatures)) {
                return &e;
            }
        }
    }
    for (const ZrPxHorzFilterEntry& e : kHorz) {
        if (Matches(e, aLayout, aMode, aScale, aFeatures)) {
            return &e;
        }
    }
    return nullptr;
}

namespace {
std::atomic<int64_t> g_nFeatureOverride{-1};
} // namespace

uint32_t ZrPx_ResampleFeatures()
{
    const int64_t forced = g_nFeatureOverride.load(std::memory_order_relaxed);
    return forced >= 0 ? static_cast<uint32_t>(forced) : Zr_GetCpuInfo()->features;
}

void ZrPx_SetResampleFeatures(int64_t aFeatures)
{
    g_nFeatureOverride.store(aFeatures, std::memory_order_relaxed);
}
