#pragma once
// The processor-specific row kernels of the pixel converters, each with a plain form that gives the same bytes:
// the YCbCr-to-RGB kernels in saturating 16-bit arithmetic (their own rounding, not the table rule), the RGB
// repacking kernels, the three-plane splitter and the chroma upsamplers and row interpolators. The converters
// call the forms of ZrPx_ActiveKernels(): plain at processor level 0, the SSE2 forms from 1 on (every x86-64
// processor has SSE2), SSSE3 byte shuffles from level 6 on, AVX2 rows from there where the processor has AVX2 (with
// 16-byte bodies in places where it executes 32-byte operations as two halves, 32-byte ones elsewhere), and AVX-512
// rows where it also has AVX-512 with byte permutes and dot products. Tests may choose a form for the whole process.
// Stateless; any thread.
#include <cstdint>

#include "DravortExport.h"

// (destination row, destination pitch, source row, source pitch, pixels per row, rows); pitches are signed.
typedef void (*ZrPxRowKernel)(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                              int32_t aRows);
// (destination, luma row, Cb row, Cr row, pixels): one Cb and one Cr byte per pixel.
typedef void (*ZrPxYuvKernel)(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount);
// (three output rows, source row of 4-byte pixels, pixels, 16-aligned 128-byte coefficient table).
typedef void (*ZrPxSplitKernel)(uint8_t* aOut0, uint8_t* aOut1, uint8_t* aOut2, const uint8_t* aSrc, int32_t aCount,
                                const void* aTable);
// Chroma upsamplers: (output, source samples, output length).
typedef void (*ZrPxChromaKernel)(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Row interpolators: (output, upper row, lower row, samples, phase: 0..255 for the 2x form, eighths for the 4x).
typedef void (*ZrPxInterpKernel)(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase);

// Temporal noise filter of aCount bytes against the history, both rewritten with the result; thresholds are
// signed 16-bit (see ZrPxNoiseReduction.h).
typedef void (*ZrPxNoiseKernel)(uint8_t* aPixels, uint8_t* aHistory, int32_t aCount, int16_t aLow, int16_t aHigh);

// XRGB8888 row split into luma, Cb and Cr rows by the RGB-to-YCbCr rule: (Y, Cb, Cr, source, pixels). The halving
// form writes Cb and Cr as pfnChromaDown2 makes them of the split's rows: (pixels + 1) / 2 samples each.
typedef void (*ZrPxYccSplitKernel)(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount);
// A UYVY or YUYV row split into its luma and its Cb and Cr samples: (Y, Cb, Cr, source, pixels, non-zero for UYVY,
// whose luma bytes come second). (pixels + 1) / 2 samples each; an odd last pixel reads its whole pair.
typedef void (*ZrPxPackedSplitKernel)(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount,
                                      int32_t aUyvy);
// Four UYVY or YUYV rows (source rows 2k - 1 .. 2k + 2 of chroma row k) to that chroma row, as pfnSplitPacked422 of
// each row then pfnRowsDown2 would make it, and the luma of rows 1 and 2 as the split makes it (a null luma row is
// skipped): (luma of aRows[1], luma of aRows[2], Cb, Cr, rows, pixels, non-zero for UYVY).
typedef void (*ZrPxPacked420Kernel)(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                                    int32_t aCount, int32_t aUyvy);
// Chroma downsampler (output, input, input length) and the four-row vertical downsampler (output, rows, samples).
typedef void (*ZrPxDownKernel)(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
typedef void (*ZrPxRowsDownKernel)(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount);
// The bilinear stretch's XRGB8888 rows by the MMX rounding: the horizontal blend of aCount pixels from 32.32
// positions (each pixel and its right neighbour must lie in the row), and the vertical blend by an 8-bit fraction.
typedef void (*ZrPxStretchKernel)(uint8_t* aOut, const uint8_t* aRow, int32_t aCount, int64_t aPosition, int64_t aStep);
typedef void (*ZrPxBlendKernel)(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aF8);
// The two kernels above at a halving both ways, in one pass: output i blends (f8 128) the horizontal blends at a
// half of pixels 2i and 2i + 1 of rows aA and aB. aNext: bytes from these rows to the two the caller halves next,
// whose pixels a form may fetch into the cache meanwhile (0: none).
typedef void (*ZrPxHalveKernel)(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t aNext);
// One XRGB8888 row from luma and two chroma rows each of Cb and Cr (aRows: Cb upper, Cb lower, Cr upper, Cr lower),
// in one pass: the rows interpolated as pfnRowsInterp2 at aPhase, doubled as pfnChromaUp2, then pfnYuvTo8888.
typedef void (*ZrPxYuvRowsKernel)(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount,
                                  int32_t aPhase);
// The two rows of that kernel that share their chroma rows, in one pass: aDst0 from luma aY0 at a phase below a
// half (3/4 of the upper rows), aDst1 from aY1 at a phase of a half or more (3/4 of the lower rows). aNext: bytes
// from these luma rows to the two the caller converts next, fetched into the cache meanwhile (0: none).
typedef void (*ZrPxYuvRowPairKernel)(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                                     const uint8_t* const* aRows, int32_t aCount, int64_t aNext);

constexpr int ZR_PX_FORM_PLAIN = 0;
constexpr int ZR_PX_FORM_SSE2 = 1;
constexpr int ZR_PX_FORM_SSSE3 = 2; // the SSE2 forms with byte shuffles for the 24-bit repacks
constexpr int ZR_PX_FORM_AVX2 = 3; // SSSE3 with wider YCbCr rows, where the processor has AVX2
constexpr int ZR_PX_FORM_AVX2_WIDE = 4; // AVX2 with 32-byte bodies where that form keeps 16-byte ones
constexpr int ZR_PX_FORM_AVX512 = 5; // AVX2 32-byte with AVX-512 rows, where the processor has F, BW, VL, VNNI, VBMI
constexpr int ZR_PX_FORM_COUNT = 6;

struct ZrPxKernelForm
{
    const char* name;
    ZrPxYuvKernel pfnYuvTo1555;
    ZrPxYuvKernel pfnYuvTo565;
    ZrPxYuvKernel pfnYuvTo8888; // the fourth byte repeats green
    ZrPxRowKernel pfn555To565;
    ZrPxRowKernel pfn565To555;
    ZrPxRowKernel pfn555To8888;
    ZrPxRowKernel pfn565To8888;
    ZrPxRowKernel pfn888To8888;
    ZrPxRowKernel pfn8888To555;
    ZrPxRowKernel pfn8888To565;
    ZrPxRowKernel pfn8888To888;
    ZrPxRowKernel pfn888To555; // the word routines: four pixels from three 32-bit words
    ZrPxRowKernel pfn888To565;
    ZrPxSplitKernel pfnSplitPlanes;
    ZrPxChromaKernel pfnChromaUp2;
    ZrPxChromaKernel pfnChromaUp4;
    ZrPxInterpKernel pfnRowsInterp2;
    ZrPxInterpKernel pfnRowsInterp4;
    ZrPxNoiseKernel pfnNoiseRow;
    ZrPxYccSplitKernel pfnSplit8888;
    ZrPxDownKernel pfnChromaDown2;
    ZrPxRowsDownKernel pfnRowsDown2;
    ZrPxStretchKernel pfnStretchRow8888;
    ZrPxBlendKernel pfnBlend8888;
    ZrPxHalveKernel pfnHalve8888;
    ZrPxYuvRowsKernel pfnYuvRowsTo8888;
    ZrPxYuvRowPairKernel pfnYuvRowPairTo8888;
    ZrPxYccSplitKernel pfnSplitDown8888; // pfnSplit8888 with its chroma rows halved across in the same pass
    ZrPxPackedSplitKernel pfnSplitPacked422;
    ZrPxYccSplitKernel pfnSplitDown888; // pfnSplitDown8888 from RGB888 pixels, as pfn888To8888 would repack them
    ZrPxPacked420Kernel pfnSplitPacked420;
};

// Null for a form number out of range, or a form this processor cannot run.
DRAVORT_EXPORT const ZrPxKernelForm* ZrPx_GetKernelForm(int aForm);
// The form the converters use now.
DRAVORT_EXPORT const ZrPxKernelForm& ZrPx_ActiveKernels();
// Test hook: every converter uses aForm from now on; -1 returns to the processor's choice.
DRAVORT_EXPORT void ZrPx_SelectKernelForm(int aForm);

extern "C" {
// The kernels as the processor selects them, for the conversion stages.
DRAVORT_EXPORT void ZrPx_MmxYuvTo1555(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr,
                                      int32_t aCount);
DRAVORT_EXPORT void ZrPx_MmxYuvTo565(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr,
                                     int32_t aCount);
DRAVORT_EXPORT void ZrPx_MmxYuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr,
                                      int32_t aCount);
DRAVORT_EXPORT void ZrPx_Mmx555To565(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                     int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx565To555(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                     int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx555To8888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx565To8888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx888To8888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx8888To555(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx8888To565(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Mmx8888To888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                      int32_t aWidth, int32_t aRows);
DRAVORT_EXPORT void ZrPx_Sse2SplitPlanes(uint8_t* aOut0, uint8_t* aOut1, uint8_t* aOut2, const uint8_t* aSrc,
                                         int32_t aCount, const void* aTable);
}

// Shared by the forms: a row walk over signed pitches.
namespace ZrPxRows {
template <class F>
inline void Each(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aRows, F aRow)
{
    for (int32_t r = 0; r < aRows; ++r) {
        aRow(aDst, aSrc);
        aDst += aDstPitch;
        aSrc += aSrcPitch;
    }
}
} // namespace ZrPxRows
