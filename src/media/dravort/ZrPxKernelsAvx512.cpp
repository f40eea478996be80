// The AVX-512 form: the AVX2 32-byte form with the XRGB8888 split and its chroma halving in one pass, by byte dot products,
// 64-byte four-row halving and stretch halving, and YCbCr and 4:2:0 rows to XRGB8888 thirty-two pixels a step with byte
// permutes for the chroma pairs and the pixels. Chosen only where the processor reports AVX-512 F, BW, VL, VNNI and
// VBMI.
#include <cstring>

#include "internal/DrAvx512Intrinsics.h"
#include "internal/DrTargetCode.h"
#include "internal/ZrPxKernelForms.h"

namespace {

// Byte indices of the permutes below: byte 2 (luma) or byte 3 (chroma) of the 32-bit lanes of two registers.
struct SplitIndices
{
    // Byte j of 0..31 (and again of 32..63): the luma of pixel j of the 32 in the two registers.
    uint8_t luma[64];
    // Bytes 0..15 the chroma of the even pixels of the 32, bytes 32..47 of the odd ones; 16..31 and 48..63 the same
    // again, which a second permute fills from the next 32 pixels.
    uint8_t chroma[64];
    // From the odd samples of the block before (table 0) and of this block (table 1), Cb in bytes 0..31 and Cr in
    // 32..63: each odd sample moved up one place, the block before's last one first.
    uint8_t previous[64];
};

constexpr SplitIndices MakeSplitIndices()
{
    SplitIndices s{};
    for (int j = 0; j < 64; ++j) {
        const int pixel = j & 31;
        s.luma[j] = static_cast<uint8_t>((pixel < 16 ? 0 : 64) + 4 * (pixel & 15) + 2);
        const int pairPixel = 2 * (j & 15) + (j >= 32 ? 1 : 0);
        s.chroma[j] = static_cast<uint8_t>((pairPixel < 16 ? 0 : 64) + 4 * (pairPixel & 15) + 3);
        const int half = j & 32, k = j & 31;
        s.previous[j] = static_cast<uint8_t>(k == 0 ? half + 31 : 64 + half + k - 1);
    }
    return s;
}

alignas(64) constexpr SplitIndices kSplit = MakeSplitIndices();

// Byte indices of the YCbCr-to-XRGB8888 permutes.
struct PixelIndices
{
    // The (Cb, Cr) pair of pixel i of 32 from [Cb | Cr] of 16 samples (table 0) and of their doublings (table 1).
    uint8_t chroma[64];
    // The (Cb, Cr) pair of pixel i from 32 Cb (table 0) and 32 Cr (table 1).
    uint8_t interleave[64];
    // Pixels 0..15 and 16..31 as bytes B, G, R, G from the packs [B | R] (table 0) and [G | G] (table 1) of each
    // 128-bit lane, which holds eight pixels.
    uint8_t pixels[2][64];
};

constexpr PixelIndices MakePixelIndices()
{
    PixelIndices s{};
    for (int i = 0; i < 32; ++i) {
        const int table = (i & 1) ? 64 : 0;
        s.chroma[2 * i] = static_cast<uint8_t>(table + i / 2);
        s.chroma[2 * i + 1] = static_cast<uint8_t>(table + 16 + i / 2);
        s.interleave[2 * i] = static_cast<uint8_t>(i);
        s.interleave[2 * i + 1] = static_cast<uint8_t>(64 + i);
        const int at = 16 * (i / 8) + i % 8;
        uint8_t* out = s.pixels[i / 16] + 4 * (i % 16);
        out[0] = static_cast<uint8_t>(at);
        out[1] = static_cast<uint8_t>(64 + at);
        out[2] = static_cast<uint8_t>(at + 8);
        out[3] = static_cast<uint8_t>(64 + at);
    }
    return s;
}

alignas(64) constexpr PixelIndices kPixels = MakePixelIndices();

DR_TARGET_BEGIN("avx512f,avx512bw,avx512vl,avx512vnni,avx512vbmi")

// Four signed byte multipliers, for bytes 0 to 3 (blue, green, red, the unused fourth) of every pixel.
inline __m512i Bytes4(int32_t aB0, int32_t aB1, int32_t aB2, int32_t aB3)
{
    return _mm512_set1_epi32(static_cast<int32_t>(uint32_t(uint8_t(aB0)) | uint32_t(uint8_t(aB1)) << 8 |
                                                  uint32_t(uint8_t(aB2)) << 16 | uint32_t(uint8_t(aB3)) << 24));
}

struct Sums16
{
    __m512i y, cb, cr;
};

// The rule's sums for sixteen pixels: c + 67584 by byte dot products over the base-256 digits of its multipliers,
// 256 (264 + 2B + 8G + 4R) + (-111B + 17G + 28R), its luma in byte 2 of 16 (c + 67584); Cb and Cr as
// 8312025B - 2363c + 0x80800000 and 10507932R - 2987c + 0x80800000 by 32-bit multiplies, which wrap as the rule's
// arithmetic does, each in byte 3. The constant terms ride on blue and red: (B | 0x2449800) 8312025 -
// (c + 67584) 2363 and (R | 0xBBBFA00) 10507932 - (c + 67584) 2987 are those sums (mod 2^32), and the ors are adds
// (the constants' low bytes are 0). Six multiplies where dot products over the chroma's digits took eight.
[[gnu::always_inline]] inline Sums16 Split16(__m512i aP)
{
    const __m512i high = _mm512_dpbusd_epi32(_mm512_set1_epi32(264), aP, Bytes4(2, 8, 4, 0));
    const __m512i c = _mm512_dpbusd_epi32(_mm512_slli_epi32(high, 8), aP, Bytes4(-111, 17, 28, 0));
    const __m512i low = _mm512_set1_epi32(0xFF);
    // (x & 0xFF) | k.
    const __m512i b = _mm512_ternarylogic_epi32(aP, low, _mm512_set1_epi32(0x2449800), 0xEA);
    const __m512i r = _mm512_ternarylogic_epi32(_mm512_srli_epi32(aP, 16), low, _mm512_set1_epi32(0xBBBFA00), 0xEA);
    const auto sum = [&](__m512i aX, int32_t aK, int32_t aM) {
        return _mm512_sub_epi32(_mm512_mullo_epi32(aX, _mm512_set1_epi32(aK)),
                                _mm512_mullo_epi32(c, _mm512_set1_epi32(aM)));
    };
    return {_mm512_slli_epi32(c, 4), sum(b, 8312025, 2363), sum(r, 10507932, 2987)};
}

// The average of each byte pair rounded down: the average rounded up less the low bit of a ^ b.
inline __m512i AvgDown(__m512i aA, __m512i aB)
{
    return _mm512_sub_epi8(_mm512_avg_epu8(aA, aB), _mm512_ternarylogic_epi32(aA, aB, _mm512_set1_epi8(1), 0x28));
}

// Sixty-four pixels' luma, and their chroma as even and odd samples ([Cb | Cr] each), from four registers of sixteen.
struct Split64
{
    __m512i luma, even, odd;
};

[[gnu::always_inline]] inline Split64 SplitBlock(__m512i aP0, __m512i aP1, __m512i aP2, __m512i aP3, __m512i aLumaIndex,
                                                 __m512i aChromaIndex)
{
    const Sums16 s0 = Split16(aP0), s1 = Split16(aP1), s2 = Split16(aP2), s3 = Split16(aP3);
    const auto pick = [&](__m512i Sums16::*aPlane, __m512i aIndex, __mmask8 aSecond) {
        return _mm512_mask_blend_epi64(aSecond, _mm512_permutex2var_epi8(s0.*aPlane, aIndex, s1.*aPlane),
                                       _mm512_permutex2var_epi8(s2.*aPlane, aIndex, s3.*aPlane));
    };
    const __m512i cb = pick(&Sums16::cb, aChromaIndex, 0xCC), cr = pick(&Sums16::cr, aChromaIndex, 0xCC);
    return {pick(&Sums16::y, aLumaIndex, 0xF0), _mm512_inserti64x4(cb, _mm512_castsi512_si256(cr), 1),
            _mm512_shuffle_i64x2(cb, cr, 0xEE)};
}

// Sixty-four pixels a step, the last up to 63 read and written through masks: the sums of four registers of sixteen
// pixels permuted to their bytes, then the halving (c[2k - 1] + 2 c[2k] + c[2k + 1] + 2) >> 2 as the average rounded
// up of c[2k] and the average rounded down of its neighbours. The first sample's left neighbour is itself; an odd
// row's last sample is its own right neighbour. The whole steps take no masks and keep their sums in registers: one
// loop for both with the masks worked out at every step kept the sums on the stack, and the split took a third longer.
void Avx512SplitDown8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    const __m512i lumaIndex = _mm512_loadu_si512(kSplit.luma);
    const __m512i chromaIndex = _mm512_loadu_si512(kSplit.chroma);
    const __m512i previousIndex = _mm512_loadu_si512(kSplit.previous);
    // Bytes 31 and 63 of the first block's even samples: the first samples' left neighbours.
    const __m512i firstIndex = _mm512_set_epi32(0x20000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m512i previousOdd = _mm512_setzero_si512();
    int32_t x = 0;
    for (; x + 64 <= aCount; x += 64) {
        const uint8_t* at = aSrc + 4 * int64_t{x};
        const Split64 b = SplitBlock(_mm512_loadu_si512(at), _mm512_loadu_si512(at + 64), _mm512_loadu_si512(at + 128),
                                     _mm512_loadu_si512(at + 192), lumaIndex, chromaIndex);
        if (x == 0) {
            previousOdd = _mm512_permutexvar_epi8(firstIndex, b.even);
        }
        const __m512i halved =
            _mm512_avg_epu8(b.even, AvgDown(_mm512_permutex2var_epi8(previousOdd, previousIndex, b.odd), b.odd));
        previousOdd = b.odd;
        _mm512_storeu_si512(aY + x, b.luma);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aCb + x / 2), _mm512_castsi512_si256(halved));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aCr + x / 2), _mm512_extracti64x4_epi64(halved, 1));
    }
    if (x == aCount) {
        return;
    }
    const int32_t count = aCount - x;
    const auto load = [&](int32_t aFrom) {
        const int32_t in = count - aFrom;
        return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(in >= 16 ? 0xFFFF
                                                               : in > 0 ? (1u << in) - 1
                                                                        : 0),
                                        aSrc + 4 * int64_t{x + aFrom});
    };
    Split64 b = SplitBlock(load(0), load(16), load(32), load(48), lumaIndex, chromaIndex);
    if (x == 0) {
        previousOdd = _mm512_permutexvar_epi8(firstIndex, b.even);
    }
    const __m512i before = _mm512_permutex2var_epi8(previousOdd, previousIndex, b.odd);
    const int32_t outputs = (count + 1) / 2;
    if (count & 1) {
        const __mmask64 last = (__mmask64{1} << (outputs - 1)) | (__mmask64{1} << (outputs + 31));
        b.odd = _mm512_mask_blend_epi8(last, b.odd, b.even);
    }
    const __m512i halved = _mm512_avg_epu8(b.even, AvgDown(before, b.odd));
    const __mmask32 samples = static_cast<__mmask32>((uint64_t{1} << outputs) - 1);
    _mm512_mask_storeu_epi8(aY + x, (__mmask64{1} << count) - 1, b.luma);
    _mm256_mask_storeu_epi8(aCb + x / 2, samples, _mm512_castsi512_si256(halved));
    _mm256_mask_storeu_epi8(aCr + x / 2, samples, _mm512_extracti64x4_epi64(halved, 1));
}

// (r0 + 3 r1 + 3 r2 + r3 + 4) >> 3 by byte multiply-adds of interleaved row pairs, 64 samples a step and the last
// ones through masks.
void Avx512RowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    const __m512i oneThree = _mm512_set1_epi16(0x0301), four = _mm512_set1_epi16(4);
    for (int32_t i = 0; i < aCount; i += 64) {
        const int32_t count = aCount - i < 64 ? aCount - i : 64;
        const __mmask64 mask = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
        const __m512i r0 = _mm512_maskz_loadu_epi8(mask, aRows[0] + i),
                      r1 = _mm512_maskz_loadu_epi8(mask, aRows[1] + i);
        const __m512i r2 = _mm512_maskz_loadu_epi8(mask, aRows[2] + i),
                      r3 = _mm512_maskz_loadu_epi8(mask, aRows[3] + i);
        const auto sum = [&](__m512i aOuterInner, __m512i aOuterInner2) {
            const __m512i s = _mm512_add_epi16(_mm512_maddubs_epi16(aOuterInner, oneThree),
                                               _mm512_maddubs_epi16(aOuterInner2, oneThree));
            return _mm512_srli_epi16(_mm512_add_epi16(s, four), 3);
        };
        const __m512i lo = sum(_mm512_unpacklo_epi8(r0, r1), _mm512_unpacklo_epi8(r3, r2));
        const __m512i hi = sum(_mm512_unpackhi_epi8(r0, r1), _mm512_unpackhi_epi8(r3, r2));
        _mm512_mask_storeu_epi8(aDst + i, mask, _mm512_packus_epi16(lo, hi));
    }
}

// Sixteen outputs a step: the 32-byte body's averages on 64-byte registers, whose even and odd pixels one permute each
// picks from two. The whole steps start at row aA's next cache line; the short first step and the rest of the row go
// through masks, which neither read nor write past the pixels. From 48 bytes into a line, loads that cross lines took
// 720p to 360p a sixth longer. Each step asks for these rows' lines half a kilobyte ahead and for one of the two lines
// of each of the next rows (the processor fetches its neighbour): 720p to 360p 7 % faster than without; asking for
// every line of the next rows gained 4 %, for these rows alone 1 %.
void Avx512Halve8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t aNext)
{
    const __m512i evenIndex = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i oddIndex = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    // The average rounded down of pixels 2j and 2j + 1.
    const auto across = [&](__m512i aX, __m512i aY) {
        return AvgDown(_mm512_permutex2var_epi32(aX, evenIndex, aY), _mm512_permutex2var_epi32(aX, oddIndex, aY));
    };
    // aOutputs below 16: masked.
    const auto part = [&](int64_t aAt, int32_t aOutputs) {
        const __mmask16 low = static_cast<__mmask16>((1u << (aOutputs < 8 ? 2 * aOutputs : 16)) - 1);
        const __mmask16 high = static_cast<__mmask16>((1u << (aOutputs > 8 ? 2 * aOutputs - 16 : 0)) - 1);
        const uint8_t* a = aA + 8 * aAt;
        const uint8_t* b = aB + 8 * aAt;
        const __m512i out =
            _mm512_avg_epu8(across(_mm512_maskz_loadu_epi32(low, a), _mm512_maskz_loadu_epi32(high, a + 64)),
                            across(_mm512_maskz_loadu_epi32(low, b), _mm512_maskz_loadu_epi32(high, b + 64)));
        _mm512_mask_storeu_epi32(aOut + 4 * aAt, static_cast<__mmask16>((1u << aOutputs) - 1), out);
    };
    const uintptr_t into = reinterpret_cast<uintptr_t>(aA) & 63;
    int32_t i = into % 8 == 0 && into != 0 ? static_cast<int32_t>((64 - into) / 8) : 0;
    if (i > aCount) {
        i = aCount;
    }
    if (i > 0) {
        part(0, i);
    }
    constexpr int64_t kAhead = 512;
    for (; i + 16 <= aCount; i += 16) {
        const uint8_t* a = aA + 8 * int64_t{i};
        const uint8_t* b = aB + 8 * int64_t{i};
        if (aNext != 0) {
            ZrPxFetchAhead(a, aNext);
            ZrPxFetchAhead(b, aNext);
        }
        ZrPxFetchAhead(a, kAhead);
        ZrPxFetchAhead(a, kAhead + 64);
        ZrPxFetchAhead(b, kAhead);
        ZrPxFetchAhead(b, kAhead + 64);
        const __m512i out = _mm512_avg_epu8(across(_mm512_loadu_si512(a), _mm512_loadu_si512(a + 64)),
                                            across(_mm512_loadu_si512(b), _mm512_loadu_si512(b + 64)));
        _mm512_storeu_si512(aOut + 4 * int64_t{i}, out);
    }
    if (i < aCount) {
        part(i, aCount - i);
    }
}

// The average of each byte pair rounded down.
inline __m256i AvgDown(__m256i aA, __m256i aB)
{
    return _mm256_sub_epi8(_mm256_avg_epu8(aA, aB), _mm256_and_si256(_mm256_xor_si256(aA, aB), _mm256_set1_epi8(1)));
}

// Thirty-two pixels (aCount of them, the rest neither read nor written) from luma and their (Cb - 128, Cr - 128)
// signed byte pairs, by the MMX-arithmetic rule as the AVX2 form computes it.
inline void PixelsOfPairs(uint8_t* aDst, const uint8_t* aY, __m512i aPairs, int32_t aCount)
{
    const __m256i luma = aCount >= 32 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aY))
                                      : _mm256_maskz_loadu_epi8(static_cast<__mmask32>((1u << aCount) - 1), aY);
    // (Y - 128, 71) times (149, 236): 149 Y - 2316, saturated as the rule's luma term (see the AVX2 form).
    const __m512i yPairs = _mm512_xor_si512(_mm512_cvtepu8_epi16(luma), _mm512_set1_epi16(71 << 8 | 0x80));
    const __m512i y = _mm512_maddubs_epi16(_mm512_set1_epi16(static_cast<int16_t>(236 << 8 | 149)), yPairs);
    const __m512i rv = _mm512_maddubs_epi16(_mm512_set1_epi16(static_cast<int16_t>(204 << 8)), aPairs);
    const __m512i gv = _mm512_maddubs_epi16(_mm512_set1_epi16(104 << 8 | 50), aPairs);
    const __m512i bu = _mm512_maddubs_epi16(_mm512_set1_epi16(129), aPairs);
    const __m512i r = _mm512_srai_epi16(_mm512_adds_epi16(rv, y), 7);
    const __m512i g = _mm512_srai_epi16(_mm512_subs_epi16(y, gv), 7);
    const __m512i b = _mm512_srai_epi16(_mm512_adds_epi16(_mm512_adds_epi16(bu, bu), y), 7);
    const __m512i br = _mm512_packus_epi16(b, r), gg = _mm512_packus_epi16(g, g);
    const __m512i first = _mm512_permutex2var_epi8(br, _mm512_loadu_si512(kPixels.pixels[0]), gg);
    const __m512i second = _mm512_permutex2var_epi8(br, _mm512_loadu_si512(kPixels.pixels[1]), gg);
    if (aCount >= 32) {
        _mm512_storeu_si512(aDst, first);
        _mm512_storeu_si512(aDst + 64, second);
        return;
    }
    const auto bytes = [](int32_t aPixels) {
        return aPixels >= 16 ? ~__mmask64{0} : (aPixels > 0 ? (__mmask64{1} << 4 * aPixels) - 1 : 0);
    };
    _mm512_mask_storeu_epi8(aDst, bytes(aCount), first);
    _mm512_mask_storeu_epi8(aDst + 64, bytes(aCount - 16), second);
}

// The pairs of pixel i of 32 from the [Cb | Cr] samples of the even pixels (aAt) and of the odd ones (aMid).
inline void Pixels32(uint8_t* aDst, const uint8_t* aY, __m256i aAt, __m256i aMid, int32_t aCount)
{
    const __m512i pairs = _mm512_permutex2var_epi8(_mm512_castsi256_si512(aAt), _mm512_loadu_si512(kPixels.chroma),
                                                   _mm512_castsi256_si512(aMid));
    PixelsOfPairs(aDst, aY, _mm512_xor_si512(pairs, _mm512_set1_epi8(static_cast<char>(0x80))), aCount);
}

// Thirty-two pixels a step, the last ones through masks: each pixel's own Cb and Cr interleaved.
void Avx512YuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    const __m512i interleave = _mm512_loadu_si512(kPixels.interleave);
    for (int32_t i = 0; i < aCount; i += 32) {
        const int32_t count = aCount - i < 32 ? aCount - i : 32;
        const __mmask32 mask = count == 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << count) - 1);
        const __m512i cb = _mm512_castsi256_si512(_mm256_maskz_loadu_epi8(mask, aCb + i));
        const __m512i cr = _mm512_castsi256_si512(_mm256_maskz_loadu_epi8(mask, aCr + i));
        const __m512i pairs =
            _mm512_xor_si512(_mm512_permutex2var_epi8(cb, interleave, cr), _mm512_set1_epi8(static_cast<char>(0x80)));
        PixelsOfPairs(aDst + 4 * int64_t{i}, aY + i, pairs, count);
    }
}

// The 3/4 blends of chroma samples j to j + 15 (fewer at the end of the row, the rest read as 0) of the upper and
// the lower rows, as [Cb | Cr]: a quarter of the way down (aUpper) and three quarters (aLower).
inline void BlendedChroma(const uint8_t* const* aRows, int32_t aSamples, int32_t aJ, __m256i& aUpper, __m256i& aLower)
{
    const auto load = [&](int aRow) {
        const uint8_t* cb = aRows[aRow] + aJ;
        const uint8_t* cr = aRows[2 + aRow] + aJ;
        if (aSamples - aJ >= 16) {
            return _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr)), 1);
        }
        const __mmask16 mask = static_cast<__mmask16>((1u << (aSamples - aJ)) - 1);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_maskz_loadu_epi8(mask, cb)),
                                       _mm_maskz_loadu_epi8(mask, cr), 1);
    };
    const __m256i a = load(0), b = load(1);
    const __m256i down = AvgDown(a, b);
    aUpper = _mm256_avg_epu8(a, down);
    aLower = _mm256_avg_epu8(b, down);
}

// The doublings of a block of blended samples: each sample's average rounded up with the next one, from the block
// after (aFollowing) for the last; at the end of the row (aLast samples in the block) the last sample is its own.
inline __m256i Doubled(__m256i aAt, __m256i aFollowing)
{
    return _mm256_avg_epu8(aAt, _mm256_alignr_epi8(aFollowing, aAt, 1));
}
inline __m256i DoubledAtEnd(__m256i aAt, int32_t aLast)
{
    const __mmask32 last = (1u << (aLast - 1)) | (1u << (aLast + 15));
    return _mm256_avg_epu8(aAt, _mm256_mask_blend_epi8(last, _mm256_alignr_epi8(aAt, aAt, 1), aAt));
}

// One row or a row pair (kPair: aDst1 from aY1 three quarters down, aDst0 from aY0 a quarter down; a single row
// takes aLower's blend) of 4:2:0 pixels, 32 a step: each block of chroma samples is blended once and doubled from
// the next block's, so no sample is loaded twice. Plain values in registers: arrays indexed by row went through
// memory.
template <bool kPair>
void YuvRows(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1, const uint8_t* const* aRows,
             int32_t aCount, bool aLower, int64_t aNext)
{
    const int32_t samples = (aCount + 1) / 2;
    __m256i upper, lower;
    BlendedChroma(aRows, samples, 0, upper, lower);
    int32_t j = 0;
    // Blocks with a block after them; the doubling at the row's end apart, so that no select stays in the loop.
    for (; j + 16 < samples; j += 16) {
        if (aNext != 0 && (j & 31) == 0) {
            ZrPxFetchAhead(aY0 + 2 * j, aNext);
            ZrPxFetchAhead(aY1 + 2 * j, aNext);
        }
        __m256i nextUpper, nextLower;
        BlendedChroma(aRows, samples, j + 16, nextUpper, nextLower);
        if (kPair) {
            Pixels32(aDst0 + 8 * j, aY0 + 2 * j, upper, Doubled(upper, nextUpper), aCount - 2 * j);
            Pixels32(aDst1 + 8 * j, aY1 + 2 * j, lower, Doubled(lower, nextLower), aCount - 2 * j);
        } else {
            const __m256i at = aLower ? lower : upper;
            Pixels32(aDst0 + 8 * j, aY0 + 2 * j, at, Doubled(at, aLower ? nextLower : nextUpper), aCount - 2 * j);
        }
        upper = nextUpper;
        lower = nextLower;
    }
    if (kPair) {
        Pixels32(aDst0 + 8 * j, aY0 + 2 * j, upper, DoubledAtEnd(upper, samples - j), aCount - 2 * j);
        Pixels32(aDst1 + 8 * j, aY1 + 2 * j, lower, DoubledAtEnd(lower, samples - j), aCount - 2 * j);
    } else {
        const __m256i at = aLower ? lower : upper;
        Pixels32(aDst0 + 8 * j, aY0 + 2 * j, at, DoubledAtEnd(at, samples - j), aCount - 2 * j);
    }
}

void Avx512YuvRowsTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount, int32_t aPhase)
{
    YuvRows<false>(aDst, aDst, aY, aY, aRows, aCount, (aPhase & 0xFF) >= 128, 0);
}

void Avx512YuvRowPairTo8888(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                            const uint8_t* const* aRows, int32_t aCount, int64_t aNext)
{
    YuvRows<true>(aDst0, aDst1, aY0, aY1, aRows, aCount, false, aNext);
}

DR_TARGET_END()

void Avx512SplitDown888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    ZrPxSplitDown888Passes(ZrPxAvx512Form(), aY, aCb, aCr, aSrc, aCount, 0);
}

} // namespace

const ZrPxKernelForm& ZrPxAvx512Form()
{
    static const ZrPxKernelForm form = [] {
        ZrPxKernelForm f = ZrPxAvx2WideForm();
        f.name = "AVX-512";
        f.pfnSplitDown8888 = &Avx512SplitDown8888;
        f.pfnSplitDown888 = &Avx512SplitDown888;
        f.pfnRowsDown2 = &Avx512RowsDown2;
        f.pfnHalve8888 = &Avx512Halve8888;
        f.pfnYuvTo8888 = &Avx512YuvTo8888;
        f.pfnYuvRowsTo8888 = &Avx512YuvRowsTo8888;
        f.pfnYuvRowPairTo8888 = &Avx512YuvRowPairTo8888;
        return f;
    }();
    return form;
}

bool ZrPxHasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
