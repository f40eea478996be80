#pragma once
// The 256-bit forms of the split-weight row bodies (ZrPxRowFilterAvx512.h), for processors that run 32-byte
// operations whole but have no AVX-512: the same bytes from the same byte multiply-adds on weights split into signed
// bytes, 16 bytes a lane; and a 256-bit form of the kept 32-bit linear rows. The row filters take them when the AVX2
// 32-byte kernel form was active at their creation. Stateless; any thread.
#include <cstdint>

#include "internal/ZrPxKernelForms.h"
#include "internal/ZrPxRowFilterAvx512.h"

// Whether the active kernel form is the AVX2 32-byte one (which the processor then runs).
inline bool ZrPxAvx2WideRows()
{
    return &ZrPx_ActiveKernels() == &ZrPxAvx2WideForm();
}

// ZrPxAvx512VertSplit over whole 32-byte blocks, the last one ending at aBytes (it may write again bytes the one
// before wrote, the same values); nothing below 32 bytes. Returns the bytes done: aBytes, or 0.
int64_t ZrPxAvx2VertSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const int16_t* aPairs,
                          int32_t aTaps, bool aStream);

// A phase's weights split into signed bytes, w = 128 h + l, for rows whose high halves do not keep their sum within
// 16 bits (the positive lobes of a Lanczos or sharp cubic kernel add up past 128): the rows are paired so that each
// pair's byte multiply-add of the high halves stays exact, and the high sums wrap in 16 bits. Their true value lies in
// a range under 65536 wide, so adding bias (a multiple of 128, plus the rounding 64) makes it an unsigned word whose
// logical shift by 7, less unbias, is the result. taps is 0 where no such split holds.
struct ZrPxWrapSplit
{
    uint8_t order[16]; // the rows of pair j: order[2 j], order[2 j + 1]
    int16_t pairs[16]; // pair words as ZrPxAvx2VertSplit takes them (the high halves, then the low ones)
    int16_t bias;
    int16_t unbias;
    int32_t taps;
};
// From aTaps (even, at most 16) weights of one phase; false (aSplit.taps 0) where the split does not hold.
bool ZrPxBuildWrapSplit(ZrPxWrapSplit& aSplit, const int32_t* aWeights, int32_t aTaps);
// ZrPxAvx2VertSplit on a wrapping split: the same bytes as the 16-bit bodies; nothing below 32 bytes. Returns the
// bytes done: aBytes, or 0.
int64_t ZrPxAvx2VertWrapSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const ZrPxWrapSplit& aSplit,
                              bool aStream);
// The same 64 bytes a step with AVX-512, the last block masked: every byte of any length.
void ZrPxAvx512VertWrapSplit(uint8_t* aDst, const uint8_t* const* aRows, int64_t aBytes, const ZrPxWrapSplit& aSplit,
                             bool aStream);

// Eight outputs at a time of a 32-bit packed-pair row with 2 or 4 taps whose phases repeat every four outputs: lane L
// of a register holds outputs 2 L and 2 L + 1 of four, each tap pair's bytes from one 16-byte load a lane (the second
// output's pair within 8 bytes of the first's). Slot 8 o + 2 c + t of lane L: output 2 L + o's tap 2 q + t in channel
// c, gathered from the load of pair q.
struct ZrPxRepeatSplit2
{
    uint8_t gather[32];
    int8_t high[2][32];
    int8_t low[2][32];
    int64_t lane; // source bytes from output 0's window to output 2's
    int64_t advance; // source bytes from one four outputs to the next
    int32_t pairs; // tap pairs, 1 or 2; 0 where the split does not serve
};
// From the first five outputs' source offsets (bytes) and the first four outputs' packed pair words (aPairs per
// output). False where the second output of a lane starts more than 8 bytes after the first or a split does not hold
// (aSplit.pairs is then 0).
bool ZrPxBuildRepeatSplit2(ZrPxRepeatSplit2& aSplit, const int32_t* aOffsets, const int32_t* aPairWords,
                           int32_t aPairs);
// Outputs from aSrc (the first output's first tap) on, while the bytes each eight read lie within aEnd bytes of aSrc;
// returns the outputs done, a multiple of 8.
int32_t ZrPxAvx2Horz32Repeat(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int64_t aEnd,
                             const ZrPxRepeatSplit2& aSplit);

// The kept 32-bit packed-pair outputs of 2 to 4 tap pairs two to a register, output k in the low lane and k + 1 in
// the high one, with the arithmetic of the 16-byte kept body (the same bytes). aOffsets: each output's source offset;
// aKept: the kept body's weight vectors (aPairs an output, each its pair word four times). aWeights: room for
// (aCount + 1) / 2 x aPairs 32-byte vectors, 32-byte aligned, filled by ZrPxAvx2SpreadPairs. Eight outputs a step; returns the outputs done (a multiple of 8; none for
// other pair counts).
void ZrPxAvx2SpreadPairs(uint8_t* aWeights, const int32_t* aKept, int32_t aCount, int32_t aPairs);
int32_t ZrPxAvx2Horz32PairsTwo(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                               const uint8_t* aWeights, int32_t aPairs);

// ZrPxAvx512PhaseGroups with the groups built in four lanes (ZrPxBuildPhaseGroups): each lane's eight outputs from
// one 16-byte load at aStarts[4 g + L]. Up to aGroups groups, 32 bytes each, until one whose first start is -1;
// returns the groups done.
int32_t ZrPxAvx2PhaseGroups(uint8_t* aDst, const uint8_t* aSrc, int32_t aGroups, const int32_t* aStarts,
                            const ZrPxSplitGather* aGather);

// The kept 32-bit linear rows, (a (256 - f) + b f) >> 8 on every byte, two outputs to a register: aOffsets holds each
// output's source offset (bytes) and aPairs its (256 - f, f) word pair (4 bytes an output: with a 16-byte vector an
// output a 1920-pixel row's kept data left the first-level cache, 0.95 ms where this takes 0.86 for 720p to 1080p).
// Eight outputs a step while their 16-byte loads (8 bytes past each output's pixel pair) stay within the row's last
// pair; returns the outputs done.
int32_t ZrPxAvx2Linear32Kept(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, const int32_t* aOffsets,
                             const int32_t* aPairs);
