/*
 * Supplies the scalar form of the pixel kernels, the chunked passes that build compound kernels
 * out of a form's simpler ones, and the choice of the form in use. A pass takes the form as a
 * parameter and calls back through its table, so the same code serves whichever form is handed in.
 * The Mmx entry points ask ZrPx_ActiveKernels on each call, which follows an explicit selection if
 * there is one and the processor's abilities otherwise. That selection, one atomic index, is the
 * only state that changes; the scratch rows live on the stack.
 */
#include "ZrPxKernels.h"

#include <atomic>
#include <cstring>

#include "DrCpuInfo.h"
#include "ZrPxDirect.h"
#include "ZrPxTables.h"
#include "internal/ZrPxBytes.h"
#include "internal/ZrPxKernelForms.h"

namespace {

using ZrPxMmxRule::Convert;
using ZrPxMmxRule::Rgb;

using ZrPxBytes::Store16;

// Chroma must already be at full width, one Cb and one Cr per pixel. Luma 235 with neutral chroma
// 128 gives 255 in all three channels and is stored as 0x7FFF; bit 15 stays clear.
void PlainYuvTo1555(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const Rgb c = Convert(aY[i], aCb[i], aCr[i]);
        Store16(aDst + 2 * i, (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    }
}
void PlainYuvTo565(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const Rgb c = Convert(aY[i], aCb[i], aCr[i]);
        // Green keeps six bits here, so red moves up to bit 11 and white becomes 0xFFFF.
        Store16(aDst + 2 * i, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    }
}
void PlainYuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const Rgb c = Convert(aY[i], aCb[i], aCr[i]);
        uint8_t* d = aDst + 4 * i;
        d[0] = static_cast<uint8_t>(c.b);
        d[1] = static_cast<uint8_t>(c.g);
        d[2] = static_cast<uint8_t>(c.r);
        d[3] = static_cast<uint8_t>(c.g);
    }
}

// out_k = clamp((wk0 b0 + wk2 b2 + wk1 b1 + wk3 b3 + bias_k) >> 15), the sum wrapping in 32 bits and saturated to
// 16 bits before the clamp, as the SSE2 form computes it.
void PlainSplitPlanes(uint8_t* aOut0, uint8_t* aOut1, uint8_t* aOut2, const uint8_t* aSrc, int32_t aCount,
                      const void* aTable)
{
    const auto* t = static_cast<const uint8_t*>(aTable);
    // The table is made of 16-byte rows. Weights are signed 16-bit values, of which lanes 0 and 1
    // are read, and memcpy lets the table lie at any address.
    auto w = [t](int aRow, int aLane) {
        int16_t v;
        std::memcpy(&v, t + 16 * aRow + 2 * aLane, 2);
        return int32_t{v};
    };
    // A bias is the first 32-bit value of its row; it is returned unsigned so that the sum below
    // may wrap without undefined behaviour.
    auto bias = [t](int aRow) {
        int32_t v;
        std::memcpy(&v, t + 16 * aRow, 4);
        return uint32_t(v);
    };
    // (row of the weights of bytes 0 and 2, row of bytes 1 and 3, bias row) per output.
    const int rows[3][3] = {{0, 2, 6}, {1, 3, 7}, {4, 5, 7}};
    uint8_t* outs[3] = {aOut0, aOut1, aOut2};
    for (int32_t i = 0; i < aCount; ++i) {
        const uint8_t* p = aSrc + 4 * i;
        for (int k = 0; k < 3; ++k) {
            const uint32_t sum = uint32_t(w(rows[k][0], 0) * p[0] + w(rows[k][0], 1) * p[2]) +
                                 uint32_t(w(rows[k][1], 0) * p[1] + w(rows[k][1], 1) * p[3]) + bias(rows[k][2]);
            // The sum is taken as signed again before the shift, so a negative result clamps to 0
            // instead of turning into a large value. A single weight of 16384 on a byte of 200
            // with bias 16384 gives 3293184 >> 15 = 100.
            outs[k][i] = static_cast<uint8_t>(ZrPxMmxRule::Byte(ZrPxMmxRule::Sat16(int32_t(sum) >> 15)));
        }
    }
}

// Repeats the last sample for an index past the end. The count must be at least 1, and negative
// indices are not caught.
inline uint8_t At(const uint8_t* aSrc, int32_t aCount, int32_t aIndex)
{
    return aSrc[aIndex < aCount ? aIndex : aCount - 1];
}

// aLength counts outputs, not sources. Even outputs copy a sample, odd ones average it with the
// next, rounding up: samples 10, 21 and length 4 give 10, 16, 21, 21, the last sample standing in
// for its missing neighbour.
void PlainChromaUp2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t n = (aLength + 1) / 2;
    for (int32_t i = 0; i < aLength; ++i) {
        const int32_t j = i >> 1;
        aDst[i] = (i & 1) ? static_cast<uint8_t>((aSrc[j] + At(aSrc, n, j + 1) + 1) >> 1) : aSrc[j];
    }
}

void PlainChromaUp4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t n = (aLength + 3) / 4;
    for (int32_t i = 0; i < aLength; ++i) {
        const int32_t j = i >> 2;
        const int a = aSrc[j], b = At(aSrc, n, j + 1);
        // Weight of the sample, weight of the next one, rounding term. Samples 10 and 20 give 10,
        // 13, 15, 18.
        static constexpr int kWeights[4][3] = {{4, 0, 0}, {3, 1, 2}, {2, 2, 2}, {1, 3, 2}};
        const int* k = kWeights[i & 3];
        aDst[i] = static_cast<uint8_t>((k[0] * a + k[1] * b + k[2]) >> 2);
    }
}

// Only the low byte of the phase counts, and it merely chooses between weights 3:1 and 1:3. With
// rows of 100 and 200, phase 64 gives 125 and phase 192 gives 175.
void PlainRowsInterp2(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    const bool lower = (aPhase & 0xFF) >= 128;
    for (int32_t i = 0; i < aCount; ++i) {
        aDst[i] = static_cast<uint8_t>(lower ? (aA[i] + 3 * aB[i] + 2) >> 2 : (3 * aA[i] + aB[i] + 2) >> 2);
    }
}

void PlainRowsInterp4(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    // The result is 0 to 7, so the lower row never gets full weight and phase 0 returns the upper
    // row unchanged. Phase 160 gives 5: rows of 100 and 200 then yield (300 + 1000 + 4) >> 3 =
    // 163.
    const int e = (aPhase & 0xFF) >> 5; // eighths toward the lower row
    for (int32_t i = 0; i < aCount; ++i) {
        aDst[i] = static_cast<uint8_t>(((8 - e) * aA[i] + e * aB[i] + 4) >> 3);
    }
}

// Recursive noise filter working in place: the output replaces both the pixel and its history, so
// the history row must be kept between calls. Differences above aHigh pass as real changes,
// middling ones lean to the new pixel and small ones to the history.
void PlainNoiseRow(uint8_t* aPixels, uint8_t* aHistory, int32_t aCount, int16_t aLow, int16_t aHigh)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const int c = aPixels[i], h = aHistory[i];
        const int d = c > h ? c - h : h - c;
        // The factor 21845 / 65536 is just under a third, so exact thirds land one lower: history
        // 90 and pixel 120 give 109, not 110. A difference equal to a threshold falls into the
        // smoother case below it.
        const int out = d > aHigh ? c : (d > aLow ? ((h + 2 * c) * 21845) >> 16 : (3 * h + c + 2) >> 2);
        aPixels[i] = static_cast<uint8_t>(out);
        aHistory[i] = static_cast<uint8_t>(out);
    }
}

void PlainSplit8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    for (int32_t x = 0; x < aCount; ++x) {
        const ZrPxTables::Ycc c = ZrPxTables::FromRgb(aSrc[4 * x + 2], aSrc[4 * x + 1], aSrc[4 * x]);
        aY[x] = c.y;
        aCb[x] = c.cb;
        aCr[x] = c.cr;
    }
}

// Luma sits at bytes 0 and 2 of each four-byte group, or at 1 and 3 when aUyvy is set; chroma
// takes the other two, Cb first. For an odd count the last group is still read for both chroma
// bytes, but its second luma is not written.
void PlainSplitPacked422(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount, int32_t aUyvy)
{
    const int y0 = aUyvy ? 1 : 0;
    for (int32_t p = 0; p < (aCount + 1) / 2; ++p) {
        const uint8_t* g = aSrc + 4 * int64_t{p};
        aY[2 * p] = g[y0];
        if (2 * p + 1 < aCount) {
            aY[2 * p + 1] = g[y0 + 2];
        }
        aCb[p] = g[1 - y0];
        aCr[p] = g[3 - y0];
    }
}

inline int Clamped(const uint8_t* aC, int32_t aN, int32_t aI)
{
    return aC[aI < 0 ? 0 : (aI >= aN ? aN - 1 : aI)];
}

// Weights 1, 2, 1 centred on the even samples, so chroma stays aligned with the left pixel of each
// pair. Samples 10, 20, 30, 40 give 13 and 30; the first uses sample 0 as its own left neighbour.
void PlainChromaDown2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    for (int32_t k = 0; k < (aLength + 1) / 2; ++k) {
        const int32_t i = 2 * k;
        aDst[k] = static_cast<uint8_t>(
            (Clamped(aSrc, aLength, i - 1) + 2 * aSrc[i] + Clamped(aSrc, aLength, i + 1) + 2) >> 2);
    }
}

// Weights 1, 3, 3, 1 place the result midway between the second and third rows. All four pointers
// must be readable, as no edge is handled here; 0, 80, 160, 240 give 120.
void PlainRowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    for (int32_t i = 0; i < aCount; ++i) {
        aDst[i] = static_cast<uint8_t>((aRows[0][i] + 3 * aRows[1][i] + 3 * aRows[2][i] + aRows[3][i] + 4) >> 3);
    }
}

// Each byte a + floor((b - a) f16 / 65536), f16 the upper 16 bits of the position's fraction.
void PlainStretchRow8888(uint8_t* aOut, const uint8_t* aRow, int32_t aCount, int64_t aPosition, int64_t aStep)
{
    for (int32_t i = 0; i < aCount; ++i, aPosition += aStep) {
        // Positions are 32.32 fixed point. The pixel to the right is read even when the fraction
        // is zero, so the row must extend one pixel past the last whole position.
        const uint8_t* p = aRow + 4 * (aPosition >> 32);
        const int f = static_cast<int>(static_cast<uint32_t>(aPosition) >> 16);
        for (int ch = 0; ch < 4; ++ch) {
            aOut[4 * i + ch] = static_cast<uint8_t>(p[ch] + ((int32_t(p[4 + ch] - p[ch]) * f) >> 16));
        }
    }
}

// f8 0: A; below 128: A + ceil((B - A) f8 / 256); from 128: B + ceil((A - B) (256 - f8) / 256); all four bytes.
void PlainBlend8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aF8)
{
    for (int32_t i = 0; i < 4 * aCount; ++i) {
        const int a = aA[i], b = aB[i];
        // At 128 the result is the mean rounded up whichever row comes first: 10 with 13 and 13
        // with 10 both give 12. The shifts rely on negative products rounding downward.
        int v = a;
        if (aF8 != 0 && aF8 < 128) {
            v = a - (((a - b) * aF8) >> 8);
        } else if (aF8 >= 128) {
            v = b - (((b - a) * (256 - aF8)) >> 8);
        }
        aOut[i] = static_cast<uint8_t>(v);
    }
}

// This wrapper and those after it bind a shared pass to the plain table. A pass must not call the
// entry it implements, or the call would recurse without end.
void PlainHalve8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t /*aNext*/)
{
    ZrPxHalve8888Passes(g_ZrPxPlainForm, aOut, aA, aB, aCount);
}

void PlainYuvRowsTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount, int32_t aPhase)
{
    ZrPxYuvRowsTo8888Passes(g_ZrPxPlainForm, aDst, aY, aRows, aCount, aPhase);
}

void PlainYuvRowPairTo8888(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                           const uint8_t* const* aRows, int32_t aCount, int64_t /*aNext*/)
{
    ZrPxYuvRowPairTo8888Rows(g_ZrPxPlainForm, aDst0, aDst1, aY0, aY1, aRows, aCount);
}

void PlainSplitDown8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    ZrPxSplitDown8888Passes(g_ZrPxPlainForm, aY, aCb, aCr, aSrc, aCount, 0);
}

void PlainSplitPacked420(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                         int32_t aCount, int32_t aUyvy)
{
    ZrPxSplitPacked420Plain(aY1, aY2, aCb, aCr, aRows, aCount, aUyvy, 0);
}

void PlainSplitDown888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    ZrPxSplitDown888Passes(g_ZrPxPlainForm, aY, aCb, aCr, aSrc, aCount, 0);
}

// A value of -1 means no explicit selection, and the processor decides.
std::atomic<int> g_nSelectedForm{-1};

} // namespace

// Averages 2 x 2 blocks: each row is sampled midway between pixels 2i and 2i + 1, then the two
// rows are blended equally. The first step rounds down and the second up: 10, 13 over 20, 23 give
// 11 and 21, then 16. Both source rows need 2 * aCount pixels.
void ZrPxHalve8888Passes(const ZrPxKernelForm& aForm, uint8_t* aOut, const uint8_t* aA, const uint8_t* aB,
                         int32_t aCount)
{
    constexpr int32_t kChunk = 64;
    alignas(32) uint8_t a[4 * kChunk], b[4 * kChunk];
    constexpr int64_t kTwo = int64_t{2} << 32, kHalf = int64_t{1} << 31;
    for (int32_t i = 0; i < aCount; i += kChunk) {
        const int32_t count = aCount - i < kChunk ? aCount - i : kChunk;
        // The start is counted from the beginning of the row, not of the chunk, so the row
        // pointers stay unmoved: the second chunk starts at 128.5.
        const int64_t start = int64_t{2 * i} * (int64_t{1} << 32) + kHalf;
        aForm.pfnStretchRow8888(a, aA, count, start, kTwo);
        aForm.pfnStretchRow8888(b, aB, count, start, kTwo);
        aForm.pfnBlend8888(aOut + 4 * int64_t{i}, a, b, count, 128);
    }
}

// aFrom lets a caller continue a row whose first pixels are done. It must be even, because x / 2
// addresses the chroma outputs and the chunk's even positions must match the row's.
void ZrPxSplitDown8888Passes(const ZrPxKernelForm& aForm, uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc,
                             int32_t aCount, int32_t aFrom)
{
    // A chunk after the first is split from two pixels before it, so that its first sample sees its left neighbour
    // and the halving keeps the split's even positions; those two lumas are written again with the same bytes. The
    // chunks are long, as whole rows were: each chunk's ends take the forms' slower single-pixel paths (chunks of 64
    // pixels took the AVX2 form 70 % longer over XRGB8888 to I420).
    constexpr int32_t kChunk = 2048;
    alignas(32) uint8_t cb[kChunk + 2], cr[kChunk + 2], down[kChunk / 2 + 1];
    for (int32_t x = aFrom; x < aCount; x += kChunk) {
        const int32_t start = x > 0 ? x - 2 : 0;
        // Comparing the remainder avoids overflow in x + kChunk near the end of the range. As the
        // chunk length is even, the last chroma sample of a full chunk finds its right neighbour
        // inside it.
        const int32_t end = aCount - x > kChunk ? x + kChunk : aCount;
        aForm.pfnSplit8888(aY + start, cb, cr, aSrc + 4 * int64_t{start}, end - start);
        if (start == x) {
            aForm.pfnChromaDown2(aCb + x / 2, cb, end - start);
            aForm.pfnChromaDown2(aCr + x / 2, cr, end - start);
            continue;
        }
        // The first output belongs to pixel x - 2 and lacks its true left neighbour, so it is
        // dropped. For x = 2048 and end = 2055, nine pixels give five outputs, of which the last
        // four are kept.
        const size_t outputs = static_cast<size_t>(end - x + 1) / 2;
        aForm.pfnChromaDown2(down, cb, end - start);
        std::memcpy(aCb + x / 2, down + 1, outputs);
        aForm.pfnChromaDown2(down, cr, end - start);
        std::memcpy(aCr + x / 2, down + 1, outputs);
    }
}

// Takes luma from the two middle rows and chroma from all four, with the weights of
// PlainRowsDown2. A null luma pointer skips that row while chroma is still made from it. aFrom
// must be even, since chroma resumes at aFrom / 2.
void ZrPxSplitPacked420Plain(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                             int32_t aCount, int32_t aUyvy, int32_t aFrom)
{
    const int y0 = aUyvy ? 1 : 0;
    uint8_t* const luma[2] = {aY1, aY2};
    for (int r = 0; r < 2; ++r) {
        if (luma[r] == nullptr) {
            continue;
        }
        for (int32_t x = aFrom; x < aCount; ++x) {
            luma[r][x] = aRows[1 + r][2 * x + y0];
        }
    }
    for (int32_t p = aFrom / 2; p < (aCount + 1) / 2; ++p) {
        for (int c = 0; c < 2; ++c) {
            // For p = 3 this addresses bytes 13 and 15, or 12 and 14 when aUyvy is set.
            const int at = 4 * p + 2 * c + 1 - y0;
            const int sum = aRows[0][at] + 3 * aRows[1][at] + 3 * aRows[2][at] + aRows[3][at] + 4;
            (c == 0 ? aCb : aCr)[p] = static_cast<uint8_t>(sum >> 3);
        }
    }
}

// Widens each chunk to four bytes per pixel and passes it to the form's own pfnSplitDown8888, so a
// faster version of that entry is used here too. aFrom must be even.
void ZrPxSplitDown888Passes(const ZrPxKernelForm& aForm, uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc,
                            int32_t aCount, int32_t aFrom)
{
    // As the passes above: a chunk after the first starts two pixels early, and its first sample is dropped.
    constexpr int32_t kChunk = 1024;
    alignas(32) uint8_t pixels[4 * (kChunk + 2)], cb[kChunk / 2 + 1], cr[kChunk / 2 + 1];
    for (int32_t x = aFrom; x < aCount; x += kChunk) {
        const int32_t start = x > 0 ? x - 2 : 0;
        const int32_t end = aCount - x > kChunk ? x + kChunk : aCount;
        aForm.pfn888To8888(pixels, 4 * (end - start), aSrc + 3 * int64_t{start}, 3 * (end - start), end - start, 1);
        aForm.pfnSplitDown8888(aY + start, cb, cr, pixels, end - start);
        const size_t outputs = static_cast<size_t>(end - x + 1) / 2, skip = start == x ? 0 : 1;
        std::memcpy(aCb + x / 2, cb + skip, outputs);
        std::memcpy(aCr + x / 2, cr + skip, outputs);
    }
}

// aRows holds the upper and lower Cb rows, then the upper and lower Cr rows, all at half width.
// Each chunk is interpolated vertically first and then doubled in width, so the vertical step
// handles half as many samples.
void ZrPxYuvRowsTo8888Passes(const ZrPxKernelForm& aForm, uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows,
                             int32_t aCount, int32_t aPhase)
{
    constexpr int32_t kChunk = 64;
    alignas(32) uint8_t vertical[2][kChunk / 2 + 1], across[2][kChunk + 1];
    for (int32_t x = 0; x < aCount; x += kChunk) {
        // A chunk before the last doubles one output further, so that its last odd output sees the next sample.
        const int32_t count = aCount - x < kChunk ? aCount - x : kChunk;
        const int32_t length = aCount - x > kChunk ? kChunk + 1 : count;
        // The chunk start is a multiple of 64, so j is exact. A length of 65 needs 33 samples,
        // which is what the scratch rows hold.
        const int32_t samples = (length + 1) / 2, j = x / 2;
        for (int c = 0; c < 2; ++c) {
            aForm.pfnRowsInterp2(vertical[c], aRows[2 * c] + j, aRows[2 * c + 1] + j, samples, aPhase);
            aForm.pfnChromaUp2(across[c], vertical[c], length);
        }
        aForm.pfnYuvTo8888(aDst + 4 * int64_t{x}, aY + x, across[0], across[1], count);
    }
}

// Both luma rows lie between the same two chroma rows: phase 64 weights the upper chroma row 3:1
// for the first, and 192 the lower one for the second.
void ZrPxYuvRowPairTo8888Rows(const ZrPxKernelForm& aForm, uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0,
                              const uint8_t* aY1, const uint8_t* const* aRows, int32_t aCount)
{
    aForm.pfnYuvRowsTo8888(aDst0, aY0, aRows, aCount, 64);
    aForm.pfnYuvRowsTo8888(aDst1, aY1, aRows, aCount, 192);
}

// The entries are matched to the struct by position. Neighbours often share a signature, so a
// swapped pair would compile and silently convert to the wrong format.
const ZrPxKernelForm g_ZrPxPlainForm = {
    "plain",
    &PlainYuvTo1555,
    &PlainYuvTo565,
    &PlainYuvTo8888,
    &ZrPx_Repack555To565,
    &ZrPx_Repack565To555,
    &ZrPx_Repack555To8888,
    &ZrPx_Repack565To8888,
    &ZrPx_Repack888To8888,
    &ZrPx_Repack8888To555,
    &ZrPx_Repack8888To565,
    &ZrPx_Repack8888To888,
    &ZrPx_Repack888To555,
    &ZrPx_Repack888To565,
    &PlainSplitPlanes,
    &PlainChromaUp2,
    &PlainChromaUp4,
    &PlainRowsInterp2,
    &PlainRowsInterp4,
    &PlainNoiseRow,
    &PlainSplit8888,
    &PlainChromaDown2,
    &PlainRowsDown2,
    &PlainStretchRow8888,
    &PlainBlend8888,
    &PlainHalve8888,
    &PlainYuvRowsTo8888,
    &PlainYuvRowPairTo8888,
    &PlainSplitDown8888,
    &PlainSplitPacked422,
    &PlainSplitDown888,
    &PlainSplitPacked420,
};

// Returns null for an unknown number and for an AVX form the processor cannot run; the first three
// forms are returned without a processor test.
const ZrPxKernelForm* ZrPx_GetKernelForm(int aForm)
{
    switch (aForm) {
    case ZR_PX_FORM_PLAIN:
        return &g_ZrPxPlainForm;
    case ZR_PX_FORM_SSE2:
        return &g_ZrPxSse2Form;
    case ZR_PX_FORM_SSSE3:
        return &g_ZrPxSsse3Form;
    case ZR_PX_FORM_AVX2:
        return ZrPxHasAvx2() ? &ZrPxAvx2Form() : nullptr;
    case ZR_PX_FORM_AVX2_WIDE:
        return ZrPxHasAvx2() ? &ZrPxAvx2WideForm() : nullptr;
    case ZR_PX_FORM_AVX512:
        return ZrPxHasAvx2() && ZrPxHasAvx512() ? &ZrPxAvx512Form() : nullptr;
    default:
        return nullptr;
    }
}

const ZrPxKernelForm& ZrPx_ActiveKernels()
{
    const int selected = g_nSelectedForm.load(std::memory_order_relaxed);
    if (selected >= 0) {
        // This cannot be null, because ZrPx_SelectKernelForm stores only numbers for which a form
        // was returned. Relaxed order is enough, as no other data is published with the index.
        return *ZrPx_GetKernelForm(selected);
    }
    const int32_t level = Zr_GetCpuLevel();
    if (level <= 0) {
        return g_ZrPxPlainForm;
    }
    // Levels 1 to 5 take SSE2; from 6 up SSSE3 is the least that is chosen.
    if (level < 6) {
        return g_ZrPxSse2Form;
    }
    // The record may only take away what this processor runs.
    const uint32_t record = Zr_GetCpuVectorRecord();
    if (!ZrPxHasAvx2() || (record & ZR_CPU_VECTOR_AVX2) == 0) {
        return g_ZrPxSsse3Form;
    }
    // Tested before AVX-512, so a record with both bits set still gets the plain AVX2 form.
    if (record & ZR_CPU_VECTOR_SPLITS256) {
        return ZrPxAvx2Form();
    }
    return ZrPxHasAvx512() && (record & ZR_CPU_VECTOR_AVX512) ? ZrPxAvx512Form() : ZrPxAvx2WideForm();
}

// A number that yields no form clears the selection instead of keeping the previous one, so
// automatic choice resumes.
void ZrPx_SelectKernelForm(int aForm)
{
    g_nSelectedForm.store(ZrPx_GetKernelForm(aForm) ? aForm : -1, std::memory_order_relaxed);
}

#define ZR_PX_YUV_ARGS uint8_t *aDst, const uint8_t *aY, const uint8_t *aCb, const uint8_t *aCr, int32_t aCount
#define ZR_PX_ROW_ARGS \
    uint8_t *aDst, int32_t aDstPitch, const uint8_t *aSrc, int32_t aSrcPitch, int32_t aWidth, int32_t aRows
// Must name the parameters of ZR_PX_ROW_ARGS in the same order; exchanged pitches or sizes would
// still compile.
#define ZR_PX_ROW_PASS aDst, aDstPitch, aSrc, aSrcPitch, aWidth, aRows

// The form is looked up anew at each call, so a selection takes effect from the next call on.
void ZrPx_MmxYuvTo1555(ZR_PX_YUV_ARGS)
{
    ZrPx_ActiveKernels().pfnYuvTo1555(aDst, aY, aCb, aCr, aCount);
}
void ZrPx_MmxYuvTo565(ZR_PX_YUV_ARGS)
{
    ZrPx_ActiveKernels().pfnYuvTo565(aDst, aY, aCb, aCr, aCount);
}
void ZrPx_MmxYuvTo8888(ZR_PX_YUV_ARGS)
{
    ZrPx_ActiveKernels().pfnYuvTo8888(aDst, aY, aCb, aCr, aCount);
}
void ZrPx_Mmx555To565(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn555To565(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx565To555(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn565To555(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx555To8888(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn555To8888(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx565To8888(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn565To8888(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx888To8888(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn888To8888(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx8888To555(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn8888To555(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx8888To565(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn8888To565(ZR_PX_ROW_PASS);
}
void ZrPx_Mmx8888To888(ZR_PX_ROW_ARGS)
{
    ZrPx_ActiveKernels().pfn8888To888(ZR_PX_ROW_PASS);
}
// Goes straight to the SSE2 table and ignores both the selection and the processor level.
void ZrPx_Sse2SplitPlanes(uint8_t* aOut0, uint8_t* aOut1, uint8_t* aOut2, const uint8_t* aSrc, int32_t aCount,
                          const void* aTable)
{
    g_ZrPxSse2Form.pfnSplitPlanes(aOut0, aOut1, aOut2, aSrc, aCount, aTable);
}
