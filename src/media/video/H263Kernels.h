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
    // The same against every other sample and row of the 2x interpolated reference.
    uint32_t (*sad16Interp)(const uint8_t* aCur, const uint8_t* aInterp, int32_t aInterpPitch, uint32_t aLimit);
    // The 2x interpolation of a aWidth x aHeight luma plane (pitch aWidth) into aOut (pitch 2 x aWidth). The plane
    // must be readable for 16 bytes past its end.
    void (*interpolate)(const uint8_t* aRef, int32_t aWidth, int32_t aHeight, uint8_t* aOut);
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
    // aCur minus aPred over an 8x8 block, 16-bit.
    void (*residual8x8)(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch,
                        int16_t* aOut);
};

constexpr int H263_KERNELS_PLAIN = 0;
constexpr int H263_KERNELS_MMX = 1;
constexpr int H263_KERNELS_SSE2 = 2; // the MMX set with the SSE2 SAD, interpolation and inter quantiser
constexpr int H263_KERNELS_FORMS = 3;

// One set of kernels; null for a form this build cannot run.
const H263Kernels* H263_GetKernels(int aForm);
// The set the runtime's CPU feature word selects: MMX (0x02) chooses the MMX set, SSE2 (0x80) then adds its
// entries.
int H263_ChooseKernelForm(uint32_t aFeatures);

// Dequantisation as H.263 decoders do it; aFirst is 1 for intra blocks (their DC is INTRADC x 8).
void H263_Dequantise(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst);

namespace h263 {
// The forms' pieces, for the tables.
extern const H263Kernels kPlainKernels;
const H263Kernels* Sse2Kernels(bool aWithSse2Entries);
uint8_t IntraDc(int aDc);
// The DCT basis C(u)/2 cos((2x + 1) u pi / 16) x 2^14, row u at offset 8u.
const int16_t* DctBasis();
} // namespace h263
