#pragma once
// The form tables of ZrPxKernels.h, one per translation unit that defines them (internal).
#include "ZrPxKernels.h"

extern const ZrPxKernelForm g_ZrPxPlainForm;
extern const ZrPxKernelForm g_ZrPxSse2Form;
extern const ZrPxKernelForm g_ZrPxSsse3Form;
const ZrPxKernelForm& ZrPxAvx2Form();
const ZrPxKernelForm& ZrPxAvx2WideForm();
const ZrPxKernelForm& ZrPxAvx512Form();
// The fused kernels as the separate passes of aForm, through row buffers: the plain forms, and the rest of a row.
void ZrPxHalve8888Passes(const ZrPxKernelForm& aForm, uint8_t* aOut, const uint8_t* aA, const uint8_t* aB,
                         int32_t aCount);
void ZrPxYuvRowsTo8888Passes(const ZrPxKernelForm& aForm, uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows,
                             int32_t aCount, int32_t aPhase);
// The halving split from pixel aFrom (even) on, as aForm's split and halving passes over chunks of the row: luma from
// aFrom, chroma from sample aFrom / 2 (pixel aFrom - 1 is read when aFrom is not 0).
void ZrPxSplitDown8888Passes(const ZrPxKernelForm& aForm, uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc,
                             int32_t aCount, int32_t aFrom);
// The same from RGB888 pixels: each chunk repacked by aForm.pfn888To8888 and halved by aForm.pfnSplitDown8888.
void ZrPxSplitDown888Passes(const ZrPxKernelForm& aForm, uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc,
                            int32_t aCount, int32_t aFrom);
// The plain four-row 4:2:2 to 4:2:0 split from pixel aFrom (even) on, for the forms' row ends.
void ZrPxSplitPacked420Plain(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                             int32_t aCount, int32_t aUyvy, int32_t aFrom);
// The row pair as two rows of aForm.pfnYuvRowsTo8888.
void ZrPxYuvRowPairTo8888Rows(const ZrPxKernelForm& aForm, uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0,
                              const uint8_t* aY1, const uint8_t* const* aRows, int32_t aCount);
// Asks for the cache line aNext bytes past aAt, a hint that never faults (aNext may lead anywhere).
inline void ZrPxFetchAhead(const uint8_t* aAt, int64_t aNext)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(aAt) + static_cast<uintptr_t>(aNext)));
}
// Whether the processor runs AVX2 code (the levels do not tell), and AVX-512 code with F, BW, VL, VNNI and VBMI.
bool ZrPxHasAvx2();
bool ZrPxHasAvx512();
// Whether the active form is one of the AVX2 ones or the AVX-512 one built on them; the resampling row filters made
// then take their wider bodies.
inline bool ZrPxWideRows()
{
    const ZrPxKernelForm* active = &ZrPx_ActiveKernels();
    return ZrPxHasAvx2() && (active == &ZrPxAvx2Form() || active == &ZrPxAvx2WideForm() || active == &ZrPxAvx512Form());
}
// (a (256 - f) + b f) >> 8 on every byte over whole 32-byte blocks; returns the bytes done.
int64_t ZrPxAvx2VertLinearBytes(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int64_t aBytes, int32_t aF);
// The packed-pair vertical body of the row filters over whole 32-byte blocks (see ZrPxRowFilter.cpp); returns the
// bytes done, a multiple of 32. aStream: non-temporal stores where the destination is 32-byte aligned. aUnsigned:
// no weight of aPairs is negative (the rounding then takes a word average).
int64_t ZrPxAvx2VertPairs(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int32_t* aPairs,
                          int32_t aTaps, bool aStream, bool aUnsigned);

// The plain MMX-arithmetic colour rule, shared by the forms' row tails.
namespace ZrPxMmxRule {

inline int Sat16(int aV)
{
    return aV < -32768 ? -32768 : (aV > 32767 ? 32767 : aV);
}
inline int Byte(int aV)
{
    return aV < 0 ? 0 : (aV > 255 ? 255 : aV);
}
struct Rgb
{
    int r, g, b;
};
inline Rgb Convert(int aY, int aCb, int aCr)
{
    const int y = Sat16(Sat16(2 * (74 * aY - 1158)) + aY);
    const int u = aCb - 128, v = aCr - 128;
    return {Byte(Sat16(204 * v + y) >> 7), Byte(Sat16(Sat16(-104 * v - 50 * u) + y) >> 7),
            Byte(Sat16(Sat16(258 * u) + y) >> 7)};
}

} // namespace ZrPxMmxRule
