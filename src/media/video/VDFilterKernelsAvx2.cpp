// The AVX2 forms of the packed brightness, the averaging blend (by rows, and over a whole frame in place) and the
// hue, saturation and lightness mapping: the SSE2 forms' arithmetic 32 bytes at a time, so their bytes are the SSE2
// ones. Compiled for AVX2 function by
// function; used only when the processor reports AVX2.
#include "VDFilterKernels.h"

#include "DrCpuInfo.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Builds a kernel set that is the SSE2 one with five entries replaced, and returns it only if the
// processor check passes. The replacements run whole vectors first and leave the remaining bytes
// to an SSE2 kernel; the brightness and hue ones leave it the whole row when their parameters
// exceed what the 16-bit lanes can hold. The set itself, built at the first request, is the one
// piece of lasting state. A new function here that uses the intrinsics needs this attribute too,
// since the compiler accepts them only where the function's target includes AVX2.
#define VD_AVX2 __attribute__((target("avx2")))

namespace vdfilter {
namespace {

// Each byte becomes x * contrast / 16 plus or minus the amount, clamped to 0 .. 255, the pixel's
// fourth byte included. With kAdd, contrast 20 and amount 10, a byte of 200 gives 4000 >> 4 = 250,
// then 260, stored as 255.
template <bool kAdd>
VD_AVX2 void BrightAvx2(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aAmount)
{
    int32_t i = 0;
    // The limits keep the lanes exact: 255 * 256 = 65280 fits 16 unsigned bits, and 4080 + 0x7000
    // = 32752 stays below 32768. A lane above that would look negative to the pack, which reads
    // signed input, and come out as 0. Outside the limits i stays 0 and the SSE2 kernel takes the
    // whole row.
    if (aContrast >= 0 && aContrast <= 256 && aAmount >= 0 && aAmount <= 0x7000) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i c = _mm256_set1_epi16(static_cast<int16_t>(aContrast));
        const __m256i b = _mm256_set1_epi16(static_cast<int16_t>(aAmount));
        for (; i + 8 <= aPixels; i += 8) {
            auto* p = reinterpret_cast<__m256i*>(aRow + 4 * i);
            const __m256i v = _mm256_loadu_si256(p);
            // Unpack and pack both work within each 128-bit half, so the pack restores the byte
            // order without a permute.
            __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), c), 4);
            __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), c), 4);
            if constexpr (kAdd) {
                lo = _mm256_adds_epu16(lo, b);
                hi = _mm256_adds_epu16(hi, b);
            } else {
                // Saturating at 0 is the lower clamp; the pack then supplies the upper one.
                lo = _mm256_subs_epu16(lo, b);
                hi = _mm256_subs_epu16(hi, b);
            }
            _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
        }
    }
    (kAdd ? BrightAddPacked : BrightSubPacked)(aRow + 4 * i, aPixels - i, aContrast, aAmount);
}

// The three inputs are loaded before the store at the same offset, so aDst may equal aAbove, aRow
// or aBelow.
VD_AVX2 void BlendRowAverageAvx2Impl(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                                     int32_t aBytes)
{
    const __m256i one = _mm256_set1_epi8(1);
    int32_t i = 0;
    for (; i + 32 <= aBytes; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aAbove + i));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aRow + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aBelow + i));
        // avg_epu8 rounds up, and the low bit of a ^ b is set just when a + b is odd, so
        // subtracting it gives the floor. For a = 10 and b = 13 that is 12 - 1 = 11; with m = 20
        // the second average gives (11 + 20 + 1) >> 1 = 16.
        const __m256i floorAvg = _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + i), _mm256_avg_epu8(floorAvg, m));
    }
    BlendRowAverage(aDst + i, aAbove + i, aRow + i, aBelow + i, aBytes - i);
}

VD_AVX2 inline __m256i HalfSumAvx2(__m256i aA, __m256i aB)
{
    // AVX2 has no 8-bit shift. The 16-bit one moves the upper byte's lowest bit into the top of
    // the lower byte, and the mask removes it. Two halves sum to at most 254, so no byte carries.
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    return _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(aA, 1), low7),
                           _mm256_and_si256(_mm256_srli_epi16(aB, 1), low7));
}

VD_AVX2 inline __m256i BlendAvx2(__m256i aA, __m256i aM, __m256i aB)
{
    const __m256i floorAvg =
        _mm256_sub_epi8(_mm256_avg_epu8(aA, aB), _mm256_and_si256(_mm256_xor_si256(aA, aB), _mm256_set1_epi8(1)));
    return _mm256_avg_epu8(floorAvg, aM);
}

// One 64-byte column (a cache line) down the frame: the rows above and at stay in registers, so nothing is copied.
VD_AVX2 inline void BlendColumnAvx2(uint8_t* aColumn, int32_t aPitch, int32_t aRows)
{
    // Rows 0 and 1 are read without a test, so aRows must be at least 2. With exactly 2 the loop
    // is skipped and p already points at the last row.
    auto* c = reinterpret_cast<__m256i*>(aColumn);
    __m256i above0 = _mm256_loadu_si256(c), above1 = _mm256_loadu_si256(c + 1);
    auto* n = reinterpret_cast<__m256i*>(aColumn + aPitch);
    __m256i at0 = _mm256_loadu_si256(n), at1 = _mm256_loadu_si256(n + 1);
    _mm256_storeu_si256(c, HalfSumAvx2(above0, at0));
    _mm256_storeu_si256(c + 1, HalfSumAvx2(above1, at1));
    uint8_t* p = aColumn + aPitch;
    for (int32_t r = 1; r + 1 < aRows; ++r, p += aPitch) {
        auto* q = reinterpret_cast<__m256i*>(p);
        auto* b = reinterpret_cast<__m256i*>(p + aPitch);
        // The row above has been overwritten in memory by now; its original pixels survive only in
        // above0 and above1.
        const __m256i below0 = _mm256_loadu_si256(b), below1 = _mm256_loadu_si256(b + 1);
        _mm256_storeu_si256(q, BlendAvx2(above0, at0, below0));
        _mm256_storeu_si256(q + 1, BlendAvx2(above1, at1, below1));
        above0 = at0;
        above1 = at1;
        at0 = below0;
        at1 = below1;
    }
    auto* q = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(q, HalfSumAvx2(above0, at0));
    _mm256_storeu_si256(q + 1, HalfSumAvx2(above1, at1));
}

VD_AVX2 void BlendInPlaceAvx2Impl(uint8_t* aData, int32_t aPitch, int32_t aRowBytes, int32_t aRows)
{
    int32_t i = 0;
    // The blend runs only vertically, so one strip can be finished from top to bottom before the
    // next begins. Fewer than 64 bytes per row are left for the SSE2 form, which gets the pointer
    // moved past the finished strips.
    for (; i + 64 <= aRowBytes; i += 64)
        BlendColumnAvx2(aData + i, aPitch, aRows);
    BlendInPlaceWide(aData + i, aPitch, aRowBytes - i, aRows);
}

// With aFlip = -1 and aFlipBase = 511 this gives 511 - v, because (v ^ -1) + 1 is -v; with both 0
// it returns v. It undoes itself, which the lightness step relies on by applying it before and
// after the scaling.
VD_AVX2 inline __m256i Mirror(__m256i aV, __m256i aFlip, __m256i aFlipBase)
{
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_xor_si256(aV, aFlip), aFlip), aFlipBase);
}

// The SSE2 form's steps eight pixels at a time; see there.
VD_AVX2 void HueSatRowAvx2Impl(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap)
{
    int32_t x = 0;
    if (aMap.satScale >= 0 && aMap.satScale <= 8192 && aMap.lightScale >= 0 && aMap.lightScale <= 256) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i satScale = _mm256_set1_epi32(aMap.satScale);
        const __m256i lightScale = _mm256_set1_epi32(aMap.lightScale);
        const __m256i flip = _mm256_set1_epi32(aMap.darken ? 0 : -1);
        const __m256i flipBase = _mm256_set1_epi32(aMap.darken ? 0 : 511);
        const __m256i rest = _mm256_set1_epi32(aMap.rest);
        const __m256i sectors = _mm256_set1_epi32(aMap.sectors);
        const __m256 numerator = _mm256_set1_ps(16711680.0f);
        for (; x + 8 <= aPixels; x += 8) {
            auto* p = reinterpret_cast<__m256i*>(aRow + 4 * x);
            const __m256i v = _mm256_loadu_si256(p);
            const __m256i b = _mm256_and_si256(v, byte);
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
            const __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 16), byte);
            const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
            const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
            const __m256i chroma = _mm256_sub_epi32(hi, lo), l2 = _mm256_add_epi32(hi, lo);

            const __m256i greenAbove = _mm256_cmpgt_epi32(g, r);
            // blendv takes its second operand where the mask is set, the reverse of the SSE2
            // form's Select, so the alternatives stand in the other order.
            __m256i sector = _mm256_blendv_epi8(one, _mm256_set1_epi32(3), greenAbove);
            __m256i pos = _mm256_blendv_epi8(_mm256_sub_epi32(g, b), _mm256_sub_epi32(b, r), greenAbove);
            const __m256i blueAbove = _mm256_cmpgt_epi32(b, _mm256_blendv_epi8(r, g, greenAbove));
            sector = _mm256_blendv_epi8(sector, _mm256_set1_epi32(5), blueAbove);
            pos = _mm256_blendv_epi8(pos, _mm256_sub_epi32(r, g), blueAbove);
            const __m256i negative = _mm256_cmpgt_epi32(zero, pos);
            sector = _mm256_add_epi32(sector, negative);
            pos = _mm256_add_epi32(pos, _mm256_and_si256(negative, chroma));

            const __m256i scaled = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(lightScale, Mirror(l2, flip, flipBase)), _mm256_set1_epi32(128)), 8);
            const __m256i l2n = Mirror(scaled, flip, flipBase);
            const __m256i lightB = _mm256_min_epi32(l2n, _mm256_sub_epi32(_mm256_set1_epi32(511), l2n));
            const __m256i sat =
                _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(satScale, chroma), _mm256_set1_epi32(2048)), 12);
            const __m256i cn = _mm256_min_epi32(sat, lightB);
            const __m256i newMin = _mm256_srli_epi32(_mm256_sub_epi32(l2n, cn), 1);
            const __m256i c2 = _mm256_sub_epi32(_mm256_srli_epi32(_mm256_add_epi32(l2n, cn), 1), newMin);

            const __m256i reciprocal =
                _mm256_cvttps_epi32(_mm256_div_ps(numerator, _mm256_cvtepi32_ps(_mm256_max_epi32(chroma, one))));
            const __m256i product =
                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(pos), _mm256_cvtepi32_ps(reciprocal)));
            __m256i q =
                _mm256_add_epi32(_mm256_srli_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(32768)), 16), rest);
            sector = _mm256_add_epi32(sector, sectors);
            const __m256i wraps = _mm256_cmpgt_epi32(q, _mm256_set1_epi32(254));
            q = _mm256_sub_epi32(q, _mm256_and_si256(wraps, _mm256_set1_epi32(255)));
            // A set mask lane is -1, so subtracting it adds 1 to the sector.
            sector = _mm256_sub_epi32(sector, wraps);
            sector = _mm256_sub_epi32(
                sector, _mm256_and_si256(_mm256_cmpgt_epi32(sector, _mm256_set1_epi32(5)), _mm256_set1_epi32(6)));
            const __m256i ramp =
                _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(c2, q), _mm256_set1_epi32(128)), 8);
            const __m256i fall = _mm256_sub_epi32(c2, ramp);

            // Sector s moves channel s % 3 (falling in even sectors, rising in odd ones) and holds channel 2 - s / 2
            // at c2; the third channel stays at the minimum. The SSE2 form's masks, by variable shifts.
            const __m256i moving =
                _mm256_blendv_epi8(fall, ramp, _mm256_cmpeq_epi32(_mm256_and_si256(sector, one), one));
            const __m256i movingShift = _mm256_slli_epi32(
                _mm256_sub_epi32(
                    sector, _mm256_and_si256(_mm256_cmpgt_epi32(sector, _mm256_set1_epi32(2)), _mm256_set1_epi32(3))),
                3);
            const __m256i heldShift =
                _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(2), _mm256_srli_epi32(sector, 1)), 3);
            __m256i out =
                _mm256_or_si256(_mm256_or_si256(newMin, _mm256_slli_epi32(newMin, 8)), _mm256_slli_epi32(newMin, 16));
            // newMin + c2 is at most 255, so neither addition carries into the next channel. The
            // top byte of the pixel ends up 0.
            out = _mm256_add_epi32(out, _mm256_sllv_epi32(moving, movingShift));
            out = _mm256_add_epi32(out, _mm256_sllv_epi32(c2, heldShift));
            _mm256_storeu_si256(p, out);
        }
    }
    HueSatRowPacked(aRow + 4 * x, aPixels - x, aMap);
}

} // namespace

const VDFilterKernels* Avx2Kernels(const VDFilterKernels& aSse2)
{
    // SSE2 is part of AVX2, so the SSE2 set's pieces exist here.
    static const VDFilterKernels avx2 = [&aSse2] {
        // Entries not replaced below keep their SSE2 functions. The copy is made at the first call
        // only; a later call with a different set does not change it.
        VDFilterKernels k = aSse2;
        k.brightAdd = BrightAvx2<true>;
        k.brightSub = BrightAvx2<false>;
        k.blendRow = BlendRowAverageAvx2Impl;
        k.hueSatRow = HueSatRowAvx2Impl;
        k.blendInPlace = BlendInPlaceAvx2Impl;
        return k;
    }();
    // Building the set runs none of its kernels, so it may happen on a processor without AVX2. The
    // null result tells the caller to stay with the set it has.
    return (Zr_GetCpuVectorRecord() & ZR_CPU_VECTOR_AVX2) != 0 ? &avx2 : nullptr;
}

} // namespace vdfilter

#else

namespace vdfilter {
const VDFilterKernels* Avx2Kernels(const VDFilterKernels&)
{
    // On other targets the caller sees the same null as on a processor without AVX2.
    return nullptr;
}
} // namespace vdfilter

#endif
