/*
 * Scales rows of 8-bit samples by exactly 2 or 4, up or down, in one direction per stage.
 * Configure links the source, records its size and derives the output size from the kind.
 * RenderRow then fetches one source row for a horizontal kind, or two to eight for a vertical one,
 * and filters them. The SIMD routines work in blocks of 16 outputs and leave the rest to the plain
 * loop, so both forms must give identical bytes.
 */
#include "ZrPxScaleStages.h"

#include <emmintrin.h>

#include <cstring>

namespace {

inline uint8_t B(int32_t aV)
{
    return static_cast<uint8_t>(aV);
}

void HorzHalve(uint8_t* d, const uint8_t* s, int32_t n)
{
    if (n == 1) {
        d[0] = s[0];
        return;
    }
    // The inner filter is 1-2-1 over 4, centred on the even samples. At an end the missing
    // neighbour's weight goes to the edge sample, giving 3 and 1, so the sum stays 4 and flat
    // areas keep their value.
    d[0] = B((3 * s[0] + s[1] + 2) >> 2);
    int32_t k = 1;
    for (; 2 * k + 1 <= n - 1; ++k) {
        d[k] = B((s[2 * k - 1] + 2 * s[2 * k] + s[2 * k + 1] + 2) >> 2);
    }
    if (n & 1) {
        d[(n - 1) / 2] = B((s[n - 2] + 3 * s[n - 1] + 2) >> 2);
    }
}

void HorzQuarter(uint8_t* d, const uint8_t* s, int32_t n)
{
    if (n == 1) {
        d[0] = s[0];
        return;
    }
    if (n == 2) {
        d[0] = B((11 * s[0] + 5 * s[1] + 8) >> 4);
        return;
    }
    // The filter is 1-4-6-4-1 over 16, centred on every fourth sample; on the left the weights 1,
    // 4 and 6 merge into 11.
    d[0] = B((11 * s[0] + 4 * s[1] + s[2] + 8) >> 4);
    int32_t c = 4;
    for (; c + 2 <= n - 1; c += 4) {
        d[c / 4] = B((s[c - 2] + 4 * s[c - 1] + 6 * s[c] + 4 * s[c + 1] + s[c + 2] + 8) >> 4);
    }
    // The last centre may lack one or two right neighbours, whose weights move to the last sample.
    // With n = 6, c stays 4 and the second branch writes d[1]; with n = 7 the loop has already
    // done it.
    if (n - 1 == c) {
        d[c / 4] = B((s[c - 2] + 4 * s[c - 1] + 11 * s[c] + 8) >> 4);
    } else if (n - 1 == c + 1) {
        d[c / 4] = B((s[c - 2] + 4 * s[c - 1] + 6 * s[c] + 5 * s[c + 1] + 8) >> 4);
    }
}

// Outputs from aFirst on by the plain rule.
void HorzDoubleFrom(uint8_t* d, const uint8_t* s, int32_t n, int32_t aFirst)
{
    for (int32_t o = aFirst; o < 2 * n; ++o) {
        const int32_t i = o >> 1;
        // Samples 10 and 21 become 10, 16, 21, 21: the last one has no right neighbour and is
        // repeated.
        d[o] = (o & 1) == 0 || i == n - 1 ? s[i] : B((s[i] + s[i + 1] + 1) >> 1);
    }
}
void HorzDouble(uint8_t* d, const uint8_t* s, int32_t n)
{
    HorzDoubleFrom(d, s, n, 0);
}
void HorzDoubleSimd(uint8_t* d, const uint8_t* s, int32_t n)
{
    // A block reads one sample past the eight it expands, so the block holding the final output is
    // left to the plain loop. With n = 16, bulk is 16 and the block reads s[0] to s[8]; a second
    // one would read s[16], beyond the row.
    const int32_t bulk = 2 * n > 16 ? (2 * n - 1) & ~15 : 0;
    for (int32_t o = 0; o < bulk; o += 16) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + o / 2));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + o / 2 + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm_unpacklo_epi8(a, _mm_avg_epu8(a, b)));
    }
    HorzDoubleFrom(d, s, n, bulk);
}

void HorzQuadFrom(uint8_t* d, const uint8_t* s, int32_t n, int32_t aFirst)
{
    for (int32_t o = aFirst; o < 4 * n; ++o) {
        const int32_t i = o >> 2;
        if (i == n - 1) {
            d[o] = s[i];
            continue;
        }
        const int32_t a = s[i], b = s[i + 1];
        switch (o & 3) {
        case 0:
            d[o] = B(a);
            break;
        case 1:
            // Between 0 and 100 the outputs are 0, 25, 50 and 75.
            d[o] = B((3 * a + b + 2) >> 2);
            break;
        case 2:
            d[o] = B((a + b + 1) >> 1);
            break;
        default:
            d[o] = B((a + 3 * b + 2) >> 2);
            break;
        }
    }
}
void HorzQuad(uint8_t* d, const uint8_t* s, int32_t n)
{
    HorzQuadFrom(d, s, n, 0);
}
void HorzQuadSimd(uint8_t* d, const uint8_t* s, int32_t n)
{
    // Each group needs s[4g + 4], so as in the doubling the group with the final output is
    // excluded: n = 8 gives one group, not two.
    const int32_t groups = 4 * n > 16 ? (4 * n - 1) >> 4 : 0;
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (int32_t g = 0; g < groups; ++g) {
        int32_t a4, b4;
        std::memcpy(&a4, s + 4 * g, 4);
        std::memcpy(&b4, s + 4 * g + 1, 4);
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a4), zero);
        // The difference can be negative, hence the 16-bit lanes.
        const __m128i diff = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b4), zero), a);
        // a + ((k (b - a) + 2) >> 2), arithmetic shifts: the plain rule's values.
        const __m128i q1 = _mm_add_epi16(a, _mm_srai_epi16(_mm_add_epi16(diff, two), 2));
        const __m128i q2 = _mm_add_epi16(a, _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(diff, diff), two), 2));
        const __m128i q3 =
            _mm_add_epi16(a, _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(diff, diff), diff), two), 2));
        // Pairing a with q1 and q2 with q3, then interleaving the pairs, puts the four outputs of
        // each source sample next to each other.
        const __m128i lo = _mm_unpacklo_epi16(a, q1), hi = _mm_unpacklo_epi16(q2, q3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * g),
                         _mm_packus_epi16(_mm_unpacklo_epi32(lo, hi), _mm_unpackhi_epi32(lo, hi)));
    }
    HorzQuadFrom(d, s, n, 16 * groups);
}

// (3 near + far + 2) >> 2 from aFirst on.
void VertDoubleFrom(uint8_t* d, const uint8_t* aNear, const uint8_t* aFar, int32_t n, int32_t aFirst)
{
    for (int32_t x = aFirst; x < n; ++x) {
        d[x] = B((3 * aNear[x] + aFar[x] + 2) >> 2);
    }
}
void VertDoubleSimd(uint8_t* d, const uint8_t* aNear, const uint8_t* aFar, int32_t n)
{
    const __m128i one = _mm_set1_epi8(1);
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aNear + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aFar + x));
        // The rounded-up average of near and the rounded-down average of the two.
        const __m128i down = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        // Equals the plain rule without widening to 16 bits. For near 10 and far 13 the average
        // rounds up to 12, the odd sum takes it down to 11, and averaging with 10 gives 11, as
        // does (30 + 13 + 2) >> 2.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_avg_epu8(a, down));
    }
    VertDoubleFrom(d, aNear, aFar, n, x);
}

void Blend8From(uint8_t* d, const uint8_t* aA, const uint8_t* aB, int32_t n, int32_t wa, int32_t aFirst)
{
    for (int32_t x = aFirst; x < n; ++x) {
        d[x] = B((wa * aA[x] + (8 - wa) * aB[x] + 4) >> 3);
    }
}
void Blend8Simd(uint8_t* d, const uint8_t* aA, const uint8_t* aB, int32_t n, int32_t wa)
{
    const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
    const __m128i kA = _mm_set1_epi16(static_cast<int16_t>(wa)), kB = _mm_set1_epi16(static_cast<int16_t>(8 - wa));
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aA + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aB + x));
        auto half = [&](__m128i aa, __m128i bb) {
            // The weights add up to 8, so the sum is at most 255 * 8 + 4 = 2044 and fits a 16-bit
            // lane.
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(aa, kA), _mm_mullo_epi16(bb, kB)), four),
                                  3);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
    Blend8From(d, aA, aB, n, wa, x);
}

} // namespace

// A level of 0 marks a kind with only the plain form, which is then used whatever aForm asks.
ZrPxExactScaleStage::ZrPxExactScaleStage(Kind aKind, int32_t aForm, int32_t aSimdLevel)
    : ZrPxStage(1, true), m_eKind(aKind), m_bSimd(aSimdLevel > 0 && ZrPx_StageUsesSimd(aForm, aSimdLevel))
{}

void ZrPxExactScaleStage::Configure(ZrPxNode* aSource, int32_t aPort)
{
    // Indexed by the kind, so the entries must stay in the order of the enumeration.
    static constexpr int32_t kRequests[8][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-2, 2}, {-4, 4}, {-1, 1}, {-1, 1}};
    LinkSource(aSource, aPort, kRequests[m_eKind][0], kRequests[m_eKind][1]);
    // Must follow LinkSource, which sets width and height to the source's; the switch then
    // replaces one of them.
    sourceWidth = width;
    sourceHeight = height;
    switch (m_eKind) {
    case HORZ_HALVE:
        width = (sourceWidth + 1) >> 1;
        break;
    case HORZ_QUARTER:
        // Rounds up, so a width of 5 gives 2 outputs, matching the tail cases of HorzQuarter.
        width = (sourceWidth + 3) >> 2;
        break;
    case HORZ_DOUBLE:
        width = 2 * sourceWidth;
        break;
    case HORZ_QUADRUPLE:
        width = 4 * sourceWidth;
        break;
    case VERT_HALVE:
        height = (sourceHeight + 1) >> 1;
        break;
    case VERT_QUARTER:
        height = (sourceHeight + 2) >> 2;
        break;
    case VERT_DOUBLE:
        height = 2 * sourceHeight;
        break;
    case VERT_QUADRUPLE:
        height = 4 * sourceHeight;
        break;
    }
}

void ZrPxExactScaleStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    // The horizontal filters read s[0] unconditionally, so they need at least one sample.
    if (source == nullptr || sourceWidth <= 0) {
        return;
    }
    auto row = [this](int32_t aY) { return source->GetRow(aY, sourcePort); };
    const int32_t n = sourceWidth;
    switch (m_eKind) {
    case HORZ_HALVE:
    case HORZ_QUARTER:
    case HORZ_DOUBLE:
    case HORZ_QUADRUPLE: {
        const uint8_t* s = row(aRow);
        if (s == nullptr) {
            return;
        }
        if (m_eKind == HORZ_HALVE) {
            HorzHalve(aBuffer, s, n);
        } else if (m_eKind == HORZ_QUARTER) {
            HorzQuarter(aBuffer, s, n);
        } else if (m_eKind == HORZ_DOUBLE) {
            (m_bSimd ? HorzDoubleSimd : HorzDouble)(aBuffer, s, n);
        } else {
            (m_bSimd ? HorzQuadSimd : HorzQuad)(aBuffer, s, n);
        }
        return;
    }
    case VERT_HALVE: {
        const int32_t t = 2 * aRow;
        // All four pointers are used together, so earlier rows must stay valid while later ones
        // are fetched. The first output row uses row 0 twice instead of asking for row -1.
        const uint8_t* r[4] = {row(aRow <= 0 ? 0 : t - 1), row(t), row(t + 1), row(t + 2)};
        if (!r[0] || !r[1] || !r[2] || !r[3]) {
            return;
        }
        for (int32_t x = 0; x < n; ++x) {
            // The 1-3-3-1 weights centre the output between source rows t and t + 1.
            aBuffer[x] = B((r[0][x] + 3 * r[1][x] + 3 * r[2][x] + r[3][x] + 4) >> 3);
        }
        return;
    }
    case VERT_QUARTER: {
        const int32_t t = 4 * aRow;
        const uint8_t* r[8];
        r[0] = row(t <= 0 ? 0 : t - 2);
        r[1] = row(t <= 0 ? 0 : t - 1);
        for (int32_t k = 0; k < 6; ++k) {
            r[2 + k] = row(t + k);
        }
        for (const uint8_t* p : r) {
            if (p == nullptr) {
                return;
            }
        }
        for (int32_t x = 0; x < n; ++x) {
            // The weights sum to 128 and are symmetric about the gap between rows t + 1 and t + 2,
            // the middle of the four rows being merged.
            aBuffer[x] = B((r[0][x] + 7 * r[1][x] + 21 * r[2][x] + 35 * r[3][x] + 35 * r[4][x] + 21 * r[5][x] +
                            7 * r[6][x] + r[7][x] + 64) >>
                           7);
        }
        return;
    }
    case VERT_DOUBLE: {
        // Output row 3 lies between source rows 1 and 2 and is nearer to 1; row 4 uses the same
        // two but is nearer to 2. Odd rows therefore take a as the near one. For row 0 the shift
        // gives -1, which is passed to the source as it is.
        const int32_t first = (aRow - 1) >> 1;
        const uint8_t* a = row(first);
        const uint8_t* b = row(first + 1);
        if (!a || !b) {
            return;
        }
        const uint8_t* nearRow = (aRow & 1) ? a : b;
        const uint8_t* farRow = (aRow & 1) ? b : a;
        if (m_bSimd) {
            VertDoubleSimd(aBuffer, nearRow, farRow, n);
        } else {
            VertDoubleFrom(aBuffer, nearRow, farRow, n, 0);
        }
        return;
    }
    case VERT_QUADRUPLE: {
        const int32_t first = (aRow - 2) >> 2;
        const uint8_t* a = row(first);
        const uint8_t* b = row(first + 1);
        if (!a || !b) {
            return;
        }
        static constexpr int32_t kWeightA[4] = {7, 5, 3, 1};
        // The weight of the upper row falls as the output moves down. Row 5 has first = 0 and
        // index 3, so it is (1 * row 0 + 7 * row 1 + 4) >> 3.
        const int32_t wa = kWeightA[(aRow - 2) & 3];
        if (m_bSimd) {
            Blend8Simd(aBuffer, a, b, n, wa);
        } else {
            Blend8From(aBuffer, a, b, n, wa, 0);
        }
        return;
    }
    }
}

ZrPxHorzHalveStage::ZrPxHorzHalveStage(int32_t aForm) : ZrPxExactScaleStage(HORZ_HALVE, aForm, 0) {}
ZrPxHorzQuarterStage::ZrPxHorzQuarterStage(int32_t aForm) : ZrPxExactScaleStage(HORZ_QUARTER, aForm, 0) {}
// The last argument is the processor level from which the automatic choice takes the SIMD form.
ZrPxHorzDoubleStage::ZrPxHorzDoubleStage(int32_t aForm) : ZrPxExactScaleStage(HORZ_DOUBLE, aForm, 3) {}
ZrPxHorzQuadrupleStage::ZrPxHorzQuadrupleStage(int32_t aForm) : ZrPxExactScaleStage(HORZ_QUADRUPLE, aForm, 1) {}
ZrPxVertHalveStage::ZrPxVertHalveStage(int32_t aForm) : ZrPxExactScaleStage(VERT_HALVE, aForm, 0) {}
ZrPxVertQuarterStage::ZrPxVertQuarterStage(int32_t aForm) : ZrPxExactScaleStage(VERT_QUARTER, aForm, 0) {}
ZrPxVertDoubleStage::ZrPxVertDoubleStage(int32_t aForm) : ZrPxExactScaleStage(VERT_DOUBLE, aForm, 3) {}
ZrPxVertQuadrupleStage::ZrPxVertQuadrupleStage(int32_t aForm) : ZrPxExactScaleStage(VERT_QUADRUPLE, aForm, 3) {}
