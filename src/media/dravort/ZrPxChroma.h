#pragma once
// Chroma row filters and row interpolators of 8-bit samples, each with one rounding per output; an index outside
// the row reads the nearest end sample. Used by the planar YUV converters, the exact scaling stages and the
// resampler. The upsamplers and interpolators run the form of ZrPx_ActiveKernels(). Stateless; any thread.
#include <cstdint>

#include "DravortExport.h"

extern "C" {
// Output length aLength from (aLength + 1) / 2 samples: out[2j] = c[j], out[2j+1] = (c[j] + c[j+1] + 1) >> 1.
DRAVORT_EXPORT void ZrPx_ChromaUp2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Output length aLength from (aLength + 3) / 4 samples, weights in quarters between c[j] and c[j+1].
DRAVORT_EXPORT void ZrPx_ChromaUp4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Output length aLength from centred samples: out[0] = c[0], then 3:1 and 1:3 blends.
DRAVORT_EXPORT void ZrPx_ChromaUp2Centred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// aLength samples to (aLength + 1) / 2: (c[2k-1] + 2c[2k] + c[2k+1] + 2) >> 2.
DRAVORT_EXPORT void ZrPx_ChromaDown2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// aLength samples to (aLength + 3) / 4: taps 1 4 6 4 1 around c[4k].
DRAVORT_EXPORT void ZrPx_ChromaDown4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// aLength samples to (aLength + 1) / 2 centred ones: taps 1 3 3 1 from c[2k-1].
DRAVORT_EXPORT void ZrPx_ChromaDown2Centred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Co-sited to centred, aLength samples: (3c[i] + c[i+1] + 2) >> 2.
DRAVORT_EXPORT void ZrPx_ChromaToCentred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Centred to co-sited, aLength samples: (3c[i] + c[i-1] + 2) >> 2.
DRAVORT_EXPORT void ZrPx_ChromaToCosited(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength);
// Phase (0..255) below 128: (3a + b + 2) >> 2; from 128 on: (a + 3b + 2) >> 2.
DRAVORT_EXPORT void ZrPx_RowsInterp2(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount,
                                     int32_t aPhase);
// Phase (0..255) in eighths toward b: phase >> 5 of 1, 3, 5 or 7 gives ((8 - e) a + e b + 4) >> 3.
DRAVORT_EXPORT void ZrPx_RowsInterp4(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount,
                                     int32_t aPhase);
// (r0 + 3r1 + 3r2 + r3 + 4) >> 3 over the four rows of aRows.
DRAVORT_EXPORT void ZrPx_RowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount);
// Binomial taps 1 7 21 35 35 21 7 1 over the eight rows of aRows, (sum + 64) >> 7.
DRAVORT_EXPORT void ZrPx_RowsDown4(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount);
}
