/*
 * Computes each output row as a weighted sum of source rows, for byte and float samples, and holds
 * the table from which a vertical filter is chosen. ZrPx_SelectVertFilter returns the first
 * matching entry, whose factory creates the filter; FilterRows then turns a row position into a
 * phase and weighs the rows with that phase's weights. Table-driven filters have to be built
 * before they filter a row, and the packed-pair ones try a byte split, then a wrapping split, then
 * the 16-bit bodies. Splits are worked out on first use of a phase and kept in the filter.
 * Processor features are read at construction, so a filter's choice of bodies does not change
 * later.
 */
#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "DrCpuInfo.h"
#include "ZrMempool.h"
#include "ZrPxRowFilter.h"
#include "internal/DrTargetCode.h"
#include "internal/ZrPxKernelForms.h"
#include "internal/ZrPxRowFilterAvx2.h"
#include "internal/ZrPxRowFilterAvx512.h"
#include "internal/ZrPxRowFilterParts.h"

using namespace ZrPxRowFilterParts;

namespace {

// ---- vertical row bodies ----

template <int kBytes, int kChannels>
void VertInt(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, const int32_t* aWeights, int32_t aTaps)
{
    for (int32_t x = 0; x < aCount; ++x) {
        for (int32_t c = 0; c < kBytes; ++c) {
            const int64_t at = int64_t{x} * kBytes + c;
            // Bytes past the filtered channels are written as 0 rather than skipped, so the
            // destination never keeps stale data there.
            if (c >= kChannels) {
                aDst[at] = 0;
                continue;
            }
            // Weights have 14 fractional bits, so 8192 is one half and makes the final shift round
            // to nearest. One weight of 16384 on a sample of 200 gives 3284992 >> 14 = 200.
            int32_t acc = 8192;
            for (int32_t j = 0; j < aTaps; ++j) {
                acc += aRows[j][at] * aWeights[j];
            }
            aDst[at] = Int14(acc);
        }
    }
}

// aValues counts floats, not pixels, so a four-channel caller passes four times its pixel count.
// Sums build up in long double and are rounded to float once, at the store; nothing is clamped, so
// overshoot from negative weights stays in the output.
void VertFloat(uint8_t* aDst, const uint8_t* const* aRows, int64_t aValues, const float* aWeights, int32_t aTaps)
{
    auto* d = reinterpret_cast<float*>(aDst);
    for (int64_t x = 0; x < aValues; ++x) {
        long double acc = 0.0L;
        for (int32_t j = 0; j < aTaps; ++j) {
            acc += static_cast<long double>(aWeights[j]) * reinterpret_cast<const float*>(aRows[j])[x];
        }
        d[x] = static_cast<float>(acc);
    }
}

// Packed pairs over aBytes bytes, every byte filtered: 16 bytes per step, the tail one by one. aStream: write
// 16-byte aligned blocks with non-temporal stores. kTaps > 0: that many rows, unrolled; 0: aTaps rows.
template <int32_t kTaps>
void VertPairsBody(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int32_t* aPairs, int32_t aTaps,
                   bool aStream, bool aWide)
{
    // With kTaps above 0 this is a compile-time constant, which is what lets the loops below
    // unroll. The count has to be even, since each pass reads rows j and j + 1.
    const int32_t taps = kTaps > 0 ? kTaps : aTaps;
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(8192);
    // Streaming stores fault on an unaligned address. Checking the start is enough as long as x
    // advances in multiples of 16, which also has to hold for the count the wide body returns.
    const bool stream = aStream && (reinterpret_cast<uintptr_t>(aDst) & 15) == 0;
    int64_t x = 0;
    if (aWide) {
        bool unsignedPairs = true;
        for (int32_t j = 0; j < taps; j += 2) {
            // Bit 15 is the sign of the pair's first weight and the sign of the whole word is that
            // of the second, so both tests together mean that neither weight is negative.
            unsignedPairs = unsignedPairs && (aPairs[j] & 0x8000) == 0 && aPairs[j] >= 0;
        }
        // The wide body reports how many bytes it finished; the 16-byte loop and then the byte
        // loop carry on from there.
        x = ZrPxAvx2VertPairs(aDst, aRows, aBytes, aPairs, taps, aStream, unsignedPairs);
    }
    for (; x + 16 <= aBytes; x += 16) {
        __m128i a0 = round, a1 = round, a2 = round, a3 = round;
        // The pair for rows j and j + 1 is read at index j, so the entries at odd indices are not
        // used here.
        for (int32_t j = 0; j < taps; j += 2) {
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRows[j] + x));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRows[j + 1] + x));
            const __m128i w = _mm_set1_epi32(aPairs[j]);
            // Interleaving the two rows puts their samples side by side, so one madd yields r0 *
            // w0 + r1 * w1 as a 32-bit sum with no overflow in 16 bits.
            const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        // The two packs do the clamping: first to signed 16 bits, then to 0..255, so a negative
        // sum becomes 0. They also undo the order of the unpacks, so no shuffle is needed.
        const __m128i v0 = _mm_packs_epi32(_mm_srai_epi32(a0, 14), _mm_srai_epi32(a1, 14));
        const __m128i v1 = _mm_packs_epi32(_mm_srai_epi32(a2, 14), _mm_srai_epi32(a3, 14));
        const __m128i out = _mm_packus_epi16(v0, v1);
        if (stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(aDst + x), out);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + x), out);
        }
    }
    for (; x < aBytes; ++x) {
        int32_t acc = 8192;
        for (int32_t j = 0; j < taps; j += 2) {
            // The int16_t casts restore the signs of the packed weights. The pair 0x43E8FC18 holds
            // -1000 and 17384; samples 100 and 200 give 8192 - 100000 + 3476800 = 3384992, and >>
            // 14 gives 206.
            acc += aRows[j][x] * int16_t(aPairs[j] & 0xFFFF) + aRows[j + 1][x] * int16_t(uint32_t(aPairs[j]) >> 16);
        }
        aDst[x] = Int14(acc);
    }
}

// The common tap counts unrolled (a loop over the taps copies its four sums between registers each pass).
void VertPairs(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int32_t* aPairs, int32_t aTaps,
               bool aStream, bool aWide)
{
    // Tap counts without a case of their own run the same body with a run-time loop bound, so the
    // output does not depend on which case is taken.
    switch (aTaps) {
    case 2:
        return VertPairsBody<2>(aDst, aRows, aBytes, aPairs, aTaps, aStream, aWide);
    case 4:
        return VertPairsBody<4>(aDst, aRows, aBytes, aPairs, aTaps, aStream, aWide);
    case 6:
        return VertPairsBody<6>(aDst, aRows, aBytes, aPairs, aTaps, aStream, aWide);
    case 8:
        return VertPairsBody<8>(aDst, aRows, aBytes, aPairs, aTaps, aStream, aWide);
    default:
        return VertPairsBody<0>(aDst, aRows, aBytes, aPairs, aTaps, aStream, aWide);
    }
}

// The intrinsics from here to the matching end need SSSE3 at run time, so the function may be
// called only after the feature check that sets aShuffle.
DR_TARGET_BEGIN("ssse3")
// (a (256 - f) + b f) >> 8 = a + ((f (b - a)) >> 8): for f < 128 the product fits a signed word, so one byte
// multiply-add of the pair (a, b) by (-f, f) gives it and its high byte is the signed quotient; for f > 128 the same
// from b with 256 - f; f = 128 is the average rounded down. Returns the bytes done (a multiple of 16).
int64_t VertLinearBytesSsse3(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int64_t aBytes, int32_t aF)
{
    int64_t x = 0;
    // A weight of +128 does not fit the signed byte that the multiply-add needs, so this value has
    // its own path.
    if (aF == 128) {
        const __m128i one = _mm_set1_epi8(1);
        for (; x + 16 <= aBytes; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aA + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aB + x));
            // The byte average rounds up, and it does so exactly when a and b differ in their
            // lowest bit; subtracting that bit rounds down. For 3 and 4 the average is 4, the bit
            // is 1 and the result is 3.
            const __m128i out = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + x), out);
        }
        return x;
    }
    // Swapping the rows along with the weight leaves the blend unchanged and brings aF to 1..127.
    // The swapped aA is also the base to which the quotient is added below, so both must change
    // together.
    if (aF > 128) {
        std::swap(aA, aB);
        aF = 256 - aF;
    }
    // The low byte is -aF and the high byte aF, matching the (a, b) order of the unpack. The
    // product is at most 127 * 255 = 32385 in size, so the multiply-add never saturates. With aF =
    // 0 both bytes are 0 and the output is a.
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>((aF << 8) | ((256 - aF) & 255)));
    // Each mask picks the high byte of every word, which is the product divided by 256 and rounded
    // down. Index -1 writes 0, so the two halves can be joined with an OR.
    const __m128i toLow = _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i toHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 3, 5, 7, 9, 11, 13, 15);
    for (; x + 16 <= aBytes; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aA + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aB + x));
        const __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), w);
        const __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), w);
        const __m128i d = _mm_or_si128(_mm_shuffle_epi8(lo, toLow), _mm_shuffle_epi8(hi, toHigh));
        // The byte addition may wrap, but the true result lies in 0..255, so the wrapped byte is
        // exact. For a = 100, b = 50, aF = 64 the product is -3200, its high byte is -13, and the
        // sum is 87.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + x), _mm_add_epi8(a, d));
    }
    return x;
}
DR_TARGET_END()

// (a (256 - f) + b f) >> 8 on every byte: the wide body, else with byte shuffles the byte multiply-add one, else
// words.
void VertLinearBytes(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int64_t aBytes, int32_t aF, bool aWide,
                     bool aShuffle)
{
    const __m128i zero = _mm_setzero_si128(), fa = _mm_set1_epi16(static_cast<int16_t>(256 - aF)),
                  fb = _mm_set1_epi16(static_cast<int16_t>(aF));
    // Each stage starts at x and adds what it finished, so the order runs from widest to narrowest
    // and no byte is done twice.
    int64_t x = aWide ? ZrPxAvx2VertLinearBytes(aDst, aA, aB, aBytes, aF) : 0;
    if (aShuffle) {
        x += VertLinearBytesSsse3(aDst + x, aA + x, aB + x, aBytes - x, aF);
    }
    // After the shuffle body fewer than 16 bytes are left, so this loop does work only when
    // aShuffle is false.
    for (; x + 16 <= aBytes; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aA + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aB + x));
        auto half = [&](__m128i aa, __m128i bb) {
            // The sum is at most 255 * 256 = 65280, which fits 16 bits only as an unsigned value.
            // The shift therefore has to be the logical one; an arithmetic shift would turn bright
            // samples negative.
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(aa, fa), _mm_mullo_epi16(bb, fb)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < aBytes; ++x) {
        aDst[x] = static_cast<uint8_t>((aA[x] * (256 - aF) + aB[x] * aF) >> 8);
    }
}

// ---- vertical classes ----

template <class W>
class VertTableFilter : public ZrPxVertFilter
{
public:
    // Has to run on the finished object, not from a constructor: Packed() is virtual, and during
    // base construction it would give the base's false and so the wrong table layout.
    bool Build(const ZrPxFilterKernel& aKernel)
    {
        if constexpr (std::is_same_v<W, float>) {
            return BuildFloat(m_table, aKernel);
        } else {
            return BuildInt(m_table, aKernel, Packed());
        }
    }
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    int32_t GetTaps() override { return m_table.Taps(); }

protected:
    virtual bool Packed() const { return false; }
    // The table stores its phases one after another, Taps() entries each: with 4 taps, phase 3
    // starts at entry 12.
    const W* Weights(int32_t aPos) const { return m_table.weights + Phase(aPos) * m_table.Taps(); }
    WeightTable<W> m_table;
};

class ZrPxVFilter8 final : public VertTableFilter<int32_t>
{
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        VertInt<1, 1>(aDst, aRows, aCount, Weights(aPos), GetTaps());
    }
};
class ZrPxVFilter32 final : public VertTableFilter<int32_t>
{
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        VertInt<4, 3>(aDst, aRows, aCount, Weights(aPos), GetTaps());
    }
};
class ZrPxVFilterF1 final : public VertTableFilter<float>
{
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        VertFloat(aDst, aRows, aCount, Weights(aPos), GetTaps());
    }
};
class ZrPxVFilterF4 final : public VertTableFilter<float>
{
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        // Widening before the multiplication keeps large counts from overflowing 32 bits.
        VertFloat(aDst, aRows, int64_t{aCount} * 4, Weights(aPos), GetTaps());
    }
};

// Each phase's weights of a packed-pair table split for the AVX-512 bodies (ZrPxRowFilterAvx512.h): its pair words,
// the high halves and then the low ones, where the split holds, else its wrapping split (ZrPxRowFilterAvx2.h) where
// that holds. A phase is split when a row first takes it, so that making a filter costs no more than before (a graph
// that converts one picture takes a few of its 256 phases).
class SplitPhases
{
public:
    SplitPhases() = default;
    // Copying is ruled out because the destructor frees both blocks, and a second owner would free
    // them again.
    SplitPhases(const SplitPhases&) = delete;
    SplitPhases& operator=(const SplitPhases&) = delete;
    ~SplitPhases()
    {
        Zr_MempoolAlignedFree(nullptr, m_pWords);
        Zr_MempoolAlignedFree(nullptr, m_pWraps);
    }

    // Room for the phases of aPairs, a packed-pair table of aTaps taps that outlives this; false without memory
    // (then no phase holds).
    bool Reserve(const int32_t* aPairs, int32_t aTaps)
    {
        // An unsupported tap count is not an error: nothing is allocated, Words and Wrap return
        // null, and the caller uses its 16-bit bodies. A true result therefore does not mean that
        // any phase has a split.
        if (aTaps <= 0 || aTaps > kMaxTaps || (aTaps & 1) != 0) {
            return true;
        }
        // One block holds the words and, after them, 256 state bytes. With 6 taps that is 3072 +
        // 256 = 3328 bytes.
        m_pWords = static_cast<int16_t*>(
            Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(256 * aTaps * sizeof(int16_t) + 256)));
        m_pWraps = static_cast<ZrPxWrapSplit*>(
            Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(256 * sizeof(ZrPxWrapSplit))));
        if (m_pWords == nullptr || m_pWraps == nullptr) {
            Zr_MempoolAlignedFree(nullptr, m_pWords);
            Zr_MempoolAlignedFree(nullptr, m_pWraps);
            // Both pointers are cleared so that the destructor does not free the blocks again and
            // the null tests in Words and Wrap hold.
            m_pWords = nullptr;
            m_pWraps = nullptr;
            return false;
        }
        m_pPairs = aPairs;
        m_nTaps = aTaps;
        // State() finds its bytes through m_nTaps, so the tap count has to be set before this
        // fill.
        std::fill(State(), State() + 256, kUnknown);
        return true;
    }
    // The pair words of phase aPhase, or null where its split does not hold.
    const int16_t* Words(int32_t aPhase)
    {
        if (m_pWords == nullptr) {
            return nullptr;
        }
        // The state byte means something only after Settle, so it is read afterwards.
        Settle(aPhase);
        return State()[aPhase] == kHolds ? m_pWords + aPhase * m_nTaps : nullptr;
    }
    // The wrapping split of a phase whose split does not hold, or null.
    const ZrPxWrapSplit* Wrap(int32_t aPhase)
    {
        if (m_pWords == nullptr) {
            return nullptr;
        }
        Settle(aPhase);
        return State()[aPhase] == kWraps ? m_pWraps + aPhase : nullptr;
    }

private:
    // Equals the limit inside ZrPxSplitWeights and bounds the local arrays in Settle.
    static constexpr int32_t kMaxTaps = 16;
    static constexpr uint8_t kUnknown = 0, kHolds = 1, kFails = 2, kWraps = 3;
    uint8_t* State() const { return reinterpret_cast<uint8_t*>(m_pWords + 256 * m_nTaps); }
    // Decides a phase once and records the outcome, failure included, so later rows pay only for
    // one byte test. The first row of a phase thus writes to the filter object.
    void Settle(int32_t aPhase)
    {
        uint8_t& state = State()[aPhase];
        if (state != kUnknown) {
            return;
        }
        const int32_t* phase = m_pPairs + aPhase * m_nTaps;
        int16_t* words = m_pWords + aPhase * m_nTaps;
        const int32_t pairs = m_nTaps / 2;
        int8_t high[kMaxTaps], low[kMaxTaps];
        // The stride of 2 skips the unused odd entries of the table. A phase with all its weight
        // on one row fails here: 16384 >> 7 = 128 does not fit a signed byte.
        state = ZrPxSplitPairWords(phase, pairs, 2, high, low) ? kHolds : kFails;
        for (int32_t j = 0; state == kHolds && j < pairs; ++j) {
            // Going through uint8_t stops a negative first half from spreading its sign over the
            // second. Halves -8 and 64 give 0x40F8; without the cast the result would be 0xFFF8.
            words[j] =
                static_cast<int16_t>(static_cast<uint8_t>(high[2 * j]) | static_cast<uint8_t>(high[2 * j + 1]) << 8);
            words[pairs + j] =
                static_cast<int16_t>(static_cast<uint8_t>(low[2 * j]) | static_cast<uint8_t>(low[2 * j + 1]) << 8);
        }
        // The wrapping split is tried only after the plain one fails. Its builder takes separate
        // weights, so the pairs are unpacked first.
        if (state == kFails) {
            int32_t weights[kMaxTaps];
            for (int32_t j = 0; j < pairs; ++j) {
                weights[2 * j] = static_cast<int16_t>(phase[2 * j] & 0xFFFF);
                weights[2 * j + 1] = static_cast<int16_t>(static_cast<uint32_t>(phase[2 * j]) >> 16);
            }
            state = ZrPxBuildWrapSplit(m_pWraps[aPhase], weights, m_nTaps) ? kWraps : kFails;
        }
    }

    int16_t* m_pWords = nullptr; // 256 phases of m_nTaps words, then a state a phase
    // An entry is filled in only where its phase's state is kWraps.
    ZrPxWrapSplit* m_pWraps = nullptr; // 256 phases
    // Borrowed from the filter's weight table and never freed here.
    const int32_t* m_pPairs = nullptr;
    int32_t m_nTaps = 0;
};

// Packed pairs; kBytes per sample, every byte filtered; kStream: non-temporal stores. With AVX-512 or the AVX2 32-byte
// form at creation, the phases whose split holds take its split body.
template <int kBytes, bool kStream>
class VertPairsFilter final : public VertTableFilter<int32_t>
{
public:
    bool Build(const ZrPxFilterKernel& aKernel)
    {
        // The table comes first, since the split keeps a pointer to its weights.
        if (!VertTableFilter::Build(aKernel)) {
            return false;
        }
        // Without memory for the split the 16-bit bodies serve.
        if (m_bAvx512 || m_bAvx2Wide) {
            m_Split.Reserve(m_table.weights, m_table.Taps());
        }
        return true;
    }

private:
    bool Packed() const override { return true; }
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        // Words and Wrap also return null when Reserve was never called, so without either feature
        // the row goes straight to VertPairs.
        if (const int16_t* split = m_Split.Words(Phase(aPos))) {
            if (m_bAvx512) {
                ZrPxAvx512VertSplit(aDst, aRows, int64_t{aCount} * kBytes, split, GetTaps(), kStream);
                return;
            }
            // Rows under 32 bytes take the 16-bit bodies.
            if (ZrPxAvx2VertSplit(aDst, aRows, int64_t{aCount} * kBytes, split, GetTaps(), kStream) > 0) {
                return;
            }
        } else if (const ZrPxWrapSplit* wrap = m_Split.Wrap(Phase(aPos))) {
            if (m_bAvx512) {
                ZrPxAvx512VertWrapSplit(aDst, aRows, int64_t{aCount} * kBytes, *wrap, kStream);
                return;
            }
            // A result of 0 falls through to VertPairs, which filters the whole row from its first
            // byte.
            if (ZrPxAvx2VertWrapSplit(aDst, aRows, int64_t{aCount} * kBytes, *wrap, kStream) > 0) {
                return;
            }
        }
        VertPairs(aDst, aRows, int64_t{aCount} * kBytes, Weights(aPos), GetTaps(), kStream, m_bWide);
    }
    const bool m_bWide = ZrPxWideRows();
    const bool m_bAvx512 = ZrPxAvx512Rows();
    const bool m_bAvx2Wide = ZrPxAvx2WideRows();
    SplitPhases m_Split;
};
// The names that share template arguments are one and the same class; their table entries differ
// only in the required feature and the label. ZrPxVCubic4Sse2 is the only one that uses streaming
// stores.
typedef VertPairsFilter<1, false> ZrPxVFilter8Mmx;
typedef VertPairsFilter<1, false> ZrPxVFilter8Sse41;
typedef VertPairsFilter<4, false> ZrPxVFilter32Mmx;
typedef VertPairsFilter<4, false> ZrPxVFilter32Sse2;
typedef VertPairsFilter<4, false> ZrPxVCubic4Mmx;
typedef VertPairsFilter<4, true> ZrPxVCubic4Sse2;

// Blends two neighbouring rows by the phase alone, with no weight table. The two variants are not
// interchangeable: the plain one rounds to nearest and the SIMD one rounds down, so samples 0 and
// 1 at phase 128 give 1 and 0. The SIMD one also filters the fourth byte, which ZrPxVLinear32 sets
// to 0.
template <int kBytes, int kChannels, bool kSimd>
class VertLinearFilter final : public ZrPxVertFilter
{
    // Byte shuffles and multiply-adds where the feature word at creation has SSSE3; 32 bytes a step with the AVX2
    // form.
    const bool m_bShuffle = kSimd && (ZrPx_ResampleFeatures() & ZR_CPU_SSSE3) != 0;
    const bool m_bWide = kSimd && ZrPxWideRows();

public:
    void Destroy(int32_t aFlags) override { DestroyFilter(this, aFlags); }
    int32_t GetTaps() override { return 2; }
    void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) override
    {
        const int32_t f = Phase(aPos);
        const int64_t bytes = int64_t{aCount} * kBytes;
        if constexpr (kSimd) {
            VertLinearBytes(aDst, aRows[0], aRows[1], bytes, f, m_bWide, m_bShuffle);
        } else {
            for (int64_t x = 0; x < bytes; ++x) {
                const int32_t a = aRows[0][x], b = aRows[1][x];
                aDst[x] = (x % kBytes) < kChannels ? static_cast<uint8_t>(a + ((f * (b - a) + 128) >> 8)) : 0;
            }
        }
    }
};
typedef VertLinearFilter<1, 1, false> ZrPxVLinear8;
typedef VertLinearFilter<4, 3, false> ZrPxVLinear32;
typedef VertLinearFilter<4, 4, true> ZrPxVLinear32Mmx;

// ---- factories ----

template <class T, int32_t kMode>
ZrPxVertFilter* VertTable(double aScale, float aSharpness)
{
    return MakeTable<ZrPxVertFilter, T>(kMode, aScale, aSharpness);
}
// Ignores the requested scale and builds the table for 1.0.
template <class T>
ZrPxVertFilter* VertCubicOne(double, float aSharpness)
{
    return MakeTable<ZrPxVertFilter, T>(ZR_PX_FILTER_CUBIC, 1.0, aSharpness);
}
// Ignores both arguments, since these filters have no table to build.
template <class T>
ZrPxVertFilter* VertFixed(double, float)
{
    return NewFilter<T>();
}

// Order matters, because the first match wins: for a given layout and mode, entries that need a
// newer feature stand before those that need an older one, and those with feature 0 come last as
// the fallback. Entries with 1 in the second field use factories that ignore the scale, and those
// with 0 build a table for it. Layouts 13 and 14 have only feature 0 entries.
const ZrPxVertFilterEntry kVert[] = {
    {4, 0, L, ZR_CPU_SSE41, "ZrPxVFilter8Sse41, linear", VertTable<ZrPxVFilter8Sse41, L>},
    {4, 0, L, ZR_CPU_MMX, "ZrPxVFilter8Mmx, linear", VertTable<ZrPxVFilter8Mmx, L>},
    {9, 1, L, ZR_CPU_MMX, "ZrPxVLinear32Mmx", VertFixed<ZrPxVLinear32Mmx>},
    {9, 0, L, ZR_CPU_SSE2, "ZrPxVFilter32Sse2, linear", VertTable<ZrPxVFilter32Sse2, L>},
    {9, 0, L, ZR_CPU_MMX, "ZrPxVFilter32Mmx, linear", VertTable<ZrPxVFilter32Mmx, L>},
    {4, 0, C, ZR_CPU_SSE41, "ZrPxVFilter8Sse41, cubic", VertTable<ZrPxVFilter8Sse41, C>},
    {4, 0, C, ZR_CPU_MMX, "ZrPxVFilter8Mmx, cubic", VertTable<ZrPxVFilter8Mmx, C>},
    {9, 1, C, ZR_CPU_SSE2, "ZrPxVCubic4Sse2", VertCubicOne<ZrPxVCubic4Sse2>},
    {9, 1, C, ZR_CPU_MMX, "ZrPxVCubic4Mmx", VertCubicOne<ZrPxVCubic4Mmx>},
    {9, 0, C, ZR_CPU_SSE2, "ZrPxVFilter32Sse2, cubic", VertTable<ZrPxVFilter32Sse2, C>},
    {9, 0, C, ZR_CPU_MMX, "ZrPxVFilter32Mmx, cubic", VertTable<ZrPxVFilter32Mmx, C>},
    {4, 0, Z, ZR_CPU_SSE41, "ZrPxVFilter8Sse41, Lanczos3", VertTable<ZrPxVFilter8Sse41, Z>},
    {4, 0, Z, ZR_CPU_MMX, "ZrPxVFilter8Mmx, Lanczos3", VertTable<ZrPxVFilter8Mmx, Z>},
    {9, 0, Z, ZR_CPU_SSE2, "ZrPxVFilter32Sse2, Lanczos3", VertTable<ZrPxVFilter32Sse2, Z>},
    {9, 0, Z, ZR_CPU_MMX, "ZrPxVFilter32Mmx, Lanczos3", VertTable<ZrPxVFilter32Mmx, Z>},
    {4, 1, L, 0, "ZrPxVLinear8", VertFixed<ZrPxVLinear8>},
    {9, 1, L, 0, "ZrPxVLinear32", VertFixed<ZrPxVLinear32>},
    {4, 0, L, 0, "ZrPxVFilter8, linear", VertTable<ZrPxVFilter8, L>},
    {9, 0, L, 0, "ZrPxVFilter32, linear", VertTable<ZrPxVFilter32, L>},
    {13, 0, L, 0, "ZrPxVFilterF1, linear", VertTable<ZrPxVFilterF1, L>},
    {14, 0, L, 0, "ZrPxVFilterF4, linear", VertTable<ZrPxVFilterF4, L>},
    {4, 0, C, 0, "ZrPxVFilter8, cubic", VertTable<ZrPxVFilter8, C>},
    {9, 0, C, 0, "ZrPxVFilter32, cubic", VertTable<ZrPxVFilter32, C>},
    {13, 0, C, 0, "ZrPxVFilterF1, cubic", VertTable<ZrPxVFilterF1, C>},
    {14, 0, C, 0, "ZrPxVFilterF4, cubic", VertTable<ZrPxVFilterF4, C>},
    {4, 0, Z, 0, "ZrPxVFilter8, Lanczos3", VertTable<ZrPxVFilter8, Z>},
    {9, 0, Z, 0, "ZrPxVFilter32, Lanczos3", VertTable<ZrPxVFilter32, Z>},
    {13, 0, Z, 0, "ZrPxVFilterF1, Lanczos3", VertTable<ZrPxVFilterF1, Z>},
    {14, 0, Z, 0, "ZrPxVFilterF4, Lanczos3", VertTable<ZrPxVFilterF4, Z>},
};

} // namespace

// The returned array is static, so the caller must not free it. aCount is written unconditionally
// and must not be null.
const ZrPxVertFilterEntry* ZrPx_VertFilterTable(int32_t* aCount)
{
    *aCount = static_cast<int32_t>(std::size(kVert));
    return kVert;
}

// Returns a pointer into the static table, or null when no entry matches, so the caller has to
// test it before using the factory.
const ZrPxVertFilterEntry* ZrPx_SelectVertFilter(int32_t aLayout, int32_t aMode, double aScale, uint32_t aFeatures)
{
    for (const ZrPxVertFilterEntry& e : kVert) {
        if (Matches(e, aLayout, aMode, aScale, aFeatures)) {
            return &e;
        }
    }
    return nullptr;
}
