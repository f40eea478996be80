#include "ZrPxRowFilterAvx512.h"

#include <immintrin.h>

#include "internal/DrTargetCode.h"

bool ZrPxSplitWeights(const int32_t* aWeights, int32_t aTaps, int8_t* aHigh, int8_t* aLow)
{
    constexpr int32_t kMaxTaps = 16;
    if (aTaps <= 0 || aTaps > kMaxTaps) {
        return false;
    }
    int32_t high[kMaxTaps], low[kMaxTaps];
    int32_t over = 0;
    for (int32_t i = 0; i < aTaps; ++i) {
        high[i] = aWeights[i] >> 7; // rounded down: the low halves start at 0..127
        low[i] = aWeights[i] - 128 * high[i];
        over += low[i];
    }
    // Rounding the largest low halves up instead moves their excess to the negative part.
    while (over > 128) {
        int32_t largest = 0;
        for (int32_t i = 1; i < aTaps; ++i) {
            largest = low[i] > low[largest] ? i : largest;
        }
        over -= low[largest];
        low[largest] -= 128;
        ++high[largest];
    }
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

// How far ahead of its stores a vertical body asks for the destination when it does not stream (see the AVX2 one).
constexpr int64_t kDestAhead = 1024;

DR_TARGET_BEGIN("avx512f,avx512bw,avx512vl,avx512vbmi")

namespace {

// (H + (L >> 7) + 64) >> 7 as words: the sum's high part saturates only where the result is above 255 anyway.
inline __m512i SplitResult(__m512i aHigh, __m512i aLow)
{
    const __m512i low = _mm512_add_epi16(_mm512_srai_epi16(aLow, 7), _mm512_set1_epi16(64));
    return _mm512_srai_epi16(_mm512_adds_epi16(aHigh, low), 7);
}

// kTaps > 0: that many rows, unrolled; 0: aTaps rows. The last block loads and stores only the row's bytes.
template <int32_t kTaps>
void VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs, int32_t aTaps,
               bool aStream)
{
    const int32_t pairs = (kTaps > 0 ? kTaps : aTaps) / 2;
    const bool stream = aStream && (reinterpret_cast<uintptr_t>(aDst) & 63) == 0;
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
        return _mm512_packus_epi16(SplitResult(highLo, lowLo), SplitResult(highHi, lowHi));
    };
    int64_t x = 0;
    for (; x + 64 <= aBytes; x += 64) {
        const __m512i out = block(x, ~__mmask64{0});
        if (stream) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(aDst + x), out);
        } else {
            ZrPxFetchAhead(aDst + x, kDestAhead);
            _mm512_storeu_si512(aDst + x, out);
        }
    }
    if (x < aBytes) {
        const __mmask64 mask = (__mmask64{1} << (aBytes - x)) - 1;
        _mm512_mask_storeu_epi8(aDst + x, mask, block(x, mask));
    }
}

} // namespace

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

DR_TARGET_END()
