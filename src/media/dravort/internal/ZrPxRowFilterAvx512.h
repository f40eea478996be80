#pragma once
// The AVX-512 bodies of the resampling row filters (internal to the runtime). They give the bytes of the integer
// filters, (8192 + sum of weight x sample) >> 14 clamped to 0..255, from weights split into signed bytes,
// w = 128 h + l: byte multiply-adds of two samples by two weights each give sums of h x and of l x in 16 bits, and
// (H + (L >> 7) + 64) >> 7 is the result, where that split keeps every sum inside 16 bits (ZrPxSplitWeights); the
// kept 32-bit linear rows keep their word multiply-adds. The row filters take these bodies when ZrPxAvx512Rows() held
// at their creation. Stateless; any thread.
#include <cstdint>

#include "internal/ZrPxKernelForms.h"

// How far ahead of its reads a kept packed-pair body asks for the source. Going down, a picture's source row comes
// from memory once, and the processor's own stream prefetch stops at each 4 KiB page (a 1920-pixel row crosses one or
// two): asked for a few lines ahead, the row and the start of the next one are on their way through the page change
// and while the vertical stage runs. 1-2 KiB measured best, 1080p to 720p about a sixth faster; going up (the
// linear body) it gained nothing. Past the row's end it only touches the cache.
constexpr int64_t kZrPxSourceAhead = 1024;
// How far ahead of its stores a vertical split body asks for the destination when it does not stream (as the AVX2
// kernels' vertical bodies).
constexpr int64_t kZrPxDestAhead = 1024;

// Whether the active kernel form is the AVX-512 one (which the processor then runs).
inline bool ZrPxAvx512Rows()
{
    return &ZrPx_ActiveKernels() == &ZrPxAvx512Form();
}

// aTaps (at most 16) weights split into aHigh and aLow, aWeights[i] = 128 aHigh[i] + aLow[i], so that over samples
// 0..255 the sums of aHigh[i] x_i and of aLow[i] x_i each stay within -32640..32640 (the positive and the negative
// parts of each half add up to at most 128). False when no such split was found: the caller takes its 16-bit body.
bool ZrPxSplitWeights(const int32_t* aWeights, int32_t aTaps, int8_t* aHigh, int8_t* aLow);
// The halves ZrPxSplitWeights tries, unchecked: the low ones from 0..127, the largest rounded up while their sum is
// over 128.
void ZrPxSplitHalves(const int32_t* aWeights, int32_t aTaps, int32_t* aHigh, int32_t* aLow);
// The same from aPairs packed pair words (ZrPx_PackWeightPairs: the lower tap's weight in the low half) aStride
// words apart.
bool ZrPxSplitPairWords(const int32_t* aWords, int32_t aPairs, int32_t aStride, int8_t* aHigh, int8_t* aLow);

// One output row from aTaps rows (even, at least 2) of aBytes bytes, every byte filtered. aPairs: aTaps / 2 words of
// the high halves, then aTaps / 2 of the low ones; pair word j holds the weight of row 2j in its low byte and that of
// row 2j + 1 in its high byte. aStream: non-temporal stores where the destination is 64-byte aligned.
void ZrPxAvx512VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs,
                         int32_t aTaps, bool aStream);

// For up to two tap pairs q: the bytes that one permute each gathers from 64 source bytes, as byte pairs of two taps,
// and the split weights beside them.
struct ZrPxSplitGather
{
    uint8_t gather[2][64];
    int8_t high[2][64];
    int8_t low[2][64];
};

// Sixteen outputs at a time of a 32-bit packed-pair row with 2 or 4 taps whose phases repeat every four outputs
// (steps of whole quarter samples), eight outputs gathered from 64 source bytes: slot 8 o + 2 c + t of pair q holds
// output o's tap 2 q + t in channel c.
struct ZrPxRepeatSplit
{
    ZrPxSplitGather eight;
    int64_t advance; // source bytes from one eight outputs to the next
    int32_t pairs; // tap pairs, 1 or 2; 0 where the split does not serve
};
// From the first nine outputs' source offsets (bytes) and the first four outputs' packed pair words (aPairs per
// output). False where their windows do not fit 64 bytes or a split does not hold (aSplit.pairs is then 0).
bool ZrPxBuildRepeatSplit(ZrPxRepeatSplit& aSplit, const int32_t* aOffsets, const int32_t* aPairWords, int32_t aPairs);
// Outputs from aSrc (the first output's first tap) on, while the 64 bytes each eight read lie within aEnd bytes of
// aSrc; returns the outputs done, a multiple of 16.
int32_t ZrPxAvx512Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd,
                               const ZrPxRepeatSplit& aSplit);

// aGroups groups of 32 outputs from their window starts and four window weights each, over a row of aWidth samples,
// in aLanes lanes (1: the 64 bytes of the body below; 4: the 16 bytes a lane of the AVX2 body, 8 outputs each): lane L
// of group g reads from aStart[aLanes g + L] on, as far right as the row lets it; aStart[aLanes g] is -1 where a
// lane's windows do not fit its bytes or a split does not hold. Returns the groups served.
int32_t ZrPxBuildPhaseGroups(ZrPxSplitGather* aGather, int32_t* aStart, int32_t aGroups, int32_t aLanes,
                             const int32_t* aStarts, const int16_t* aWeights, int32_t aWidth);
// Groups of 32 outputs of the 8-bit phase filters' four-sample windows, each group's windows within 64 source bytes
// from aStarts[g]: slot 2 o + t of pair q holds output o's window sample 2 q + t. Up to aGroups groups, 32 bytes
// each, until one whose start is -1; returns the groups done.
int32_t ZrPxAvx512PhaseGroups(uint8_t* aDst, const uint8_t* aSrc, int32_t aGroups, const int32_t* aStarts,
                              const ZrPxSplitGather* aGather);

// The kept 32-bit linear rows, (a (256 - f) + b f) >> 8 on every byte, 16 outputs from one 64-byte load. Per group of
// 16 outputs g of aOffsets (source bytes of each output's first pixel, aCount of them) and aWeights (16 bytes an
// output, its (256 - f, f) word pair first): aStarts[g], where its 64 bytes start (as far right as the row's last
// pixel lets them; -1 where the outputs do not fit them), and kZrPxLinearGroupBytes of aGroups: the permutes of its
// four registers of four outputs' (a, b) words, then the 16 outputs' word pairs.
constexpr int32_t kZrPxLinearGroupBytes = 320;
void ZrPxBuildLinearGroups(int32_t* aStarts, uint8_t* aGroups, const int32_t* aOffsets, const uint8_t* aWeights,
                           int32_t aCount);
// Up to aCount groups from aSrc, 64 bytes each, until one whose start is -1; returns the groups done.
int32_t ZrPxAvx512Linear32(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aStarts,
                           const uint8_t* aGroups);
