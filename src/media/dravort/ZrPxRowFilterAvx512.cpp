#include "internal/ZrPxRowFilterAvx512.h"

#include <cstring>

#include "internal/DrAvx512Intrinsics.h"
#include "internal/DrTargetCode.h"
#include "internal/ZrPxRowFilterAvx2.h"

void ZrPxSplitHalves(const int32_t* aWeights, int32_t aTaps, int32_t* aHigh, int32_t* aLow)
{
    int32_t over = 0;
    for (int32_t i = 0; i < aTaps; ++i) {
        aHigh[i] = aWeights[i] >> 7; // rounded down: the low halves start at 0..127
        aLow[i] = aWeights[i] - 128 * aHigh[i];
        over += aLow[i];
    }
    // Rounding the largest low halves up instead moves their excess to the negative part.
    while (over > 128) {
        int32_t largest = 0;
        for (int32_t i = 1; i < aTaps; ++i) {
            largest = aLow[i] > aLow[largest] ? i : largest;
        }
        over -= aLow[largest];
        aLow[largest] -= 128;
        ++aHigh[largest];
    }
}

bool ZrPxSplitWeights(const int32_t* aWeights, int32_t aTaps, int8_t* aHigh, int8_t* aLow)
{
    constexpr int32_t kMaxTaps = 16;
    if (aTaps <= 0 || aTaps > kMaxTaps) {
        return false;
    }
    int32_t high[kMaxTaps], low[kMaxTaps];
    ZrPxSplitHalves(aWeights, aTaps, high, low);
    int32_t parts[4] = {};
    for (int32_t i = 0; i < aTaps; ++i) {
        if (high[i] < -128 || high[i] > 127) {
            return false;
        }
        parts[high[i] < 0 ? 1 : 0] += high[i] < 0 ? -high[i] : high[i];
        parts[low[i] < 0 ? 3 : 2] += low[i] < 0 ? -low[i] : low[i];
    }
    for (int32_t part : parts) {
        if (part > 128) {
            return false;
        }
    }
    for (int32_t i = 0; i < aTaps; ++i) {
        aHigh[i] = static_cast<int8_t>(high[i]);
        aLow[i] = static_cast<int8_t>(low[i]);
    }
    return true;
}

bool ZrPxSplitPairWords(const int32_t* aWords, int32_t aPairs, int32_t aStride, int8_t* aHigh, int8_t* aLow)
{
    constexpr int32_t kMaxPairs = 8;
    if (aPairs <= 0 || aPairs > kMaxPairs) {
        return false;
    }
    int32_t w[2 * kMaxPairs];
    for (int32_t j = 0; j < aPairs; ++j) {
        const int32_t pair = aWords[j * aStride];
        w[2 * j] = static_cast<int16_t>(pair & 0xFFFF);
        w[2 * j + 1] = static_cast<int16_t>(static_cast<uint32_t>(pair) >> 16);
    }
    return ZrPxSplitWeights(w, 2 * aPairs, aHigh, aLow);
}

bool ZrPxBuildRepeatSplit(ZrPxRepeatSplit& aSplit, const int32_t* aOffsets, const int32_t* aPairWords, int32_t aPairs)
{
    aSplit.pairs = 0;
    if (aPairs < 1 || aPairs > 2) {
        return false;
    }
    for (int32_t o = 0; o < 8; ++o) {
        const int32_t at = aOffsets[o] - aOffsets[0];
        if (at < 0 || at + 8 * aPairs > 64) {
            return false;
        }
        int8_t high[4], low[4];
        if (!ZrPxSplitPairWords(aPairWords + (o % 4) * aPairs, aPairs, 1, high, low)) {
            return false;
        }
        for (int32_t q = 0; q < aPairs; ++q) {
            for (int32_t c = 0; c < 4; ++c) {
                for (int32_t t = 0; t < 2; ++t) {
                    const int32_t slot = 8 * o + 2 * c + t;
                    aSplit.eight.gather[q][slot] = static_cast<uint8_t>(at + 4 * (2 * q + t) + c);
                    aSplit.eight.high[q][slot] = high[2 * q + t];
                    aSplit.eight.low[q][slot] = low[2 * q + t];
                }
            }
        }
    }
    aSplit.advance = int64_t{aOffsets[8]} - aOffsets[0];
    aSplit.pairs = aPairs;
    return true;
}

int32_t ZrPxBuildPhaseGroups(ZrPxSplitGather* aGather, int32_t* aStart, int32_t aGroups, int32_t aLanes,
                             const int32_t* aStarts, const int16_t* aWeights, int32_t aWidth)
{
    // The splits of the windows met so far, by their four weights: a row's windows take a few phases over and over,
    // and a split costs far more than a look-up. Weights of 0, the first key of every slot, split into 0.
    struct Split
    {
        uint64_t key;
        uint32_t high, low;
        bool holds;
    };
    Split memo[64] = {};
    for (Split& m : memo) {
        m.holds = true;
    }
    const int32_t laneBytes = 64 / aLanes, laneOutputs = 32 / aLanes;
    int32_t served = 0;
    for (int32_t g = 0; g < aGroups; ++g) {
        ZrPxSplitGather& gather = aGather[g];
        bool fits = true;
        for (int32_t lane = 0; fits && lane < aLanes; ++lane) {
            const int32_t first = 32 * g + laneOutputs * lane;
            const int32_t* starts = aStarts + first;
            const int32_t start = aWidth - laneBytes < starts[0] ? aWidth - laneBytes : starts[0];
            fits = start >= 0 && starts[laneOutputs - 1] + 4 - start <= laneBytes;
            aStart[g * aLanes + lane] = start;
            for (int32_t o = 0; fits && o < laneOutputs; ++o) {
                const int16_t* w = aWeights + (int64_t{first} + o) * 4;
                uint64_t key;
                std::memcpy(&key, w, 8);
                Split& m = memo[(key * 0x9E3779B97F4A7C15ull) >> 58];
                if (m.key != key) {
                    const int32_t w32[4] = {w[0], w[1], w[2], w[3]};
                    int8_t high[4], low[4];
                    m.key = key;
                    m.holds = ZrPxSplitWeights(w32, 4, high, low);
                    std::memcpy(&m.high, high, 4);
                    std::memcpy(&m.low, low, 4);
                }
                fits = m.holds && starts[o] >= start;
                // Tap pair q of the output: its two window bytes, and their two high and two low halves.
                const int32_t at = starts[o] - start, slot = 2 * (laneOutputs * lane + o);
                for (int32_t q = 0; q < 2; ++q) {
                    const uint16_t bytes = static_cast<uint16_t>((at + 2 * q) | (at + 2 * q + 1) << 8);
                    const uint16_t high = static_cast<uint16_t>(m.high >> (16 * q)),
                                   low = static_cast<uint16_t>(m.low >> (16 * q));
                    std::memcpy(gather.gather[q] + slot, &bytes, 2);
                    std::memcpy(gather.high[q] + slot, &high, 2);
                    std::memcpy(gather.low[q] + slot, &low, 2);
                }
            }
        }
        aStart[g * aLanes] = fits ? aStart[g * aLanes] : -1;
        served += fits ? 1 : 0;
    }
    return served;
}

void ZrPxBuildLinearGroups(int32_t* aStarts, uint8_t* aGroups, const int32_t* aOffsets, const uint8_t* aWeights,
                           int32_t aCount)
{
    const int64_t end = int64_t{aOffsets[aCount - 1]} + 8;
    for (int32_t g = 0; g + 16 <= aCount; g += 16) {
        const int32_t first = aOffsets[g], last = aOffsets[g + 15];
        const int64_t start = end - 64 < first ? end - 64 : first;
        uint8_t* group = aGroups + int64_t{g / 16} * kZrPxLinearGroupBytes;
        aStarts[g / 16] = start < 0 || first < start || last + 8 > start + 64 ? -1 : static_cast<int32_t>(start);
        for (int32_t o = 0; o < 16; ++o) {
            const int32_t at = aStarts[g / 16] < 0 ? 0 : static_cast<int32_t>(aOffsets[g + o] - start);
            for (int32_t c = 0; c < 4; ++c) {
                // Words (a, b) of channel c; the permute clears their high bytes.
                group[16 * o + 4 * c] = static_cast<uint8_t>(at + c);
                group[16 * o + 4 * c + 1] = 0;
                group[16 * o + 4 * c + 2] = static_cast<uint8_t>(at + 4 + c);
                group[16 * o + 4 * c + 3] = 0;
            }
            std::memcpy(group + 256 + 4 * o, aWeights + 16 * int64_t{g + o}, 4);
        }
    }
}

// How far ahead of their reads the 32-bit horizontal bodies ask for the source: as the kept bodies
// (ZrPxRowFilterAvx512.h), but these faster ones need it asked for earlier, into the next row (4 KiB against 1 KiB:
// 1080p to 720p a fifth and 720p to 1080p a tenth less time in 32-bit pixels; the 8-bit groups gained nothing).
constexpr int64_t kSourceAhead = 4096;

DR_TARGET_BEGIN("avx512f,avx512bw,avx512vl,avx512vbmi")

namespace {

// (H + (L >> 7) + 64) >> 7 as words: t = H + (L >> 7) saturates only where the result is outside 0..255 anyway, and
// the rounding multiply by 256 gives (256 t + 2^14) >> 15 = (t + 64) >> 7 (on the multiplier, not a shift unit).
inline __m512i SplitResult(__m512i aHigh, __m512i aLow)
{
    const __m512i t = _mm512_adds_epi16(aHigh, _mm512_srai_epi16(aLow, 7));
    return _mm512_mulhrs_epi16(t, _mm512_set1_epi16(256));
}

// kTaps > 0: that many rows, unrolled; 0: aTaps rows. The last block loads and stores only the row's bytes. aWrap:
// the high sums wrap (ZrPxWrapSplit's bias and unbias).
template <int32_t kTaps, bool kWrap = false>
void VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs, int32_t aTaps,
               bool aStream, const ZrPxWrapSplit* aWrap = nullptr)
{
    const int32_t pairs = (kTaps > 0 ? kTaps : aTaps) / 2;
    const bool stream = aStream && (reinterpret_cast<uintptr_t>(aDst) & 63) == 0;
    const auto result = [&](__m512i aHigh, __m512i aLow) {
        if constexpr (kWrap) {
            const __m512i t =
                _mm512_add_epi16(_mm512_add_epi16(aHigh, _mm512_srai_epi16(aLow, 7)), _mm512_set1_epi16(aWrap->bias));
            return _mm512_sub_epi16(_mm512_srli_epi16(t, 7), _mm512_set1_epi16(aWrap->unbias));
        } else {
            return SplitResult(aHigh, aLow);
        }
    };
    const auto block = [&](int64_t aAt, __mmask64 aMask) {
        const __m512i zero = _mm512_setzero_si512();
        __m512i highLo = zero, highHi = zero, lowLo = zero, lowHi = zero;
        for (int32_t j = 0; j < pairs; ++j) {
            const __m512i r0 = _mm512_maskz_loadu_epi8(aMask, aRows[2 * j] + aAt);
            const __m512i r1 = _mm512_maskz_loadu_epi8(aMask, aRows[2 * j + 1] + aAt);
            const __m512i lo = _mm512_unpacklo_epi8(r0, r1), hi = _mm512_unpackhi_epi8(r0, r1);
            const __m512i wh = _mm512_set1_epi16(aPairs[j]), wl = _mm512_set1_epi16(aPairs[pairs + j]);
            highLo = _mm512_add_epi16(highLo, _mm512_maddubs_epi16(lo, wh));
            highHi = _mm512_add_epi16(highHi, _mm512_maddubs_epi16(hi, wh));
            lowLo = _mm512_add_epi16(lowLo, _mm512_maddubs_epi16(lo, wl));
            lowHi = _mm512_add_epi16(lowHi, _mm512_maddubs_epi16(hi, wl));
        }
        // The unpacks and the pack keep the byte order within each 16-byte lane.
        return _mm512_packus_epi16(result(highLo, lowLo), result(highHi, lowHi));
    };
    int64_t x = 0;
    for (; x + 64 <= aBytes; x += 64) {
        const __m512i out = block(x, ~__mmask64{0});
        if (stream) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(aDst + x), out);
        } else {
            ZrPxFetchAhead(aDst + x, kZrPxDestAhead);
            _mm512_storeu_si512(aDst + x, out);
        }
    }
    if (x < aBytes) {
        const __mmask64 mask = (__mmask64{1} << (aBytes - x)) - 1;
        _mm512_mask_storeu_epi8(aDst + x, mask, block(x, mask));
    }
}

// Two groups of eight outputs, each from one 64-byte load: per tap pair one permute gathers the eight outputs'
// (tap, tap + 1) bytes of every channel, two byte multiply-adds weigh them; the words are packed and put in order.
template <int32_t kPairs>
int32_t Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd, const ZrPxRepeatSplit& aSplit)
{
    __m512i gather[kPairs], high[kPairs], low[kPairs];
    for (int32_t q = 0; q < kPairs; ++q) {
        gather[q] = _mm512_loadu_si512(aSplit.eight.gather[q]);
        high[q] = _mm512_loadu_si512(aSplit.eight.high[q]);
        low[q] = _mm512_loadu_si512(aSplit.eight.low[q]);
    }
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    const int64_t advance = aSplit.advance;
    const auto eight = [&](const uint8_t* aAt) {
        const __m512i px = _mm512_loadu_si512(aAt);
        __m512i h = _mm512_setzero_si512(), l = h;
        for (int32_t q = 0; q < kPairs; ++q) {
            const __m512i x = _mm512_permutexvar_epi8(gather[q], px);
            h = _mm512_add_epi16(h, _mm512_maddubs_epi16(x, high[q]));
            l = _mm512_add_epi16(l, _mm512_maddubs_epi16(x, low[q]));
        }
        return SplitResult(h, l);
    };
    int32_t k = 0;
    const uint8_t* at = aSrc;
    for (; k + 16 <= aCount && (at - aSrc) + advance + 64 <= aEnd; k += 16, at += 2 * advance) {
        ZrPxFetchAhead(at, kSourceAhead);
        const __m512i out = _mm512_packus_epi16(eight(at), eight(at + advance));
        _mm512_storeu_si512(aDst + 4 * int64_t{k}, _mm512_permutexvar_epi64(order, out));
    }
    return k;
}

// One group of 32 phase-filter outputs as words.
inline __m512i PhaseGroup(const uint8_t* aSrc, const ZrPxSplitGather& aGather)
{
    const __m512i px = _mm512_loadu_si512(aSrc);
    const __m512i x0 = _mm512_permutexvar_epi8(_mm512_loadu_si512(aGather.gather[0]), px);
    const __m512i x1 = _mm512_permutexvar_epi8(_mm512_loadu_si512(aGather.gather[1]), px);
    const __m512i h = _mm512_add_epi16(_mm512_maddubs_epi16(x0, _mm512_loadu_si512(aGather.high[0])),
                                       _mm512_maddubs_epi16(x1, _mm512_loadu_si512(aGather.high[1])));
    const __m512i l = _mm512_add_epi16(_mm512_maddubs_epi16(x0, _mm512_loadu_si512(aGather.low[0])),
                                       _mm512_maddubs_epi16(x1, _mm512_loadu_si512(aGather.low[1])));
    return SplitResult(h, l);
}

} // namespace

int32_t ZrPxAvx512PhaseGroups(uint8_t* aDst, const uint8_t* aSrc, int32_t aGroups, const int32_t* aStarts,
                              const ZrPxSplitGather* aGather)
{
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    int32_t g = 0;
    for (; g + 2 <= aGroups && aStarts[g] >= 0 && aStarts[g + 1] >= 0; g += 2) {
        const __m512i out = _mm512_packus_epi16(PhaseGroup(aSrc + aStarts[g], aGather[g]),
                                                PhaseGroup(aSrc + aStarts[g + 1], aGather[g + 1]));
        _mm512_storeu_si512(aDst + 32 * int64_t{g}, _mm512_permutexvar_epi64(order, out));
    }
    if (g < aGroups && aStarts[g] >= 0) {
        const __m512i a = PhaseGroup(aSrc + aStarts[g], aGather[g]);
        const __m512i out = _mm512_permutexvar_epi64(order, _mm512_packus_epi16(a, a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 32 * int64_t{g}), _mm512_castsi512_si256(out));
        ++g;
    }
    return g;
}

int32_t ZrPxAvx512Linear32(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aStarts,
                           const uint8_t* aGroups)
{
    // Each output byte is byte 1 of its sum (at most 255 x 256): the sums packed to words, shifted, packed to bytes
    // and put in order. Each register's weights spread from the group's 16 word pairs (a load less than each output's
    // own vector, which left the kept row too large for the first-level cache).
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __mmask64 words = 0x5555555555555555ull;
    int32_t g = 0;
    for (; g < aCount && aStarts[g] >= 0; ++g) {
        ZrPxFetchAhead(aSrc + aStarts[g], kSourceAhead);
        const __m512i px = _mm512_loadu_si512(aSrc + aStarts[g]);
        const uint8_t* group = aGroups + int64_t{g} * kZrPxLinearGroupBytes;
        const __m512i pairs = _mm512_loadu_si512(group + 256);
        const auto four = [&](int32_t aAt) {
            const __m512i ab = _mm512_maskz_permutexvar_epi8(words, _mm512_loadu_si512(group + 64 * aAt), px);
            const __m512i w = _mm512_permutexvar_epi32(_mm512_add_epi32(spread, _mm512_set1_epi32(4 * aAt)), pairs);
            return _mm512_madd_epi16(ab, w);
        };
        const __m512i w01 = _mm512_srli_epi16(_mm512_packus_epi32(four(0), four(1)), 8);
        const __m512i w23 = _mm512_srli_epi16(_mm512_packus_epi32(four(2), four(3)), 8);
        _mm512_storeu_si512(aDst + 64 * int64_t{g}, _mm512_permutexvar_epi32(order, _mm512_packus_epi16(w01, w23)));
    }
    return g;
}

int32_t ZrPxAvx512Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd,
                               const ZrPxRepeatSplit& aSplit)
{
    return aSplit.pairs == 2 ? Horz32Repeat<2>(aDst, aSrc, aCount, aEnd, aSplit)
                             : (aSplit.pairs == 1 ? Horz32Repeat<1>(aDst, aSrc, aCount, aEnd, aSplit) : 0);
}

void ZrPxAvx512VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs,
                         int32_t aTaps, bool aStream)
{
    switch (aTaps) {
    case 2:
        return VertSplit<2>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 4:
        return VertSplit<4>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 6:
        return VertSplit<6>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    case 8:
        return VertSplit<8>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    default:
        return VertSplit<0>(aDst, aRows, aBytes, aPairs, aTaps, aStream);
    }
}

void ZrPxAvx512VertWrapSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const ZrPxWrapSplit& aSplit,
                             bool aStream)
{
    const uint8_t* rows[16];
    for (int32_t i = 0; i < aSplit.taps; ++i) {
        rows[i] = aRows[aSplit.order[i]];
    }
    switch (aSplit.taps) {
    case 4:
        return VertSplit<4, true>(aDst, rows, aBytes, aSplit.pairs, 4, aStream, &aSplit);
    case 6:
        return VertSplit<6, true>(aDst, rows, aBytes, aSplit.pairs, 6, aStream, &aSplit);
    case 8:
        return VertSplit<8, true>(aDst, rows, aBytes, aSplit.pairs, 8, aStream, &aSplit);
    default:
        if (aSplit.taps > 0) {
            VertSplit<0, true>(aDst, rows, aBytes, aSplit.pairs, aSplit.taps, aStream, &aSplit);
        }
    }
}

DR_TARGET_END()
