/*
 * Converts single rows between pixel layouts: picking one byte out of each group, swapping byte
 * pairs, interleaving chroma, packing 4:2:2 and 32-bit pixels, dropping the fourth byte, and going
 * between bytes and floats. The row functions share one signature, so that a rule can hold a plain
 * form and, where there is one, a faster form beside it. The SSE2 forms handle whole blocks of 16
 * and give the index where they stopped to the same helper the plain form uses, which keeps both
 * results equal. The rules also give the source count and output row size, and the last lines tie
 * each rule to a stage class.
 */
#include "ZrPxPackStages.h"

#include <emmintrin.h>

#include <cstring>

#include "ZrPxKernels.h"

namespace {

inline __m128i Load(const uint8_t* aAt)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt));
}
inline void Store(uint8_t* aAt, __m128i aV)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), aV);
}

// Keeps byte aK of each group of aStep bytes. A start other than 0 is for the SSE2 forms, which
// leave their last columns to it.
void PickPlainFrom(uint8_t* aOut, const uint8_t* aIn, int32_t aStep, int32_t aK, int32_t aFirst, int32_t aCount)
{
    for (int32_t i = aFirst; i < aCount; ++i) {
        aOut[i] = aIn[aStep * i + aK];
    }
}
void Pick2Plain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t aK)
{
    PickPlainFrom(aOut, aIn[0], 2, aK, 0, aCount);
}
void Pick4Plain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t aK)
{
    PickPlainFrom(aOut, aIn[0], 4, aK, 0, aCount);
}
// Each step reads 32 bytes for 16 results and runs only while 16 columns remain, so it does not
// read past 2 x aCount bytes. Loads and stores are unaligned, so the rows may start anywhere.
void Pick2Simd(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t aK)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        __m128i a = Load(aIn[0] + 2 * i), b = Load(aIn[0] + 2 * i + 16);
        // On little-endian x86 byte 0 is the low half of a 16-bit word. Masking or shifting leaves
        // 0..255, so the saturating pack below changes no value.
        if (aK == 0) {
            a = _mm_and_si128(a, low);
            b = _mm_and_si128(b, low);
        } else {
            a = _mm_srli_epi16(a, 8);
            b = _mm_srli_epi16(b, 8);
        }
        Store(aOut + i, _mm_packus_epi16(a, b));
    }
    PickPlainFrom(aOut, aIn[0], 2, aK, i, aCount);
}
void Pick4Simd(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t aK)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i shift = _mm_cvtsi32_si128(8 * aK);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        __m128i w[4];
        for (int k = 0; k < 4; ++k) {
            // For bytes 10, 20, 30, 40 (hex) and aK = 2, the word 40302010 shifted right by 16 and
            // masked gives 30. Values this small pass both packs unchanged.
            w[k] = _mm_and_si128(_mm_srl_epi32(Load(aIn[0] + 4 * i + 16 * k), shift), low);
        }
        Store(aOut + i, _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3])));
    }
    PickPlainFrom(aOut, aIn[0], 4, aK, i, aCount);
}

// An odd last byte has no partner and is copied: 1 2 3 4 5 becomes 2 1 4 3 5. aFirst must be even,
// or the pairs would shift by one.
void SwapFrom(uint8_t* aOut, const uint8_t* aIn, int32_t aFirst, int32_t aBytes)
{
    int32_t j = aFirst;
    for (; j + 1 < aBytes; j += 2) {
        const uint8_t a = aIn[j];
        aOut[j] = aIn[j + 1];
        aOut[j + 1] = a;
    }
    if (j < aBytes) {
        aOut[j] = aIn[j];
    }
}
// The column count is ignored; the length comes from the last argument, in bytes, the same value
// ParamLine reports as the row size.
void SwapPlain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t, int32_t aBytes)
{
    SwapFrom(aOut, aIn[0], 0, aBytes);
}
void SwapSimd(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t, int32_t aBytes)
{
    int32_t j = 0;
    for (; j + 16 <= aBytes; j += 16) {
        const __m128i v = Load(aIn[0] + j);
        Store(aOut + j, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
    SwapFrom(aOut, aIn[0], j, aBytes);
}

void InterleaveFrom(uint8_t* aOut, const uint8_t* aCb, const uint8_t* aCr, int32_t aFirst, int32_t aCount)
{
    for (int32_t i = aFirst; i < aCount; ++i) {
        aOut[2 * i] = aCb[i];
        aOut[2 * i + 1] = aCr[i];
    }
}
void InterleavePlain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    InterleaveFrom(aOut, aIn[0], aIn[1], 0, aCount);
}
void InterleaveSimd(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m128i cb = Load(aIn[0] + i), cr = Load(aIn[1] + i);
        // The low unpack pairs samples 0-7 and the high one samples 8-15, so 16 samples of each
        // plane fill 32 output bytes in order.
        Store(aOut + 2 * i, _mm_unpacklo_epi8(cb, cr));
        Store(aOut + 2 * i + 16, _mm_unpackhi_epi8(cb, cr));
    }
    InterleaveFrom(aOut, aIn[0], aIn[1], i, aCount);
}

// Pairs of pixels from aFirstPair on; an odd width's last group repeats its luma in the position past the row.
template <bool Uyvy>
void Pack422From(uint8_t* aOut, const uint8_t* const* aIn, int32_t aFirstPair, int32_t aCount)
{
    const uint8_t* y = aIn[0];
    // A width of 5 gives three groups, the last with y[4] twice, so both chroma rows must hold
    // (aCount + 1) / 2 samples.
    for (int32_t j = aFirstPair; 2 * j < aCount; ++j) {
        const uint8_t y0 = y[2 * j], y1 = 2 * j + 1 < aCount ? y[2 * j + 1] : y0;
        uint8_t* d = aOut + 4 * j;
        if (Uyvy) {
            d[0] = aIn[1][j];
            d[1] = y0;
            d[2] = aIn[2][j];
            d[3] = y1;
        } else {
            d[0] = y0;
            d[1] = aIn[1][j];
            d[2] = y1;
            d[3] = aIn[2][j];
        }
    }
}
template <bool Uyvy>
void Pack422Plain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    Pack422From<Uyvy>(aOut, aIn, 0, aCount);
}
template <bool Uyvy>
void Pack422Simd(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    int32_t x = 0;
    for (; x + 16 <= aCount; x += 16) {
        const __m128i y = Load(aIn[0] + x);
        // Sixteen luma samples share eight of each chroma, so only 8 bytes are loaded per chroma
        // row; a full 16-byte load could run past its end.
        const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(aIn[1] + x / 2)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aIn[2] + x / 2)));
        Store(aOut + 2 * x, Uyvy ? _mm_unpacklo_epi8(uv, y) : _mm_unpacklo_epi8(y, uv));
        Store(aOut + 2 * x + 16, Uyvy ? _mm_unpackhi_epi8(uv, y) : _mm_unpackhi_epi8(y, uv));
    }
    // x is a multiple of 16, so x / 2 is the exact pair where the blocks ended.
    Pack422From<Uyvy>(aOut, aIn, x / 2, aCount);
}

// Source 1 goes into the first byte and source 0 into the second: sources 100, 50, 200 give 50,
// 100, 200, 255.
void PackXvyu(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        aOut[4 * i] = aIn[1][i];
        aOut[4 * i + 1] = aIn[0][i];
        aOut[4 * i + 2] = aIn[2][i];
        aOut[4 * i + 3] = 255;
    }
}

void DropPlain(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        // Copies three bytes rather than a whole word, so the last pixel does not write past 3 x
        // aCount bytes.
        std::memcpy(aOut + 3 * i, aIn[0] + 4 * i, 3);
    }
}
void DropKernel(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    ZrPx_Mmx8888To888(aOut, 0, aIn[0], 0, aCount, 1);
}

void ByteToFloat(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    const float f = 1.0f / 255.0f;
    for (int32_t i = 0; i < aCount; ++i) {
        const float v = float(aIn[0][i]) * f;
        std::memcpy(aOut + 4 * i, &v, 4);
    }
}

// Copying the bytes avoids the alignment and aliasing rules that a cast to float* would break.
inline float LoadF(const uint8_t* aAt)
{
    float v;
    std::memcpy(&v, aAt, 4);
    return v;
}
void FloatToByte(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        aOut[i] = ZrPx_FloatToByte(LoadF(aIn[0] + 4 * i));
    }
}
// Reverses the colour order, since the floats come as R, G, B, A and the bytes go out as B, G, R,
// 0. The A float is not read.
void Float4ToXrgb(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint8_t* p = aIn[0] + 16 * i;
        aOut[4 * i] = ZrPx_FloatToByte(LoadF(p + 8));
        aOut[4 * i + 1] = ZrPx_FloatToByte(LoadF(p + 4));
        aOut[4 * i + 2] = ZrPx_FloatToByte(LoadF(p));
        aOut[4 * i + 3] = 0;
    }
}

// Must match what Pack422From writes: width 5 gives 3 groups of 4 bytes, 12 in all, including the
// repeated luma.
int64_t PairsLine(int32_t aWidth, int32_t)
{
    return int64_t{(aWidth + 1) >> 1} * 4;
}
int64_t ParamLine(int32_t, int32_t aBytes)
{
    return aBytes;
}

// aBytes is the output size per column; rows that cannot be sized that way pass 0 and a line
// function. A null aSimd means there is only the plain form.
constexpr ZrPxStageRule Rule(ZrPxStageRow aPlain, ZrPxStageRow aSimd, int32_t aSources, int32_t aLayout, int32_t aBytes,
                             int64_t (*aLine)(int32_t, int32_t) = nullptr)
{
    return {aPlain, aSimd, 1, aSources, 1, aLayout, -1, aBytes, aLine};
}

const ZrPxStageRule kPick2 = Rule(&Pick2Plain, &Pick2Simd, 1, ZR_PX_LAYOUT_BYTE, 1);
const ZrPxStageRule kPick4 = Rule(&Pick4Plain, &Pick4Simd, 1, ZR_PX_LAYOUT_BYTE, 1);
const ZrPxStageRule kSwap{&SwapPlain, &SwapSimd, 1, 1, 1, -1, -1, 0, &ParamLine};
const ZrPxStageRule kInterleave = Rule(&InterleavePlain, &InterleaveSimd, 2, ZR_PX_LAYOUT_PAIRS, 2);
const ZrPxStageRule kPackYuyv = Rule(&Pack422Plain<false>, &Pack422Simd<false>, 3, ZR_PX_LAYOUT_YUYV, 0, &PairsLine);
const ZrPxStageRule kPackUyvy = Rule(&Pack422Plain<true>, &Pack422Simd<true>, 3, ZR_PX_LAYOUT_UYVY, 0, &PairsLine);
const ZrPxStageRule kPackXvyu = Rule(&PackXvyu, nullptr, 3, ZR_PX_LAYOUT_32, 4);
const ZrPxStageRule kDrop = Rule(&DropPlain, &DropKernel, 1, ZR_PX_LAYOUT_888, 3);
const ZrPxStageRule kByteToFloat = Rule(&ByteToFloat, nullptr, 1, ZR_PX_LAYOUT_FLOAT, 4);
const ZrPxStageRule kFloatToByte = Rule(&FloatToByte, nullptr, 1, ZR_PX_LAYOUT_BYTE, 1);
const ZrPxStageRule kFloat4ToXrgb = Rule(&Float4ToXrgb, nullptr, 1, ZR_PX_LAYOUT_32, 4);

} // namespace

// Rounds 0.0-1.0 to 0..255 without a float-to-integer conversion. Under the default rounding mode
// a tie goes to the even number, so 0.5 (127.5) gives 128.
uint8_t ZrPx_FloatToByte(float aValue)
{
    // The 1.5 x 2^23 addition in extended precision, stored as a float: the nearest integer in the low bits.
    const float v = static_cast<float>(static_cast<long double>(aValue) * 255.0L + 12582912.0L);
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // The constant is the bit pattern of 12582912.0f, so the difference is the rounded integer:
    // 0.2 gives 51, 2.0 gives 510, and -0.2 gives -51, wrapped to 0xFFFFFFCD.
    const uint32_t m = bits - 0x4B400000u;
    // One unsigned comparison: 0..254 as they are; above, or a wrapped negative, 255 or 0.
    if (m < 255u) {
        return static_cast<uint8_t>(m);
    }
    // An exact 255 also ends here, as does 510; both give 255, while the wrapped -51 gives 0.
    return static_cast<int32_t>(m) > 0 ? 255 : 0;
}

// A new conversion needs a row function, a rule above and a line here.
ZR_PX_DEFINE_RULE_STAGE(ZrPxPick2Stage, kPick2)
ZR_PX_DEFINE_RULE_STAGE(ZrPxPick4Stage, kPick4)
ZR_PX_DEFINE_RULE_STAGE(ZrPxSwapPairsStage, kSwap)
ZR_PX_DEFINE_RULE_STAGE(ZrPxInterleaveStage, kInterleave)
ZR_PX_DEFINE_RULE_STAGE(ZrPxPackYuyvStage, kPackYuyv)
ZR_PX_DEFINE_RULE_STAGE(ZrPxPackUyvyStage, kPackUyvy)
ZR_PX_DEFINE_RULE_STAGE(ZrPxPackXvyuStage, kPackXvyu)
ZR_PX_DEFINE_RULE_STAGE(ZrPxDropFourthByteStage, kDrop)
ZR_PX_DEFINE_RULE_STAGE(ZrPxByteToFloatStage, kByteToFloat)
ZR_PX_DEFINE_RULE_STAGE(ZrPxFloatToByteStage, kFloatToByte)
ZR_PX_DEFINE_RULE_STAGE(ZrPxFloat4ToXrgbStage, kFloat4ToXrgb)
