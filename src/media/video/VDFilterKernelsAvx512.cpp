// The AVX-512 form of the hue, saturation and lightness mapping: the AVX2 form's arithmetic sixteen pixels at a time,
// its selections by mask registers, so its bytes are the AVX2 ones. Compiled for AVX-512 function by function; used
// only when the processor reports it.
#include "VDFilterKernels.h"

#include "DrCpuInfo.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// gcc 12's AVX-512 intrinsics start from a register they leave undefined on purpose and warn of it where they are
// inlined; the warnings are kept off inside the header alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Maps rows of four-byte pixels sixteen at a time and offers this as a copy of the given set with
// only the hue entry changed. The new entry calls HueSatRowAvx512Impl, which hands the pixels it
// cannot take to the hue function of the given set. That set is remembered by address, so it has
// to outlive any use of the new one. The target includes avx512bw because the 16-bit multiplies on
// 512-bit registers belong to it.
#define VD_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace vdfilter {
namespace {

// Mirrored about 511 when not darkening: (v ^ -1) + 512 = 511 - v.
VD_AVX512 inline __m512i Mirror(__m512i aV, __m512i aFlip, __m512i aFlipAdd)
{
    return _mm512_add_epi32(_mm512_xor_si512(aV, aFlip), aFlipAdd);
}

// aRest finishes the row: it gets the last pixels, fewer than sixteen, or all of them when a scale
// is out of range. It is called even when the count left is 0, so it has to accept that.
VD_AVX512 void HueSatRowAvx512Impl(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap,
                                   void (*aRest)(uint8_t*, int32_t, const VDHueSatRow&))
{
    int32_t x = 0;
    if (aMap.satScale >= 0 && aMap.satScale <= 8192 && aMap.lightScale >= 0 && aMap.lightScale <= 256) {
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512i one = _mm512_set1_epi32(1);
        const __m512i satScale = _mm512_set1_epi32(aMap.satScale);
        const __m512i lightScale = _mm512_set1_epi32(aMap.lightScale);
        const __m512i flip = _mm512_set1_epi32(aMap.darken ? 0 : -1);
        const __m512i flipAdd = _mm512_set1_epi32(aMap.darken ? 0 : 512);
        const __m512i rest = _mm512_set1_epi32(aMap.rest);
        const __m512i sectors = _mm512_set1_epi32(aMap.sectors);
        const __m512 numerator = _mm512_set1_ps(16711680.0f);
        for (; x + 16 <= aPixels; x += 16) {
            uint8_t* p = aRow + 4 * x;
            const __m512i v = _mm512_loadu_si512(p);
            const __m512i b = _mm512_and_si512(v, byte);
            const __m512i g = _mm512_and_si512(_mm512_srli_epi32(v, 8), byte);
            const __m512i r = _mm512_and_si512(_mm512_srli_epi32(v, 16), byte);
            const __m512i hi = _mm512_max_epi32(_mm512_max_epi32(r, g), b);
            const __m512i lo = _mm512_min_epi32(_mm512_min_epi32(r, g), b);
            const __m512i chroma = _mm512_sub_epi32(hi, lo), l2 = _mm512_add_epi32(hi, lo);

            const __mmask16 greenAbove = _mm512_cmpgt_epi32_mask(g, r);
            // mask_blend takes its last operand where the bit is set: 3 where green is above red,
            // otherwise 1. The blue test below then overrides both with 5.
            __m512i sector = _mm512_mask_blend_epi32(greenAbove, one, _mm512_set1_epi32(3));
            __m512i pos = _mm512_mask_blend_epi32(greenAbove, _mm512_sub_epi32(g, b), _mm512_sub_epi32(b, r));
            const __mmask16 blueAbove = _mm512_cmpgt_epi32_mask(b, _mm512_mask_blend_epi32(greenAbove, r, g));
            sector = _mm512_mask_blend_epi32(blueAbove, sector, _mm512_set1_epi32(5));
            pos = _mm512_mask_blend_epi32(blueAbove, pos, _mm512_sub_epi32(r, g));
            const __mmask16 negative = _mm512_cmplt_epi32_mask(pos, _mm512_setzero_si512());
            // A mask bit cannot be added like the -1 lanes of the narrower forms, so the step back
            // subtracts one explicitly. Lanes with a clear bit keep the first operand, the old
            // sector.
            sector = _mm512_mask_sub_epi32(sector, negative, sector, one);
            pos = _mm512_mask_add_epi32(pos, negative, pos, chroma);

            // Without darkening, l2 = 311 at lightScale 128 mirrors to 200, scales to 100 and
            // mirrors back to 411, halfway to the white end.
            const __m512i scaled = _mm512_srli_epi32(
                _mm512_add_epi32(_mm512_madd_epi16(lightScale, Mirror(l2, flip, flipAdd)), _mm512_set1_epi32(128)), 8);
            const __m512i l2n = Mirror(scaled, flip, flipAdd);
            const __m512i lightB = _mm512_min_epi32(l2n, _mm512_sub_epi32(_mm512_set1_epi32(511), l2n));
            const __m512i sat =
                _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(satScale, chroma), _mm512_set1_epi32(2048)), 12);
            // A chroma of 150 at satScale 8192 asks for 300, but at l2n = 250 lightB is min(250,
            // 261) = 250 and caps it. The new minimum is then 0 and the maximum 250.
            const __m512i cn = _mm512_min_epi32(sat, lightB);
            const __m512i newMin = _mm512_srli_epi32(_mm512_sub_epi32(l2n, cn), 1);
            const __m512i c2 = _mm512_sub_epi32(_mm512_srli_epi32(_mm512_add_epi32(l2n, cn), 1), newMin);

            const __m512i reciprocal =
                _mm512_cvttps_epi32(_mm512_div_ps(numerator, _mm512_cvtepi32_ps(_mm512_max_epi32(chroma, one))));
            const __m512i product =
                _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(pos), _mm512_cvtepi32_ps(reciprocal)));
            __m512i q =
                _mm512_add_epi32(_mm512_srli_epi32(_mm512_add_epi32(product, _mm512_set1_epi32(32768)), 16), rest);
            sector = _mm512_add_epi32(sector, sectors);
            const __mmask16 wraps = _mm512_cmpgt_epi32_mask(q, _mm512_set1_epi32(254));
            q = _mm512_mask_sub_epi32(q, wraps, q, _mm512_set1_epi32(255));
            sector = _mm512_mask_add_epi32(sector, wraps, sector, one);
            // With aMap.sectors at most 5 the sum reaches at most 5 + 5 + 1 = 11, so a single
            // subtraction of 6 brings it back to 0 .. 5.
            sector = _mm512_mask_sub_epi32(sector, _mm512_cmpgt_epi32_mask(sector, _mm512_set1_epi32(5)), sector,
                                           _mm512_set1_epi32(6));
            // The multiply keeps only the low 16 bits. That is enough: c2 is at most 255 and q at
            // most 254 after the wrap, and 255 * 254 = 64770.
            const __m512i ramp =
                _mm512_srli_epi32(_mm512_add_epi32(_mm512_mullo_epi16(c2, q), _mm512_set1_epi32(128)), 8);
            const __m512i fall = _mm512_sub_epi32(c2, ramp);

            // Sector s moves channel s % 3 (falling in even sectors, rising in odd ones) and holds channel 2 - s / 2
            // at c2; the third channel stays at the minimum.
            const __m512i moving = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(sector, one), fall, ramp);
            // Channels are numbered from the low byte: 0 blue, 1 green, 2 red. Sector 4 moves
            // channel 4 - 3 = 1 and holds channel 2 - 2 = 0; the shifts by 3 below turn these
            // numbers into bit positions.
            const __m512i movingChannel = _mm512_mask_sub_epi32(
                sector, _mm512_cmpgt_epi32_mask(sector, _mm512_set1_epi32(2)), sector, _mm512_set1_epi32(3));
            const __m512i heldChannel = _mm512_sub_epi32(_mm512_set1_epi32(2), _mm512_srli_epi32(sector, 1));
            __m512i out =
                _mm512_or_si512(_mm512_or_si512(newMin, _mm512_slli_epi32(newMin, 8)), _mm512_slli_epi32(newMin, 16));
            out = _mm512_add_epi32(out, _mm512_sllv_epi32(moving, _mm512_slli_epi32(movingChannel, 3)));
            out = _mm512_add_epi32(out, _mm512_sllv_epi32(c2, _mm512_slli_epi32(heldChannel, 3)));
            _mm512_storeu_si512(p, out);
        }
    }
    aRest(aRow + 4 * x, aPixels - x, aMap);
}

} // namespace

const VDFilterKernels* Avx512Kernels(const VDFilterKernels& aAvx2)
{
    // Has to be initialised before avx512, whose initialiser reads it. Being static, it can be
    // used in the inner lambda without a capture, and only a lambda without captures converts to a
    // plain function pointer. The first call fixes both; later arguments are ignored.
    static const VDFilterKernels* const rest = &aAvx2;
    static const VDFilterKernels avx512 = [] {
        VDFilterKernels k = *rest;
        k.hueSatRow = [](uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap) {
            HueSatRowAvx512Impl(aRow, aPixels, aMap, rest->hueSatRow);
        };
        return k;
    }();
    // The processor record is read on each call, while the set is built once whatever it says.
    // Null means the caller keeps the narrower set.
    return (Zr_GetCpuVectorRecord() & ZR_CPU_VECTOR_AVX512) != 0 ? &avx512 : nullptr;
}

} // namespace vdfilter
#else
namespace vdfilter {
const VDFilterKernels* Avx512Kernels(const VDFilterKernels&)
{
    return nullptr;
}
} // namespace vdfilter
#endif
