#pragma once
// The processor-specific kernels of the H.263 encoder. Every form of an entry computes the same function as the
// plain one, except the MMX intra quantiser, which multiplies by a 16-bit reciprocal and may differ by one at
// QP 26, 28, 30 and 31. A SAD with a limit is exact up to the limit and above it in every form.
// The tables are constant; any thread may read them.
#include <cstdint>

struct H263Kernels
{
    // 16x16 SAD of aCur (pitch 16) against aRef; a form may stop after a row that took the sum above aLimit.
    uint32_t (*sad16)(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch, uint32_t aLimit);
    // The same against a block of one of the interpolated reference's half-sample planes (below).
    uint32_t (*sad16Interp)(const uint8_t* aCur, const uint8_t* aInterp, int32_t aInterpPitch, uint32_t aLimit);
    // The 2x interpolation of a aWidth x aHeight luma plane (pitch aWidth), kept as three planes of its samples
    // between the reference's, each aWidth x aHeight at pitch aWidth, aPlaneBytes apart from aOut on: I(2x + 1, 2y),
    // I(2x, 2y + 1), I(2x + 1, 2y + 1) at (x, y) (I(2x, 2y) is the reference itself). The plane must be readable for
    // 16 bytes past its end.
    void (*interpolate)(const uint8_t* aRef, int32_t aWidth, int32_t aHeight, uint8_t* aOut, int32_t aPlaneBytes);
    // Sum of the 256 samples of a 16x16 block (pitch 16).
    uint32_t (*sum256)(const uint8_t* aCur);
    // Forward and inverse 8x8 DCT in place; the inverse's output is limited to -256..255.
    void (*fdct)(int16_t* aBlock);
    void (*idct)(int16_t* aBlock);
    // Levels of positions 1..63 and INTRADC in aLevels[0]; returns non-zero when a level at 1..63 is non-zero.
    int (*quantIntra)(const int16_t* aCoef, int16_t* aLevels, int aQp);
    // Levels of all 64 positions; returns non-zero when one is non-zero.
    int (*quantInter)(const int16_t* aCoef, int16_t* aLevels, int aQp);
    // 8x8 bytes to 16-bit values; 16-bit values to bytes limited to 0..255; residual added to bytes with limiting.
    void (*fetch8x8)(const uint8_t* aSrc, int32_t aPitch, int16_t* aOut);
    void (*store8x8)(const int16_t* aIn, uint8_t* aDst, int32_t aPitch);
    void (*addClip8x8)(const int16_t* aResidual, uint8_t* aDst, int32_t aPitch);
    // aCur minus aPred over an 8x8 block, 16-bit; returns the residual's SAD (sad8x8 of the two).
    uint32_t (*residual8x8)(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch,
                            int16_t* aOut);
    // 16x16 SAD of aCur (pitch 16) against the flat value aValue, with a limit as sad16.
    uint32_t (*sad16Flat)(const uint8_t* aCur, int aValue, uint32_t aLimit);
    // The 16x16 luma prediction (pitch aPredPitch): the block at aBase of a reference or half-sample plane.
    void (*predictLuma)(const uint8_t* aBase, int32_t aInterpPitch, uint8_t* aPred, int32_t aPredPitch);
    // SAD of two 8x8 blocks.
    uint32_t (*sad8x8)(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch);
    // The 8x8 chroma prediction (pitch aPredPitch) from aSrc (pitch aPitch), a half step across when aOx and down
    // when aOy.
    void (*predictChroma)(const uint8_t* aSrc, int32_t aPitch, bool aOx, bool aOy, uint8_t* aPred, int32_t aPredPitch);
    // The forward DCT of two blocks, as two fdct calls.
    void (*fdct2)(int16_t* aFirst, int16_t* aSecond);
    // H263_Dequantise.
    void (*dequantise)(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst);
    // H263_NonZeroMask.
    uint64_t (*nonZeroMask)(const int16_t* aLevels);
    // The inverse DCT of two blocks, as two idct calls.
    void (*idct2)(int16_t* aFirst, int16_t* aSecond);
    // The forward DCT of two inter residual blocks (values -255..255) as fdct2, and which of them may leave a level
    // in quantInter at aQp: bit 0 the first, bit 1 the second. A clear bit means that block's levels are all zero;
    // with both clear, the coefficients are not computed.
    int (*fdct2Inter)(int16_t* aFirst, int16_t* aSecond, int aQp);
};

constexpr int H263_KERNELS_PLAIN = 0;
constexpr int H263_KERNELS_MMX = 1;
constexpr int H263_KERNELS_SSE2 = 2; // the MMX set with the SSE2 SAD, interpolation and inter quantiser
constexpr int H263_KERNELS_AVX2 = 3; // the SSE2 set with 32-byte SADs, interpolation, DCT pairs, quantisation and
    // residuals
constexpr int H263_KERNELS_FORMS = 4;

// One set of kernels; null for a form this build cannot run.
const H263Kernels* H263_GetKernels(int aForm);
// The set the runtime's CPU feature word selects: MMX (0x02) chooses the MMX set, SSE2 (0x80) then adds its
// entries, and AVX2 in the runtime's vector record (aVectors, ZR_CPU_VECTOR_AVX2) adds the 32-byte ones.
int H263_ChooseKernelForm(uint32_t aFeatures, uint32_t aVectors = 0);

// Whether an inter block whose residual has the SAD aSad quantises to all zero levels at aQp in every form, without
// its transform: each coefficient of the integer DCT is at most aSad / 4 + 3/4 in magnitude, and the inter quantiser
// gives 0 below 2 x QP.
inline bool H263_InterBlockIsZero(uint32_t aSad, int aQp)
{
    return aSad + 6 < static_cast<uint32_t>(8 * aQp);
}

// Dequantisation as H.263 decoders do it; aFirst is 1 for intra blocks (their DC is INTRADC x 8).
void H263_Dequantise(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst);
// Bit i set where the level at raster position i of a block's 64 is not zero.
uint64_t H263_NonZeroMask(const int16_t* aLevels);

namespace h263 {
// The forms' pieces, for the tables.
extern const H263Kernels kPlainKernels;
const H263Kernels* Sse2Kernels(bool aWithSse2Entries);
const H263Kernels* Avx2Kernels();
uint8_t IntraDc(int aDc);
// The DCT basis C(u)/2 cos((2x + 1) u pi / 16) x 2^14, row u at offset 8u.
const int16_t* DctBasis();
} // namespace h263
