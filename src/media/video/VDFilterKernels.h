#pragma once
// The processor-specific row routines of the capture filters and the deinterlacer. Each routine of a set is chosen
// from the runtime's CPU feature word: packed brightness and sharpen with MMX, the byte-averaging blend with SSE,
// the 128-bit blend and line average with SSE2. The forms differ on purpose in three places only: the packed
// brightness forms treat the fourth byte like the colour bytes (the plain ones write 0 there), the packed sharpen
// uses the strength rounded down to a multiple of 4, and the SSE blends round where the plain and MMX ones truncate.
// The hue, saturation and lightness mapping has a 128-bit form with SSE2 that gives the plain bytes exactly. Where
// the processor has AVX2, 256-bit forms of the SSE2 ones take their place with the same bytes.
// The sets are constant; the current choice is one process-wide word, written at registration (or by a test).
#include <cstdint>

// One frame's hue, saturation and lightness mapping: the filter's tables for the plain form and the scales they are
// built from for the packed one.
struct VDHueSatRow
{
    const uint32_t* reciprocal; // 256 entries, 0xFF0000 / c
    const int32_t* lightA; // 512 entries
    const int32_t* lightB; // 512 entries
    const int32_t* sat; // 256 entries, (c * satScale + 2048) >> 12
    int32_t sectors, rest; // the wheel offset
    int32_t satScale;
    int32_t lightScale; // lightA[i] = (lightScale * i + 128) >> 8, mirrored about 511 when not darkening
    bool darken;
};

struct VDFilterKernels
{
    // aPixels XRGB pixels in place: each colour byte x becomes min(255, x * aContrast / 16 + aBrightness).
    void (*brightAdd)(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aBrightness);
    // The same with max(0, ... - aAmount).
    void (*brightSub)(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aAmount);
    // Output pixels 1 .. aPixels - 2 of one sharpened row from the rows above, at and below (XRGB).
    void (*sharpenInterior)(uint8_t* aOut, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                            int32_t aPixels, int32_t aStrength);
    // aBytes of the vertical [1 2 1] blend of three rows.
    void (*blendRow)(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow, int32_t aBytes);
    // aBytes of the rounded-up average of two rows.
    void (*averageRow)(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aBytes);
    // Edge-directed costs of aPixels positions for the offset aK: 19 |dB| + 183 |dG| + 54 |dR| between
    // aAbove[x + aK] and aBelow[x - aK]; both rows are readable 4 pixels beyond either end.
    void (*edgeCosts)(uint32_t* aCosts, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aPixels, int32_t aK);
    // aPixels XRGB pixels in place through the hue, saturation and lightness mapping; the fourth byte becomes 0.
    void (*hueSatRow)(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap);
    // The whole deinterlace blend of aRows >= 2 rows over the frame itself, column by column (each byte read and
    // written once), for the sets with the averaging blend; null where the set blends row by row.
    void (*blendInPlace)(uint8_t* aData, int32_t aPitch, int32_t aRowBytes, int32_t aRows);
};

// The set for a feature word (ZR_CPU_MMX 0x02, ZR_CPU_SSE 0x40, ZR_CPU_SSE2 0x80) and the runtime's vector record
// (ZR_CPU_VECTOR_AVX2 with SSE2 takes the AVX2 forms where the processor has them); never null.
const VDFilterKernels* VDFilterKernels_For(uint32_t aFeatures, uint32_t aVectors = 0);
// The process-wide set: the one last chosen with VDFilterKernels_Use (the module's registration), else the plain one.
const VDFilterKernels* VDFilterKernels_Current();
// Chooses the process-wide set from a feature word and a vector record.
void VDFilterKernels_Use(uint32_t aFeatures, uint32_t aVectors = 0);

namespace vdfilter {
// The forms' pieces, for the tables.
void BrightAddPlain(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aBrightness);
void BrightSubPlain(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aAmount);
void SharpenInteriorPlain(uint8_t* aOut, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                          int32_t aPixels, int32_t aStrength);
void BlendRowPlain(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow, int32_t aBytes);
void AverageRowPlain(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aBytes);
void EdgeCostsPlain(uint32_t* aCosts, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aPixels, int32_t aK);
void HueSatRowPlain(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap);
// Null where the build has no SSE2.
extern void (*const BrightAddPacked)(uint8_t*, int32_t, int32_t, int32_t);
extern void (*const BrightSubPacked)(uint8_t*, int32_t, int32_t, int32_t);
extern void (*const SharpenInteriorPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t);
extern void (*const BlendRowPacked)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t);
extern void (*const BlendRowAverage)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t);
extern void (*const AverageRowWide)(uint8_t*, const uint8_t*, const uint8_t*, int32_t);
extern void (*const HueSatRowPacked)(uint8_t*, int32_t, const VDHueSatRow&);
extern void (*const BlendInPlaceWide)(uint8_t*, int32_t, int32_t, int32_t);
// The averaging blend in place of byte columns [aFrom, aRowBytes), one at a time.
void BlendInPlaceTail(uint8_t* aData, int32_t aPitch, int32_t aFrom, int32_t aRowBytes, int32_t aRows);
// The SSE2 set with the AVX2 brightness, averaging blend and hue mapping (the SSE2 forms' bytes); null where the
// build or the processor has no AVX2.
const VDFilterKernels* Avx2Kernels(const VDFilterKernels& aSse2);
// The AVX2 set with the AVX-512 hue mapping (the AVX2 form's bytes); null where the build or the processor has no
// AVX-512 F, BW and VL.
const VDFilterKernels* Avx512Kernels(const VDFilterKernels& aAvx2);
} // namespace vdfilter
