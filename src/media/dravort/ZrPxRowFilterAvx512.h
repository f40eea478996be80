#pragma once
// The AVX-512 bodies of the resampling row filters (internal to the runtime). They give the bytes of the integer
// filters, (8192 + sum of weight x sample) >> 14 clamped to 0..255, from weights split into signed bytes,
// w = 128 h + l: byte multiply-adds of two samples by two weights each give sums of h x and of l x in 16 bits, and
// (H + (L >> 7) + 64) >> 7 is the result, where that split keeps every sum inside 16 bits (ZrPxSplitWeights). The
// row filters take these bodies when ZrPxAvx512Rows() held at their creation. Stateless; any thread.
#include <cstdint>

#include "ZrPxKernelForms.h"

// Whether the active kernel form is the AVX-512 one (which the processor then runs).
inline bool ZrPxAvx512Rows()
{
    return &ZrPx_ActiveKernels() == &ZrPxAvx512Form();
}

// aTaps (at most 16) weights split into aHigh and aLow, aWeights[i] = 128 aHigh[i] + aLow[i], so that over samples
// 0..255 the sums of aHigh[i] x_i and of aLow[i] x_i each stay within -32640..32640 (the positive and the negative
// parts of each half add up to at most 128). False when no such split was found: the caller takes its 16-bit body.
bool ZrPxSplitWeights(const int32_t* aWeights, int32_t aTaps, int8_t* aHigh, int8_t* aLow);

// One output row from aTaps rows (even, at least 2) of aBytes bytes, every byte filtered. aPairs: aTaps / 2 words of
// the high halves, then aTaps / 2 of the low ones; pair word j holds the weight of row 2j in its low byte and that of
// row 2j + 1 in its high byte. aStream: non-temporal stores where the destination is 64-byte aligned.
void ZrPxAvx512VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs,
                         int32_t aTaps, bool aStream);
