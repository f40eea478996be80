// The packed forms, written with SSE2: the "MMX" pieces compute the MMX routines' arithmetic 16 bytes at a time.
#include "VDFilterKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace vdfilter {
namespace {

// Runs brightness, sharpening, blending, averaging and hue mapping on rows sixteen bytes at a
// time, then finishes what does not fill a vector with scalar code of the same arithmetic, here or
// in the plain kernels. The implementations are local to the file; callers reach them through the
// constant pointers at its end, which are null where SSE2 is not compiled in. The wider vector
// forms use several of those pointers for their leftovers, so a change of rounding here has to be
// made there as well, or a row would change its look partway. No kernel keeps state between calls.
inline uint8_t Clamp255(int32_t aValue)
{
    return static_cast<uint8_t>(aValue < 0 ? 0 : (aValue > 255 ? 255 : aValue));
}

// All four bytes, as the packed routines treat them.
void BrightBytes(uint8_t* aRow, int32_t aBytes, int32_t aContrast, int32_t aOffset)
{
    // The 32-bit arithmetic also covers contrasts and amounts that the 16-bit lanes cannot hold. A
    // byte of 100 at contrast 24 and offset -160 gives 150 - 160 = -10, stored as 0.
    for (int32_t i = 0; i < aBytes; ++i)
        aRow[i] = Clamp255(((aRow[i] * aContrast) >> 4) + aOffset);
}

// The contrast counts in sixteenths, so 16 leaves a byte as it is before the amount is applied.
template <bool kAdd>
void BrightPacked(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aAmount)
{
    int32_t i = 0;
    // 16-bit lanes hold x * contrast / 16 and the offset without wrapping inside these bounds.
    if (aContrast >= 0 && aContrast <= 256 && aAmount >= 0 && aAmount <= 0x7000) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i c = _mm_set1_epi16(static_cast<int16_t>(aContrast));
        const __m128i b = _mm_set1_epi16(static_cast<int16_t>(aAmount));
        for (; i + 4 <= aPixels; i += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(aRow + 4 * i);
            __m128i v = _mm_loadu_si128(p);
            __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), c), 4);
            __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), c), 4);
            if constexpr (kAdd) {
                lo = _mm_adds_epu16(lo, b);
                hi = _mm_adds_epu16(hi, b);
            } else {
                lo = _mm_subs_epu16(lo, b);
                hi = _mm_subs_epu16(hi, b);
            }
            _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
        }
    }
    // Takes the last pixels, at most three, or the whole row when the bounds were not met.
    // BrightBytes only adds, so subtraction is passed as a negative offset.
    BrightBytes(aRow + 4 * i, 4 * (aPixels - i), aContrast, kAdd ? aAmount : -aAmount);
}

// Packed sharpen of pixels [aFrom, aTo) with the strength 4 t: c + floor(t (8c - sum) / 64) per byte.
void SharpenScalar(uint8_t* aOut, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow, int32_t aFrom,
                   int32_t aTo, int32_t aT)
{
    // Each pixel reads its left and right neighbours, so the range has to stay off both ends of
    // the row. aOut must not be one of the source rows, because the next pixel still needs the
    // original of this one.
    for (int32_t x = aFrom; x < aTo; ++x) {
        const int32_t o = 4 * x;
        for (int c = 0; c < 3; ++c) {
            int32_t sum = aAbove[o - 4 + c] + aAbove[o + c] + aAbove[o + 4 + c] + aRow[o - 4 + c] + aRow[o + 4 + c] +
                          aBelow[o - 4 + c] + aBelow[o + c] + aBelow[o + 4 + c];
            // In a flat area d is 0 and the pixel stays as it is. A value of 100 among neighbours
            // of 90 with t = 16 gives d = 80 and 100 + (1280 >> 6) = 120.
            int32_t d = 8 * aRow[o + c] - sum;
            aOut[o + c] = Clamp255(aRow[o + c] + ((aT * d) >> 6));
        }
        aOut[o + 3] = 0;
    }
}

// Adds, channel by channel, a pixel and its left and right neighbours, for two of the four pixels
// at aRow: the upper two if aHigh, else the lower two. aMiddle marks the centre row, where the
// pixel itself is left out of the sum of its neighbours.
inline __m128i Sum3(const uint8_t* aRow, __m128i aZero, bool aHigh, bool aMiddle)
{
    __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow - 4));
    __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow));
    __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + 4));
    auto widen = [&](__m128i v) { return aHigh ? _mm_unpackhi_epi8(v, aZero) : _mm_unpacklo_epi8(v, aZero); };
    __m128i s = _mm_add_epi16(widen(l), widen(r));
    return aMiddle ? s : _mm_add_epi16(s, widen(m));
}

void SharpenInteriorPackedImpl(uint8_t* aOut, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                               int32_t aPixels, int32_t aStrength)
{
    // d lies within 8 * 255 = 2040 either side of 0, so its product with t fits a signed 16-bit
    // lane for t up to 16 (32640). With a larger t the lanes could wrap and part from
    // SharpenScalar.
    const int32_t t = aStrength >> 2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i tt = _mm_set1_epi16(static_cast<int16_t>(t));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    int32_t x = 1;
    // Pixel 0 has no left neighbour, so the work starts at 1. The load one pixel to the right
    // reaches pixel x + 4, which this bound keeps inside the row. The first and last pixels of
    // aOut are not written.
    for (; x + 5 <= aPixels; x += 4) {
        const int32_t o = 4 * x;
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            bool high = h == 1;
            __m128i sum =
                _mm_add_epi16(_mm_add_epi16(Sum3(aAbove + o, zero, high, false), Sum3(aBelow + o, zero, high, false)),
                              Sum3(aRow + o, zero, high, true));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + o));
            c = high ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
            __m128i d = _mm_sub_epi16(_mm_slli_epi16(c, 3), sum);
            // The arithmetic shift rounds negative products down, as >> does in SharpenScalar. The
            // results may lie below 0 or above 255 until the pack clamps them.
            half[h] = _mm_add_epi16(c, _mm_srai_epi16(_mm_mullo_epi16(d, tt), 6));
        }
        // Clears the fourth byte, to agree with the 0 that SharpenScalar stores.
        __m128i out = _mm_and_si128(_mm_packus_epi16(half[0], half[1]), colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + o), out);
    }
    SharpenScalar(aOut, aAbove, aRow, aBelow, x, aPixels - 1, t);
}

// Adds a quarter of the rows above and below and half of the middle row, each cut to an integer
// before the sum. The largest result is 63 + 63 + 127 = 253, so no byte carries, and full white
// comes out as 253.
void BlendRowPackedImpl(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                        int32_t aBytes)
{
    const __m128i q = _mm_set1_epi8(0x3F), h = _mm_set1_epi8(0x7F);
    int32_t i = 0;
    for (; i + 16 <= aBytes; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAbove + i));
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBelow + i));
        // The shifts work on 16-bit lanes; the masks remove the bits that cross from the upper
        // byte into the lower one.
        __m128i v = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(a, 2), q), _mm_and_si128(_mm_srli_epi16(b, 2), q));
        v = _mm_add_epi8(v, _mm_and_si128(_mm_srli_epi16(m, 1), h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + i), v);
    }
    BlendRowPlain(aDst + i, aAbove + i, aRow + i, aBelow + i, aBytes - i);
}

// Uses the weights of BlendRowPackedImpl but loses less to rounding: 7 above, 7 below and 9
// between give (7 + 9 + 1) >> 1 = 8, where the packed form gives 1 + 1 + 4 = 6.
void BlendRowAverageImpl(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                         int32_t aBytes)
{
    const __m128i one = _mm_set1_epi8(1);
    int32_t i = 0;
    for (; i + 16 <= aBytes; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAbove + i));
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBelow + i));
        __m128i floorAvg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + i), _mm_avg_epu8(floorAvg, m));
    }
    // States in scalar form what the vector steps compute. The AVX2 row blend sends its last
    // bytes, fewer than 32, through here, so the two must agree.
    for (; i < aBytes; ++i)
        aDst[i] = static_cast<uint8_t>((((aAbove[i] + aBelow[i]) >> 1) + aRow[i] + 1) >> 1);
}

// Halves both bytes before adding, so 3 and 5 give 1 + 2 = 3, not 4. It serves the first and last
// rows of a column, which lack one neighbour.
inline __m128i HalfSum16(__m128i aA, __m128i aB)
{
    const __m128i low7 = _mm_set1_epi8(0x7F);
    return _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(aA, 1), low7), _mm_and_si128(_mm_srli_epi16(aB, 1), low7));
}

inline __m128i Blend16(__m128i aA, __m128i aM, __m128i aB)
{
    const __m128i floorAvg = _mm_sub_epi8(_mm_avg_epu8(aA, aB), _mm_and_si128(_mm_xor_si128(aA, aB), _mm_set1_epi8(1)));
    return _mm_avg_epu8(floorAvg, aM);
}

inline __m128i Load16(const uint8_t* aAt)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt));
}

inline void Store16(uint8_t* aAt, __m128i aV)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), aV);
}

// One column of two 16-byte vectors down the frame, the rows above and at kept in registers.
void BlendColumnSse2(uint8_t* aColumn, int32_t aPitch, int32_t aRows)
{
    // Two rows are read before any test, so aRows must be at least 2.
    __m128i above0 = Load16(aColumn), above1 = Load16(aColumn + 16);
    __m128i at0 = Load16(aColumn + aPitch), at1 = Load16(aColumn + aPitch + 16);
    Store16(aColumn, HalfSum16(above0, at0));
    Store16(aColumn + 16, HalfSum16(above1, at1));
    uint8_t* p = aColumn + aPitch;
    for (int32_t r = 1; r + 1 < aRows; ++r, p += aPitch) {
        // Row r + 1 is still untouched in memory here, while row r - 1 already holds blended
        // pixels and is taken from the registers instead.
        const __m128i below0 = Load16(p + aPitch), below1 = Load16(p + aPitch + 16);
        Store16(p, Blend16(above0, at0, below0));
        Store16(p + 16, Blend16(above1, at1, below1));
        // above has to take over at before at takes over below; the other order would lose a row.
        above0 = at0;
        above1 = at1;
        at0 = below0;
        at1 = below1;
    }
    // The loop leaves p at the last row, whose result is half of the row above plus half of
    // itself.
    Store16(p, HalfSum16(above0, at0));
    Store16(p + 16, HalfSum16(above1, at1));
}

// 32-byte columns, so that each cache line is read and written in two passes.
void BlendInPlaceWideImpl(uint8_t* aData, int32_t aPitch, int32_t aRowBytes, int32_t aRows)
{
    int32_t i = 0;
    for (; i + 32 <= aRowBytes; i += 32)
        BlendColumnSse2(aData + i, aPitch, aRows);
    // The tail gets the unmoved frame pointer with the byte range from i to aRowBytes, at most 31
    // bytes of each row.
    BlendInPlaceTail(aData, aPitch, i, aRowBytes, aRows);
}

// The average rounds up: 10 and 13 give 12.
void AverageRowWideImpl(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aBytes)
{
    int32_t i = 0;
    for (; i + 16 <= aBytes; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAbove + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBelow + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + i), _mm_avg_epu8(a, b));
    }
    AverageRowPlain(aDst + i, aAbove + i, aBelow + i, aBytes - i);
}

// 32-bit lanes holding values in 0 .. 32767 compare as their low 16-bit halves.
inline __m128i Min15(__m128i aA, __m128i aB)
{
    return _mm_min_epi16(aA, aB);
}
inline __m128i Max15(__m128i aA, __m128i aB)
{
    return _mm_max_epi16(aA, aB);
}
// Takes aYes where the mask lane is all ones and aNo where it is all zeros. It works bit by bit,
// so the mask has to come from a comparison.
inline __m128i Select(__m128i aMask, __m128i aYes, __m128i aNo)
{
    return _mm_or_si128(_mm_and_si128(aMask, aYes), _mm_andnot_si128(aMask, aNo));
}

// The plain mapping four pixels at a time, every table entry computed from the scales instead of looked up. The
// reciprocal is exact in single precision: 0xFF0000 and the products below stay under 2^24, and a quotient's
// rounding error stays under the distance 1 / c to the next integer.
void HueSatRowPackedImpl(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap)
{
    int32_t x = 0;
    // The 16-bit products need the scales of the parameter ranges.
    if (aMap.satScale >= 0 && aMap.satScale <= 8192 && aMap.lightScale >= 0 && aMap.lightScale <= 256) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i satScale = _mm_set1_epi32(aMap.satScale);
        const __m128i lightScale = _mm_set1_epi32(aMap.lightScale);
        const __m128i flip = _mm_set1_epi32(aMap.darken ? 0 : -1);
        const __m128i flipBase = _mm_set1_epi32(aMap.darken ? 0 : 511);
        const __m128i rest = _mm_set1_epi32(aMap.rest);
        const __m128i sectors = _mm_set1_epi32(aMap.sectors);
        const __m128 numerator = _mm_set1_ps(16711680.0f);
        // Gives 511 - v, or v itself when darkening, so that the one scaling step below either
        // pulls the lightness down to 0 or pushes it up towards 511.
        auto mirror = [&](__m128i aV) { return _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(aV, flip), flip), flipBase); };
        for (; x + 4 <= aPixels; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(aRow + 4 * x);
            const __m128i v = _mm_loadu_si128(p);
            const __m128i b = _mm_and_si128(v, byte);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), byte);
            const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), byte);
            const __m128i hi = Max15(Max15(r, g), b), lo = Min15(Min15(r, g), b);
            // l2 is the lightness doubled, 0 .. 510, so that no half is lost before the scaling.
            const __m128i chroma = _mm_sub_epi32(hi, lo), l2 = _mm_add_epi32(hi, lo);

            // The strict comparisons settle ties: red counts as the largest when it equals green,
            // and blue only when it is above both. The sector starts at 1, 3 or 5 for red, green
            // or blue.
            const __m128i greenAbove = _mm_cmpgt_epi32(g, r);
            __m128i sector = Select(greenAbove, _mm_set1_epi32(3), one);
            __m128i pos = Select(greenAbove, _mm_sub_epi32(b, r), _mm_sub_epi32(g, b));
            const __m128i blueAbove = _mm_cmpgt_epi32(b, Select(greenAbove, g, r));
            sector = Select(blueAbove, _mm_set1_epi32(5), sector);
            pos = Select(blueAbove, _mm_sub_epi32(r, g), pos);
            // A negative position belongs to the sector before. The mask is -1, so adding it steps
            // the sector back, and adding the chroma makes the position count from that sector's
            // start.
            const __m128i negative = _mm_cmpgt_epi32(zero, pos);
            sector = _mm_add_epi32(sector, negative);
            pos = _mm_add_epi32(pos, _mm_and_si128(negative, chroma));

            // The upper halves of the lanes are 0, so madd yields the whole 32-bit product of the
            // lower ones; 256 * 511 would not fit a 16-bit multiply. A scale of 256 changes
            // nothing: (256 * v + 128) >> 8 = v.
            const __m128i scaled =
                _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(lightScale, mirror(l2)), _mm_set1_epi32(128)), 8);
            const __m128i l2n = mirror(scaled);
            // cn may exceed neither l2n nor 511 - l2n. The first keeps the new minimum from
            // falling below 0, the second keeps the new maximum, (l2n + cn) >> 1, within 255.
            const __m128i lightB = Min15(l2n, _mm_sub_epi32(_mm_set1_epi32(511), l2n));
            const __m128i sat =
                _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(satScale, chroma), _mm_set1_epi32(2048)), 12);
            const __m128i cn = Min15(sat, lightB);
            const __m128i newMin = _mm_srli_epi32(_mm_sub_epi32(l2n, cn), 1);
            const __m128i c2 = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(l2n, cn), 1), newMin);

            // A grey pixel has chroma 0; dividing by at least 1 keeps the quotient finite, and its
            // position is 0 anyway.
            const __m128i reciprocal = _mm_cvttps_epi32(_mm_div_ps(numerator, _mm_cvtepi32_ps(Max15(chroma, one))));
            const __m128i product = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(pos), _mm_cvtepi32_ps(reciprocal)));
            // q is the position in 255ths of a sector. For chroma 150 and position 50 the
            // reciprocal is 111411, the product 5570550, and rounding gives 85.
            __m128i q = _mm_add_epi32(_mm_srli_epi32(_mm_add_epi32(product, _mm_set1_epi32(32768)), 16), rest);
            sector = _mm_add_epi32(sector, sectors);
            // A position equal to the chroma gives 255, which becomes 0 in the next sector, the
            // same colour. One subtraction is enough while rest is at most 254, since 255 + 254 -
            // 255 = 254.
            const __m128i wraps = _mm_cmpgt_epi32(q, _mm_set1_epi32(254));
            q = _mm_sub_epi32(q, _mm_and_si128(wraps, _mm_set1_epi32(255)));
            sector = _mm_sub_epi32(sector, wraps);
            sector =
                _mm_sub_epi32(sector, _mm_and_si128(_mm_cmpgt_epi32(sector, _mm_set1_epi32(5)), _mm_set1_epi32(6)));
            // c2 q < 65536: the low 16-bit product is the whole one.
            const __m128i ramp = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(c2, q), _mm_set1_epi32(128)), 8);
            const __m128i fall = _mm_sub_epi32(c2, ramp);

            // With the sector in 0 .. 5 exactly one of these masks is set per pixel. Any other
            // value would set none and leave the pixel grey at newMin.
            const __m128i s0 = _mm_cmpeq_epi32(sector, zero), s1 = _mm_cmpeq_epi32(sector, one);
            const __m128i s2 = _mm_cmpeq_epi32(sector, _mm_set1_epi32(2)),
                          s3 = _mm_cmpeq_epi32(sector, _mm_set1_epi32(3));
            const __m128i s4 = _mm_cmpeq_epi32(sector, _mm_set1_epi32(4)),
                          s5 = _mm_cmpeq_epi32(sector, _mm_set1_epi32(5));
            // Each channel falls in one sector, rises in another and is held in two; in the other
            // two it gets only newMin. Red 200, green 100, blue 50 with neutral scales has sector
            // 1, c2 = 150 and ramp (150 * 85 + 128) >> 8 = 50, which rebuilds 200, 100, 50. Turned
            // by two sectors it lands in sector 3 and becomes red 50, green 200, blue 100.
            const __m128i outB = _mm_or_si128(_mm_or_si128(_mm_and_si128(s0, fall), _mm_and_si128(s3, ramp)),
                                              _mm_and_si128(_mm_or_si128(s4, s5), c2));
            const __m128i outG = _mm_or_si128(_mm_or_si128(_mm_and_si128(s1, ramp), _mm_and_si128(s4, fall)),
                                              _mm_and_si128(_mm_or_si128(s2, s3), c2));
            const __m128i outR = _mm_or_si128(_mm_or_si128(_mm_and_si128(s2, fall), _mm_and_si128(s5, ramp)),
                                              _mm_and_si128(_mm_or_si128(s0, s1), c2));
            // Each channel plus newMin is at most 255, so the three can be joined by or without
            // overlapping. The fourth byte becomes 0.
            __m128i out = _mm_add_epi32(outB, newMin);
            out = _mm_or_si128(out, _mm_slli_epi32(_mm_add_epi32(outG, newMin), 8));
            out = _mm_or_si128(out, _mm_slli_epi32(_mm_add_epi32(outR, newMin), 16));
            _mm_storeu_si128(p, out);
        }
    }
    // The plain mapping takes the last pixels, at most three, or the whole row when the scales
    // were out of range.
    HueSatRowPlain(aRow + 4 * x, aPixels - x, aMap);
}

} // namespace

// These pointers are initialised with function addresses, which are constants, so they hold their
// values before any dynamic initialisation runs.
void (*const BrightAddPacked)(uint8_t*, int32_t, int32_t, int32_t) = BrightPacked<true>;
void (*const BrightSubPacked)(uint8_t*, int32_t, int32_t, int32_t) = BrightPacked<false>;
void (*const SharpenInteriorPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t,
                                    int32_t) = SharpenInteriorPackedImpl;
void (*const BlendRowPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t) = BlendRowPackedImpl;
void (*const BlendRowAverage)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t) = BlendRowAverageImpl;
void (*const AverageRowWide)(uint8_t*, const uint8_t*, const uint8_t*, int32_t) = AverageRowWideImpl;
void (*const HueSatRowPacked)(uint8_t*, int32_t, const VDHueSatRow&) = HueSatRowPackedImpl;
void (*const BlendInPlaceWide)(uint8_t*, int32_t, int32_t, int32_t) = BlendInPlaceWideImpl;

} // namespace vdfilter

#else

namespace vdfilter {
// Without SSE2 the names still exist but are null, so code that may be built that way has to test
// them before a call.
void (*const BrightAddPacked)(uint8_t*, int32_t, int32_t, int32_t) = nullptr;
void (*const BrightSubPacked)(uint8_t*, int32_t, int32_t, int32_t) = nullptr;
void (*const SharpenInteriorPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t,
                                    int32_t) = nullptr;
void (*const BlendRowPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t) = nullptr;
void (*const BlendRowAverage)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t) = nullptr;
void (*const AverageRowWide)(uint8_t*, const uint8_t*, const uint8_t*, int32_t) = nullptr;
void (*const HueSatRowPacked)(uint8_t*, int32_t, const VDHueSatRow&) = nullptr;
void (*const BlendInPlaceWide)(uint8_t*, int32_t, int32_t, int32_t) = nullptr;
} // namespace vdfilter

#endif
