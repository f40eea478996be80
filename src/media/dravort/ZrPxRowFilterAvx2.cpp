/*
 * Runs the AVX2 inner loops of the row filters, 32 bytes to a register, and builds the weight
 * tables that some of them read. The split builders turn weights into signed high and low byte
 * halves, so that byte multiply-adds can stand in for 16-bit ones. A split builder that fails
 * leaves its table's count at 0, and the loop given that table then does nothing. The horizontal
 * loops return how many outputs or groups they finished and leave the rest to the caller; the
 * vertical ones return 0 or the whole byte count. Nothing is kept here between calls.
 */
#include "internal/ZrPxRowFilterAvx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "internal/DrTargetCode.h"

// Prepares Horz32Repeat's table from the first four outputs: aOffsets must hold five byte offsets,
// the fifth giving the advance to the next four, and aPairWords aPairs words for each of the four
// outputs. Only these are looked at, so the caller must know that offsets and weights repeat every
// four outputs. The pair count is stored last, so a false return leaves it 0.
bool ZrPxBuildRepeatSplit2(ZrPxRepeatSplit2& aSplit, const int32_t* aOffsets, const int32_t* aPairWords, int32_t aPairs)
{
    aSplit.pairs = 0;
    if (aPairs < 1 || aPairs > 2 || aOffsets[2] < aOffsets[0]) {
        return false;
    }
    for (int32_t o = 0; o < 4; ++o) {
        // Outputs 0 and 1 share the load at offset 0, outputs 2 and 3 the one at offset 2. The
        // second of each two may start at most 8 bytes on, because its last gathered byte is at +
        // 4 + 3, which must stay within the 16 loaded.
        const int32_t at = aOffsets[o] - aOffsets[o & 2];
        if (at < 0 || at > 8) {
            return false;
        }
        int8_t high[4], low[4];
        if (!ZrPxSplitPairWords(aPairWords + o * aPairs, aPairs, 1, high, low)) {
            return false;
        }
        for (int32_t c = 0; c < 4; ++c) {
            for (int32_t t = 0; t < 2; ++t) {
                // Each 16-byte lane holds two outputs, each output four channels, each channel the
                // bytes of two neighbouring pixels. Output 3, channel 2, tap 1 goes to slot 16 + 8
                // + 4 + 1 = 29 and takes byte at + 6. One gather serves both pairs, since the loop
                // moves its load 8 bytes on for the second.
                const int32_t slot = 16 * (o / 2) + 8 * (o % 2) + 2 * c + t;
                aSplit.gather[slot] = static_cast<uint8_t>(at + 4 * t + c);
                for (int32_t q = 0; q < aPairs; ++q) {
                    aSplit.high[q][slot] = high[2 * q + t];
                    aSplit.low[q][slot] = low[2 * q + t];
                }
            }
        }
    }
    // Widened before subtracting, as the loop adds these to pointers and to a 64-bit reach.
    aSplit.lane = int64_t{aOffsets[2]} - aOffsets[0];
    aSplit.advance = int64_t{aOffsets[4]} - aOffsets[0];
    aSplit.pairs = aPairs;
    return true;
}

namespace {

// Rounds down as the loops' arithmetic shift by 7 does, where plain division would round towards
// zero: -1 gives -1, -128 gives -1 and -129 gives -2.
int32_t FloorDiv128(int32_t aValue)
{
    return aValue >= 0 ? aValue / 128 : -((-aValue + 127) / 128);
}

// Whether every pair's byte multiply-add of high halves stays exact: 255 times at most 128 either way.
bool PairsHold(const int32_t* aHigh, const uint8_t* aOrder, int32_t aTaps)
{
    // The signs are summed apart because a sample of 0 can silence one weight while its neighbour
    // meets 255. Halves of 100 and 29 fail: 255 x 129 = 32895 is past 32767, and the multiply-add
    // would saturate, which no later step can undo.
    for (int32_t j = 0; j < aTaps; j += 2) {
        int32_t up = 0, down = 0;
        for (const uint8_t t : {aOrder[j], aOrder[j + 1]}) {
            (aHigh[t] < 0 ? down : up) += std::abs(aHigh[t]);
        }
        if (up > 128 || down > 128) {
            return false;
        }
    }
    return true;
}

} // namespace

// Builds a split for weights whose high sums may leave the signed 16-bit range, provided that the
// biased total still fits 0..65535. Takes an even count of 2 to 16 taps. On success the pair words
// follow aSplit.order, not the order of aWeights, so the rows must be put in that order too. The
// tap count is cleared first and set last, so it is 0 after a failure.
bool ZrPxBuildWrapSplit(ZrPxWrapSplit& aSplit, const int32_t* aWeights, int32_t aTaps)
{
    aSplit.taps = 0;
    constexpr int32_t kMaxTaps = 16;
    if (aTaps < 2 || aTaps > kMaxTaps || (aTaps & 1) != 0) {
        return false;
    }
    int32_t high[kMaxTaps], low[kMaxTaps];
    ZrPxSplitHalves(aWeights, aTaps, high, low);
    int32_t highUp = 0, highDown = 0, lowUp = 0, lowDown = 0;
    for (int32_t i = 0; i < aTaps; ++i) {
        // A high half has to fit the signed byte it is packed into below.
        if (high[i] < -128 || high[i] > 127) {
            return false;
        }
        (high[i] < 0 ? highDown : highUp) += std::abs(high[i]);
        (low[i] < 0 ? lowDown : lowUp) += std::abs(low[i]);
    }
    // The low sums stay exact in 16 bits; only the high ones wrap.
    if (lowUp > 128 || lowDown > 128) {
        return false;
    }
    uint8_t order[kMaxTaps];
    std::iota(order, order + aTaps, uint8_t{0});
    if (!PairsHold(high, order, aTaps)) {
        // The largest high halves beside the smallest.
        uint8_t sorted[kMaxTaps];
        std::copy(order, order + aTaps, sorted);
        // For high halves 70, 70, -8, -4 the given order fails, as 70 + 70 = 140. Sorted, they
        // pair as 70 with -8 and 70 with -4, giving the order 0, 2, 1, 3, which holds.
        std::stable_sort(sorted, sorted + aTaps, [&](uint8_t aA, uint8_t aB) { return high[aA] > high[aB]; });
        for (int32_t k = 0; k < aTaps / 2; ++k) {
            order[2 * k] = sorted[k];
            order[2 * k + 1] = sorted[aTaps - 1 - k];
        }
        if (!PairsHold(high, order, aTaps)) {
            return false;
        }
    }
    // The sum before the shift, H + (L >> 7) + 64, lies in lowest..highest; the bias lifts it to 0 and up.
    const int32_t lowest = -255 * highDown + FloorDiv128(-255 * lowDown) + 64;
    const int32_t highest = 255 * highUp + FloorDiv128(255 * lowUp) + 64;
    // The lift is a multiple of 128, so that after the shift by 7 it is exactly lift / 128 and can
    // be subtracted again. With highDown 20 and lowDown 10, lowest is -5100 - 20 + 64 = -5056, the
    // lift 5120, the bias 5184 and the unbias 40.
    const int32_t lift = lowest < 0 ? 128 * ((-lowest + 127) / 128) : 0;
    if (highest + lift > 65535) {
        return false;
    }
    const int32_t pairs = aTaps / 2;
    for (int32_t j = 0; j < pairs; ++j) {
        // The first row's weight goes in the low byte, matching the unpack in VertSplit that puts
        // that row's samples in the even bytes. The casts to unsigned keep a negative first weight
        // from spilling into the second byte.
        const auto word = [&](const int32_t* aHalf) {
            return static_cast<int16_t>(static_cast<uint8_t>(aHalf[order[2 * j]]) |
                                        static_cast<uint8_t>(aHalf[order[2 * j + 1]]) << 8);
        };
        aSplit.pairs[j] = word(high);
        aSplit.pairs[pairs + j] = word(low);
    }
    std::copy(order, order + aTaps, aSplit.order);
    // The bias carries the rounding 64 along with the lift; passing through uint16_t keeps its
    // bits when it is above 32767.
    aSplit.bias = static_cast<int16_t>(static_cast<uint16_t>(lift + 64));
    aSplit.unbias = static_cast<int16_t>(lift / 128);
    aSplit.taps = aTaps;
    return true;
}

// Lays out weights for Horz32PairsTwo, which reads them as whole __m256i values, so aWeights must
// be 32-byte aligned and hold aPairs vectors for every two outputs, an odd count rounded up. aKept
// has four ints for each pair word, of which the first is read. With aPairs 3, word 1 of output 5
// comes from aKept[64] and fills ints 60 to 63, the upper lane of vector 7.
void ZrPxAvx2SpreadPairs(uint8_t* aWeights, const int32_t* aKept, int32_t aCount, int32_t aPairs)
{
    // Vector q of outputs (2 m, 2 m + 1): their pair words q, each four times; a missing last output weighs nothing.
    auto* w = reinterpret_cast<int32_t*>(aWeights);
    for (int32_t k = 0; k < aCount + (aCount & 1); ++k) {
        for (int32_t q = 0; q < aPairs; ++q) {
            const int32_t word = k < aCount ? aKept[(int64_t{k} * aPairs + q) * 4] : 0;
            std::fill_n(w + (int64_t{k / 2} * aPairs + q) * 8 + 4 * (k & 1), 4, word);
        }
    }
}

// The functions from here to the end use AVX2 instructions and may be called only on a processor
// that has them; the table builders above are plain C++.
DR_TARGET_BEGIN("avx2")

namespace {

// kPairs 2 to 4: every load lies within its output's window.
template <int32_t kPairs>
int32_t Horz32PairsTwo(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                       const __m256i* aWeights)
{
    // Puts the same channel of pixels 0 and 1 side by side as two 16-bit words, the -1 entries
    // giving zero upper bytes, so that one multiply-add weighs both taps of a channel. The next
    // mask does this for pixels 2 and 3.
    const __m256i first = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                                           5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i second = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1,
                                            9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m256i round = _mm256_set1_epi32(8192);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const auto load = [&](int32_t aOut, int64_t aAt) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(aSrc + aOffsets[aOut + 1] + aAt),
                                   reinterpret_cast<const __m128i*>(aSrc + aOffsets[aOut] + aAt));
    };
    const auto two = [&](int32_t aOut) {
        const __m256i* w = aWeights + int64_t{aOut / 2} * kPairs;
        __m256i acc = round;
        for (int32_t q = 0; q + 2 <= kPairs; q += 2) {
            // One 16-byte load covers two pairs, or four pixels. With kPairs 3 the window is 24
            // bytes: pairs 0 and 1 come from bytes 0 to 15 here, and pair 2 from the load at byte
            // 8 below, as one at byte 16 would read 8 bytes past the window.
            const __m256i px = load(aOut, 8 * q);
            acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(px, first), w[q]),
                                                         _mm256_madd_epi16(_mm256_shuffle_epi8(px, second), w[q + 1])));
        }
        if constexpr (kPairs % 2 != 0) {
            // The last pair from the upper half of the 16 bytes before its end, which the window holds.
            const __m256i px = load(aOut, 8 * (kPairs - 2));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(px, second), w[kPairs - 1]));
        }
        return _mm256_srai_epi32(acc, 14);
    };
    int32_t k = 0;
    // Both packs saturate, which clamps the result to 0..255. Only whole eights are done, and the
    // return value tells the caller where to go on.
    for (; k + 8 <= aCount; k += 8) {
        const __m256i lo = _mm256_packs_epi32(two(k), two(k + 2)), hi = _mm256_packs_epi32(two(k + 4), two(k + 6));
        // Lanes (0 2 4 6) and (1 3 5 7): the outputs put back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 4 * int64_t{k}),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order));
    }
    return k;
}

// (H + (L >> 7) + 64) >> 7 as words (see ZrPxRowFilterAvx512.cpp).
inline __m256i SplitResult(__m256i aHigh, __m256i aLow)
{
    // H + (L >> 7) is the weighted sum over 128 when each weight is 128 x high + low. The add
    // saturates rather than wraps, and does no harm: 32767 still rounds to 256, which the later
    // pack clamps to 255.
    const __m256i t = _mm256_adds_epi16(aHigh, _mm256_srai_epi16(aLow, 7));
    // Multiplying by 256 with rounding gives (t x 256 + 16384) >> 15, which equals (t + 64) >> 7,
    // without the 16-bit overflow that adding 64 first could cause. For t = 200 both give 2.
    return _mm256_mulhrs_epi16(t, _mm256_set1_epi16(256));
}

// kTaps > 0: that many rows, unrolled; 0: aTaps rows. aWrap: the high sums wrap (ZrPxWrapSplit's bias and unbias).
template <int32_t kTaps, bool kWrap = false>
int64_t VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs, int32_t aTaps,
                  bool aStream, const ZrPxWrapSplit* aWrap = nullptr)
{
    // The tail below needs a full 32 bytes ending at the row's end, so a shorter row is left whole
    // to the caller.
    if (aBytes < 32) {
        return 0;
    }
    const int32_t pairs = (kTaps > 0 ? kTaps : aTaps) / 2;
    // Streaming stores need a 32-byte aligned address. As x moves by 32, checking the start is
    // enough; an unaligned row takes ordinary stores.
    const bool stream = aStream && (reinterpret_cast<uintptr_t>(aDst) & 31) == 0;
    // With a known count the rows and weights stay in registers.
    constexpr int32_t kKept = kTaps > 0 ? kTaps / 2 : 1;
    const uint8_t* rows[2 * kKept];
    __m256i highs[kKept], lows[kKept];
    for (int32_t j = 0; kTaps > 0 && j < kKept; ++j) {
        rows[2 * j] = aRows[2 * j];
        rows[2 * j + 1] = aRows[2 * j + 1];
        highs[j] = _mm256_set1_epi16(aPairs[j]);
        lows[j] = _mm256_set1_epi16(aPairs[pairs + j]);
    }
    const auto block = [&](int64_t aAt) {
        const __m256i zero = _mm256_setzero_si256();
        __m256i highLo = zero, highHi = zero, lowLo = zero, lowHi = zero;
#pragma GCC unroll 8
        for (int32_t j = 0; j < pairs; ++j) {
            const uint8_t* const a = kTaps > 0 ? rows[2 * j] : aRows[2 * j];
            const uint8_t* const b = kTaps > 0 ? rows[2 * j + 1] : aRows[2 * j + 1];
            const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + aAt));
            const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + aAt));
            const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
            const __m256i wh = kTaps > 0 ? highs[j] : _mm256_set1_epi16(aPairs[j]);
            const __m256i wl = kTaps > 0 ? lows[j] : _mm256_set1_epi16(aPairs[pairs + j]);
            // The samples are the unsigned operand and the weights the signed one. Each product
            // pair must fit 16 bits, because the multiply-add saturates; the adds wrap. Without
            // kWrap the whole sums must fit as well.
            highLo = _mm256_add_epi16(highLo, _mm256_maddubs_epi16(lo, wh));
            highHi = _mm256_add_epi16(highHi, _mm256_maddubs_epi16(hi, wh));
            lowLo = _mm256_add_epi16(lowLo, _mm256_maddubs_epi16(lo, wl));
            lowHi = _mm256_add_epi16(lowHi, _mm256_maddubs_epi16(hi, wl));
        }
        // The unpacks and the pack keep the byte order within each 16-byte lane.
        if constexpr (kWrap) {
            const __m256i bias = _mm256_set1_epi16(aWrap->bias), unbias = _mm256_set1_epi16(aWrap->unbias);
            const auto result = [&](__m256i aHigh, __m256i aLow) {
                // Every add here is modulo 65536, so overflow on the way cancels once the biased
                // total is within 0..65535. The shift must then be the logical one, since a total
                // such as 40000 has its top bit set. Taking off the unbias brings back negative
                // results, which the pack clamps to 0.
                const __m256i t = _mm256_add_epi16(_mm256_add_epi16(aHigh, _mm256_srai_epi16(aLow, 7)), bias);
                return _mm256_sub_epi16(_mm256_srli_epi16(t, 7), unbias);
            };
            return _mm256_packus_epi16(result(highLo, lowLo), result(highHi, lowHi));
        }
        return _mm256_packus_epi16(SplitResult(highLo, lowLo), SplitResult(highHi, lowHi));
    };
    int64_t x = 0;
    for (; x + 32 <= aBytes; x += 32) {
        const __m256i out = block(x);
        if (stream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(aDst + x), out);
        } else {
            ZrPxFetchAhead(aDst + x, kZrPxDestAhead);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + x), out);
        }
    }
    // The last block is moved back to end at the row's end. For 70 bytes, blocks at 0 and 32 are
    // followed by one at 38, which writes bytes 38 to 63 again with the same values. This relies
    // on the destination not overlapping the source rows.
    if (x < aBytes) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + aBytes - 32), block(aBytes - 32));
    }
    return aBytes;
}

// Two fours of outputs, each from one 16-byte load a lane and tap pair: one shuffle gathers the (tap, tap + 1) bytes
// of both outputs of a lane in every channel, two byte multiply-adds weigh them; the words are packed and put in
// order.
template <int32_t kPairs>
int32_t Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd, const ZrPxRepeatSplit2& aSplit)
{
    const __m256i gather = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSplit.gather));
    __m256i high[kPairs], low[kPairs];
    for (int32_t q = 0; q < kPairs; ++q) {
        high[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSplit.high[q]));
        low[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSplit.low[q]));
    }
    const int64_t lane = aSplit.lane, advance = aSplit.advance;
    const auto four = [&](const uint8_t* aAt) {
        __m256i h = _mm256_setzero_si256(), l = h;
        for (int32_t q = 0; q < kPairs; ++q) {
            const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(aAt + lane + 8 * q),
                                                   reinterpret_cast<const __m128i*>(aAt + 8 * q));
            const __m256i x = _mm256_shuffle_epi8(px, gather);
            h = _mm256_add_epi16(h, _mm256_maddubs_epi16(x, high[q]));
            l = _mm256_add_epi16(l, _mm256_maddubs_epi16(x, low[q]));
        }
        return SplitResult(h, l);
    };
    // The bytes an eight reads end this far past its first output's.
    const int64_t reach = advance + lane + 8 * (kPairs - 1) + 16;
    int32_t k = 0;
    // The table's positions are relative to the first output's offset, so aSrc must already point
    // at that output's first sample, and aEnd counts the readable bytes from there.
    const uint8_t* at = aSrc;
    for (; k + 8 <= aCount && (at - aSrc) + reach <= aEnd; k += 8, at += 2 * advance) {
        ZrPxFetchAhead(at, kZrPxSourceAhead);
        // Lanes (0 1, 4 5) and (2 3, 6 7): the quarters in output order.
        const __m256i out = _mm256_packus_epi16(four(at), four(at + advance));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 4 * int64_t{k}),
                            _mm256_permute4x64_epi64(out, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return k;
}

// Sixteen phase-filter outputs as words: lanes L and L + 1 of a group, each from its 16 bytes.
inline __m256i PhaseHalf(const uint8_t* aSrc, const int32_t* aStarts, const ZrPxSplitGather& aGather, int32_t aHalf)
{
    // Each table row holds 64 bytes for the group's four lanes, and a half uses 32 of them. The
    // two gathers pick the first and second tap pair of every output, all from the lane's one
    // 16-byte load.
    const int32_t at = 32 * aHalf;
    const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(aSrc + aStarts[2 * aHalf + 1]),
                                           reinterpret_cast<const __m128i*>(aSrc + aStarts[2 * aHalf]));
    const auto load = [&](const auto& aBytes) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aBytes + at));
    };
    const __m256i x0 = _mm256_shuffle_epi8(px, load(aGather.gather[0]));
    const __m256i x1 = _mm256_shuffle_epi8(px, load(aGather.gather[1]));
    const __m256i h = _mm256_add_epi16(_mm256_maddubs_epi16(x0, load(aGather.high[0])),
                                       _mm256_maddubs_epi16(x1, load(aGather.high[1])));
    const __m256i l = _mm256_add_epi16(_mm256_maddubs_epi16(x0, load(aGather.low[0])),
                                       _mm256_maddubs_epi16(x1, load(aGather.low[1])));
    return SplitResult(h, l);
}

} // namespace

// Filters groups of 32 output bytes. Each group has four source starts, one for every eight
// outputs, and its own gather table.
int32_t ZrPxAvx2PhaseGroups(uint8_t* aDst, const uint8_t* aSrc, int32_t aGroups, const int32_t* aStarts,
                            const ZrPxSplitGather* aGather)
{
    int32_t g = 0;
    // A negative first start ends the run. The groups before it are done, and the returned count
    // is the index of the one that stopped it.
    for (; g < aGroups && aStarts[4 * g] >= 0; ++g) {
        const int32_t* starts = aStarts + 4 * g;
        // Lanes (0-7, 16-23) and (8-15, 24-31): the quarters in output order.
        const __m256i out =
            _mm256_packus_epi16(PhaseHalf(aSrc, starts, aGather[g], 0), PhaseHalf(aSrc, starts, aGather[g], 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 32 * int64_t{g}),
                            _mm256_permute4x64_epi64(out, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return g;
}

int32_t ZrPxAvx2Linear32Kept(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                             const int32_t* aPairs)
{
    // Each pixel pair spread into (a, b) words of every channel by one shuffle, beside its output's word pair spread
    // from the eight's; two outputs' sums a register, packed to bytes in the order (0 2 4 6, 1 3 5 7) and put back in
    // order.
    const __m256i spread = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                                            5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // The end of the last output's two pixels, taken as the limit of what may be read from the
    // row.
    const int64_t end = aCount > 0 ? int64_t{aOffsets[aCount - 1]} + 8 : 0;
    const auto two = [&](int32_t aOut, __m256i aEight, int32_t aAt) {
        const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(aSrc + aOffsets[aOut + 1]),
                                               reinterpret_cast<const __m128i*>(aSrc + aOffsets[aOut]));
        // Output aAt's weight word goes four times into the lower lane and the next output's into
        // the upper one. This needs the cross-lane permute, as the eight words lie across both
        // lanes.
        const __m256i pick = _mm256_setr_epi32(aAt, aAt, aAt, aAt, aAt + 1, aAt + 1, aAt + 1, aAt + 1);
        const __m256i w = _mm256_permutevar8x32_epi32(aEight, pick);
        // The weights are on a scale of 256 and nothing is added before the shift, so results are
        // cut, not rounded: 100 and 200 with weights 64 and 192 give 44800 >> 8 = 175. The logical
        // shift expects sums that are not negative.
        return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(px, spread), w), 8);
    };
    int32_t k = 0;
    // A load takes 16 bytes though an output needs 8, so the last eight may have to be left to the
    // caller. With 16 outputs at offsets 0, 4, ... 60 the limit is 68: the first eight read to 44,
    // the second would read to 76, and 8 is returned. Testing only output k + 7 relies on offsets
    // that never decrease.
    for (; k + 8 <= aCount && int64_t{aOffsets[k + 7]} + 16 <= end; k += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aPairs + k));
        const __m256i lo = _mm256_packs_epi32(two(k, eight, 0), two(k + 2, eight, 2));
        const __m256i hi = _mm256_packs_epi32(two(k + 4, eight, 4), two(k + 6, eight, 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + 4 * int64_t{k}),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order));
    }
    return k;
}

// aPairs holds aTaps / 2 words of high halves and then as many of low halves. aTaps must be even,
// as an odd last row would not be read. The common counts get unrolled bodies; the others run the
// general loop with the same arithmetic.
int64_t ZrPxAvx2VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs,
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

int64_t ZrPxAvx2VertWrapSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const ZrPxWrapSplit& aSplit,
                              bool aStream)
{
    // The pair words were built in the split's order, so the row pointers are rearranged to match
    // before the loop pairs them up. Sixteen is the most taps the builder accepts.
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
        return aSplit.taps > 0 ? VertSplit<0, true>(aDst, rows, aBytes, aSplit.pairs, aSplit.taps, aStream, &aSplit)
                               : 0;
    }
}

// aWeights must be laid out by ZrPxAvx2SpreadPairs with the same aPairs, starting at output 0.
// Other pair counts return 0, which leaves the whole row to the caller.
int32_t ZrPxAvx2Horz32PairsTwo(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                               const uint8_t* aWeights, int32_t aPairs)
{
    const auto* w = reinterpret_cast<const __m256i*>(aWeights);
    switch (aPairs) {
    case 2:
        return Horz32PairsTwo<2>(aDst, aSrc, aCount, aOffsets, w);
    case 3:
        return Horz32PairsTwo<3>(aDst, aSrc, aCount, aOffsets, w);
    case 4:
        return Horz32PairsTwo<4>(aDst, aSrc, aCount, aOffsets, w);
    default:
        return 0;
    }
}

// Runs the body for the table's pair count; a table whose build failed has 0 pairs and gives 0
// outputs.
int32_t ZrPxAvx2Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd,
                             const ZrPxRepeatSplit2& aSplit)
{
    return aSplit.pairs == 2 ? Horz32Repeat<2>(aDst, aSrc, aCount, aEnd, aSplit)
                             : (aSplit.pairs == 1 ? Horz32Repeat<1>(aDst, aSrc, aCount, aEnd, aSplit) : 0);
}

DR_TARGET_END()
