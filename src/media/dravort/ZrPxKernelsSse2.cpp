// The SSE2 and SSSE3 forms of the pixel kernels. Each loop handles whole vectors that lie inside the row and
// leaves the rest to the plain form, so no form reads or writes outside the pixels it was given.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>

#include "ZrPxDirect.h"
#include "internal/DrTargetCode.h"
#include "internal/ZrPxHalve8888Body.h"
#include "internal/ZrPxKernelForms.h"

namespace {

// The table of scalar kernels. Most vector loops below end by handing it their leftover pixels,
// with the pointers moved on and the count reduced; unless a loop checks first, that count may be
// 0.
const ZrPxKernelForm& Plain()
{
    return g_ZrPxPlainForm;
}

// Reads exactly 8 bytes at any alignment and zeroes the upper half, so a caller needs only eight
// samples, or two 32-bit pixels, left in the row.
inline __m128i Load8(const uint8_t* aAt)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(aAt));
}
inline __m128i Load16(const uint8_t* aAt)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt));
}
inline void Store16(uint8_t* aAt, __m128i aV)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), aV);
}

// ---- YCbCr to RGB in saturating 16-bit lanes, eight pixels a step ----

struct Rgb16
{
    __m128i r, g, b; // 0..255 in 16-bit lanes
};

// Takes one Cb and one Cr per pixel, so 4:2:0 chroma has to be doubled to full width before it
// gets here. Reads eight bytes from each plane.
inline Rgb16 Convert8(const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y8 = _mm_unpacklo_epi8(Load8(aY), zero);
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(Load8(aCb), zero), _mm_set1_epi16(128));
    const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(Load8(aCr), zero), _mm_set1_epi16(128));
    // 149 Y - 2316 is built as 2 (74 Y - 1158) + Y because 149 Y reaches 37995, past a signed
    // 16-bit lane, while 74 Y stays at or below 18870.
    const __m128i t = _mm_sub_epi16(_mm_mullo_epi16(y8, _mm_set1_epi16(74)), _mm_set1_epi16(1158));
    // The adds must saturate: Y = 255 would give 35679, and a wrapping add would turn white into a
    // negative value. Y = 16 gives 26, then 68, which shifts down to 0; Y = 235 gives 16232, then
    // 32699, which shifts down to 255.
    const __m128i y = _mm_adds_epi16(_mm_adds_epi16(t, t), y8);
    // 204 v lies between -26112 and 25908, so the plain 16-bit multiply is exact and only the sum
    // with luma can saturate.
    const __m128i r = _mm_srai_epi16(_mm_adds_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(204)), y), 7);
    const __m128i gc =
        _mm_adds_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(-104)), _mm_mullo_epi16(u, _mm_set1_epi16(-50)));
    const __m128i g = _mm_srai_epi16(_mm_adds_epi16(gc, y), 7);
    // The blue factor 258 is applied as 129 twice. 129 u fits for u from -128 to 127, and the
    // saturating doubling clips only u = -128, where -33024 becomes -32768.
    const __m128i bu = _mm_mullo_epi16(u, _mm_set1_epi16(129));
    const __m128i b = _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(bu, bu), y), 7);
    // Clamp to 0..255 through the byte packer, back in 16-bit lanes.
    auto clamp = [zero](__m128i aV) { return _mm_unpacklo_epi8(_mm_packus_epi16(aV, aV), zero); };
    // Negative sums and sums above 255 are still possible up to here. The packings that follow
    // shift and or the channels without masks, so they depend on this clamp.
    return {clamp(r), clamp(g), clamp(b)};
}

// The 16-bit packings: red, green and blue kept to their top bits and placed at their shifts.
template <int RedShift, int GreenBits>
void Sse2YuvTo16(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount,
                 ZrPxYuvKernel aPlain)
{
    int32_t i = 0;
    for (; i + 8 <= aCount; i += 8) {
        const Rgb16 c = Convert8(aY + i, aCb + i, aCr + i);
        // Each channel loses its low bits by truncation, without rounding. With RedShift 11 and
        // GreenBits 6, red 255, green 128 and blue 8 become 31 << 11, 32 << 5 and 1, together
        // 0xFC01.
        const __m128i p = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.r, 3), RedShift),
                                                    _mm_slli_epi16(_mm_srli_epi16(c.g, 8 - GreenBits), 5)),
                                       _mm_srli_epi16(c.b, 3));
        Store16(aDst + 2 * i, p);
    }
    // The leftover, at most seven pixels, goes to the scalar kernel the caller named; it has to
    // write the same 16-bit layout as the template arguments describe.
    aPlain(aDst + 2 * i, aY + i, aCb + i, aCr + i, aCount - i);
}

// Red goes to bits 10 to 14 and green keeps five bits, so bit 15 of each vector pixel stays 0.
void Sse2YuvTo1555(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    Sse2YuvTo16<10, 5>(aDst, aY, aCb, aCr, aCount, Plain().pfnYuvTo1555);
}

void Sse2YuvTo565(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    Sse2YuvTo16<11, 6>(aDst, aY, aCb, aCr, aCount, Plain().pfnYuvTo565);
}

void Sse2YuvTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb, const uint8_t* aCr, int32_t aCount)
{
    int32_t i = 0;
    for (; i + 8 <= aCount; i += 8) {
        const Rgb16 c = Convert8(aY + i, aCb + i, aCr + i);
        // Green goes into the high byte of both halves, so a pixel is stored as B, G, R, G. The
        // unused fourth byte therefore holds green here, not the zero that Store8888 writes.
        const __m128i g8 = _mm_slli_epi16(c.g, 8);
        const __m128i bg = _mm_or_si128(c.b, g8);
        const __m128i rg = _mm_or_si128(c.r, g8);
        Store16(aDst + 4 * i, _mm_unpacklo_epi16(bg, rg));
        Store16(aDst + 4 * i + 16, _mm_unpackhi_epi16(bg, rg));
    }
    Plain().pfnYuvTo8888(aDst + 4 * i, aY + i, aCb + i, aCr + i, aCount - i);
}

// ---- RGB repacking ----

// Runs aVector over whole groups of aStep pixels of each row and the plain kernel over the rest.
template <int SrcBytes, int DstBytes, int Step, class Vector>
inline void Rows(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                 int32_t aRows, ZrPxRowKernel aPlain, Vector aVector)
{
    // aVector may read SrcBytes * Step bytes and write DstBytes * Step bytes and no more, since
    // the loop checks only that Step whole pixels remain. A kernel that reads further needs its
    // own loop bound, as Ssse3888To8888 has.
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        int32_t x = 0;
        for (; x + Step <= aWidth; x += Step) {
            aVector(d + DstBytes * x, s + SrcBytes * x);
        }
        // The rest of the row is passed as a single row, so the pitches given to the plain kernel
        // are 0.
        if (x < aWidth) {
            aPlain(d + DstBytes * x, 0, s + SrcBytes * x, 0, aWidth - x, 1);
        }
    });
}

// The parameter list of the repacking kernels and, below it, the same names as arguments for Rows.
// The two must keep the same order: both pitches, the width and the row count are int32_t, so a
// swap would still compile.
#define ZR_PX_ROW_ARGS \
    uint8_t *aDst, int32_t aDstPitch, const uint8_t *aSrc, int32_t aSrcPitch, int32_t aWidth, int32_t aRows
#define ZR_PX_ROW_PASS aDst, aDstPitch, aSrc, aSrcPitch, aWidth, aRows

void Sse2555To565(ZR_PX_ROW_ARGS)
{
    Rows<2, 2, 8>(ZR_PX_ROW_PASS, Plain().pfn555To565, [](uint8_t* d, const uint8_t* s) {
        const __m128i p = Load16(s);
        // Red and green move up one bit together, and the mask drops bit 15 of the source.
        const __m128i rg = _mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x7FE0)), 1);
        // The new lowest green bit repeats the highest one, bit 9 moving to bit 5, so full green
        // stays full: 31 becomes 63, and 16 becomes 33.
        const __m128i g0 = _mm_and_si128(_mm_srli_epi16(p, 4), _mm_set1_epi16(0x20));
        Store16(d, _mm_or_si128(_mm_or_si128(rg, g0), _mm_and_si128(p, _mm_set1_epi16(0x1F))));
    });
}

void Sse2565To555(ZR_PX_ROW_ARGS)
{
    Rows<2, 2, 8>(ZR_PX_ROW_PASS, Plain().pfn565To555, [](uint8_t* d, const uint8_t* s) {
        const __m128i p = Load16(s);
        // After the shift green's sixth bit sits at bit 4, inside the blue field; the mask 0x7FE0
        // removes it, and clears bit 15 as well.
        Store16(d, _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 1), _mm_set1_epi16(0x7FE0)),
                                _mm_and_si128(p, _mm_set1_epi16(0x1F))));
    });
}

// Eight 16-bit pixels with their 8-bit channels in 16-bit lanes, stored as XRGB8888 with a zero fourth byte.
inline void Store8888(uint8_t* aDst, __m128i aR, __m128i aG, __m128i aB)
{
    // The channels must already be 0 to 255. A larger green would lose its top bits in the shift,
    // and a larger blue would run into green.
    const __m128i bg = _mm_or_si128(aB, _mm_slli_epi16(aG, 8));
    Store16(aDst, _mm_unpacklo_epi16(bg, aR));
    Store16(aDst + 16, _mm_unpackhi_epi16(bg, aR));
}
// Repeats the top bits in the low ones so that the ends of the range are kept: 31 becomes 248 | 7
// = 255, 0 stays 0, and 16 becomes 132.
inline __m128i Widen5(__m128i aV)
{
    return _mm_or_si128(_mm_slli_epi16(aV, 3), _mm_srli_epi16(aV, 2));
}

void Sse2555To8888(ZR_PX_ROW_ARGS)
{
    Rows<2, 4, 8>(ZR_PX_ROW_PASS, Plain().pfn555To8888, [](uint8_t* d, const uint8_t* s) {
        const __m128i p = Load16(s);
        const __m128i m = _mm_set1_epi16(31);
        // Red is masked after the shift because bit 15 of a 555 pixel may be set; without the mask
        // it would come through as a sixth red bit.
        Store8888(d, Widen5(_mm_and_si128(_mm_srli_epi16(p, 10), m)), Widen5(_mm_and_si128(_mm_srli_epi16(p, 5), m)),
                  Widen5(_mm_and_si128(p, m)));
    });
}

void Sse2565To8888(ZR_PX_ROW_ARGS)
{
    Rows<2, 4, 8>(ZR_PX_ROW_PASS, Plain().pfn565To8888, [](uint8_t* d, const uint8_t* s) {
        const __m128i p = Load16(s);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63));
        // Red needs no mask, since a logical shift by 11 leaves just its five bits. Green widens
        // from six bits by its own rule: 63 becomes 252 | 3 = 255, and 32 becomes 130.
        Store8888(d, Widen5(_mm_srli_epi16(p, 11)), _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4)),
                  Widen5(_mm_and_si128(p, _mm_set1_epi16(31))));
    });
}

// Eight XRGB8888 pixels narrowed in 32-bit lanes by aNarrow and packed to 16 bits (the top bit survives the
// signed pack through the sign extension).
template <class Narrow>
inline void Narrow8888(uint8_t* aDst, const uint8_t* aSrc, Narrow aNarrow)
{
    // aNarrow must leave its result in the low 16 bits of each lane. SSE2 packs 32-bit lanes with
    // signed saturation only, so 0xF800 taken as 63488 would clip to 0x7FFF; sign-extended to
    // -2048 it passes through as the same 16 bits.
    const __m128i lo = aNarrow(Load16(aSrc));
    const __m128i hi = aNarrow(Load16(aSrc + 16));
    Store16(aDst,
            _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16)));
}

void Sse28888To555(ZR_PX_ROW_ARGS)
{
    Rows<4, 2, 8>(ZR_PX_ROW_PASS, Plain().pfn8888To555, [](uint8_t* d, const uint8_t* s) {
        Narrow8888(d, s, [](__m128i p) {
            // The top five bits of each byte move straight to their places by truncation: red 255,
            // green 128, blue 8 gives 0x7C00 | 0x200 | 1 = 0x7E01. The masks also discard the
            // fourth byte.
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x1F)),
                                             _mm_and_si128(_mm_srli_epi32(p, 6), _mm_set1_epi32(0x3E0))),
                                _mm_and_si128(_mm_srli_epi32(p, 9), _mm_set1_epi32(0x7C00)));
        });
    });
}

void Sse28888To565(ZR_PX_ROW_ARGS)
{
    Rows<4, 2, 8>(ZR_PX_ROW_PASS, Plain().pfn8888To565, [](uint8_t* d, const uint8_t* s) {
        Narrow8888(d, s, [](__m128i p) {
            // Green keeps six bits, hence shifts one smaller for green and red than in the 555
            // form: red 255, green 128, blue 8 gives 0xFC01.
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x1F)),
                                             _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x7E0))),
                                _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800)));
        });
    });
}

// 24-bit pixels four at a time through three 32-bit words (the SSE2 form has no byte shuffle).
void Words888To8888(ZR_PX_ROW_ARGS)
{
    Rows<3, 4, 4>(ZR_PX_ROW_PASS, Plain().pfn888To8888, [](uint8_t* d, const uint8_t* s) {
        uint32_t w[3];
        // Copying through memcpy allows any alignment and reads exactly the 12 bytes of four
        // pixels, so the last group needs no spare bytes after it.
        std::memcpy(w, s, 12);
        // The words are little-endian. Source bytes 1 to 12 make w[0] = 0x04030201 and w[1] =
        // 0x08070605, so pixel 1 is 0x04 | 0x0605 << 8 = 0x00060504. The fourth byte of each pixel
        // comes out 0.
        const uint32_t out[4] = {w[0] & 0xFFFFFF, (w[0] >> 24) | ((w[1] & 0xFFFF) << 8),
                                 (w[1] >> 16) | ((w[2] & 0xFF) << 16), w[2] >> 8};
        std::memcpy(d, out, 16);
    });
}

void Words8888To888(ZR_PX_ROW_ARGS)
{
    Rows<4, 3, 4>(ZR_PX_ROW_PASS, Plain().pfn8888To888, [](uint8_t* d, const uint8_t* s) {
        uint32_t p[4];
        std::memcpy(p, s, 16);
        // The inverse regrouping. The masks and the left shifts drop the fourth byte of each
        // pixel, whatever it holds.
        const uint32_t out[3] = {(p[0] & 0xFFFFFF) | (p[1] << 24), ((p[1] >> 8) & 0xFFFF) | (p[2] << 16),
                                 ((p[2] >> 16) & 0xFF) | (p[3] << 8)};
        std::memcpy(d, out, 12);
    });
}

// The kernels up to the closing macro use the SSSE3 byte shuffle, so only the SSSE3 table may
// point at them. In the SSE2 table they would stop a processor without SSSE3 on an illegal
// instruction.
DR_TARGET_BEGIN("ssse3")
void Ssse3888To8888(ZR_PX_ROW_ARGS)
{
    // Sixteen bytes are read for four pixels: the loop stops while the read still lies inside the row.
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        // An index of -1 writes 0, which gives each output pixel its zero fourth byte.
        const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        int32_t x = 0;
        // Four pixels are 12 bytes but the load takes 16, so a group needs 4 more bytes of the row
        // behind it. A width of 5 (15 bytes) goes wholly to the plain kernel; a width of 6 (18
        // bytes) takes one vector step and leaves two pixels.
        for (; 3 * x + 16 <= 3 * aWidth; x += 4) {
            Store16(d + 4 * x, _mm_shuffle_epi8(Load16(s + 3 * x), shuffle));
        }
        if (x < aWidth) {
            Plain().pfn888To8888(d + 4 * x, 0, s + 3 * x, 0, aWidth - x, 1);
        }
    });
}

void Ssse38888To888(ZR_PX_ROW_ARGS)
{
    Rows<4, 3, 4>(ZR_PX_ROW_PASS, Plain().pfn8888To888, [](uint8_t* d, const uint8_t* s) {
        const __m128i shuffle = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i v = _mm_shuffle_epi8(Load16(s), shuffle);
        // The 12 result bytes are stored as 8 and then 4. One 16-byte store would write 4 bytes
        // past the group, which for the last group of a row can lie beyond its end.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        const uint32_t tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        std::memcpy(d + 8, &tail, 4);
    });
}
DR_TARGET_END()

// ---- three-plane splitter ----

void Sse2SplitPlanes(uint8_t* aOut0, uint8_t* aOut1, uint8_t* aOut2, const uint8_t* aSrc, int32_t aCount,
                     const void* aTable)
{
    // The table is read as eight 16-byte vectors with aligned loads, so it must sit on a 16-byte
    // boundary. Entries 0, 1 and 4 weigh bytes 0 and 2 for the three outputs, entries 2, 3 and 5
    // weigh bytes 1 and 3; entry 6 is the bias of the first output and entry 7 that of the other
    // two.
    const auto* t = static_cast<const __m128i*>(aTable);
    const __m128i mask = _mm_set1_epi32(0x00FF00FF);
    int32_t i = 0;
    // One output plane for four pixels. The weights are signed with 15 fraction bits: a weight of
    // 16384 on a byte of 200, with no bias, gives 100.
    auto out = [](__m128i aEven, __m128i aOdd, __m128i aWEven, __m128i aWOdd, __m128i aBias) {
        const __m128i sum =
            _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(aEven, aWEven), _mm_madd_epi16(aOdd, aWOdd)), aBias);
        // The two saturating packs are the clamp to 0..255: the first bounds the sum to signed 16
        // bits, the second to a byte.
        const __m128i w = _mm_packs_epi32(_mm_srai_epi32(sum, 15), _mm_setzero_si128());
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
    };
    for (; i + 4 <= aCount; i += 4) {
        const __m128i p = Load16(aSrc + 4 * i);
        const __m128i even = _mm_and_si128(p, mask); // bytes 0 and 2 in 16-bit lanes
        const __m128i odd = _mm_and_si128(_mm_srli_epi32(p, 8), mask); // bytes 1 and 3
        const uint32_t o0 = out(even, odd, _mm_load_si128(t + 0), _mm_load_si128(t + 2), _mm_load_si128(t + 6));
        const uint32_t o1 = out(even, odd, _mm_load_si128(t + 1), _mm_load_si128(t + 3), _mm_load_si128(t + 7));
        const uint32_t o2 = out(even, odd, _mm_load_si128(t + 4), _mm_load_si128(t + 5), _mm_load_si128(t + 7));
        std::memcpy(aOut0 + i, &o0, 4);
        std::memcpy(aOut1 + i, &o1, 4);
        std::memcpy(aOut2 + i, &o2, 4);
    }
    Plain().pfnSplitPlanes(aOut0 + i, aOut1 + i, aOut2 + i, aSrc + 4 * i, aCount - i, aTable);
}

// ---- chroma upsamplers and row interpolators, sixteen samples a step ----

inline __m128i AvgDown(__m128i aA, __m128i aB)
{
    // For 3 and 4 the rounded-up average is 4 and the low bit of the xor is 1, giving 3. No byte
    // can borrow: where the bit is 1 the inputs differ, so the average is at least 1.
    return _mm_sub_epi8(_mm_avg_epu8(aA, aB), _mm_and_si128(_mm_xor_si128(aA, aB), _mm_set1_epi8(1)));
}

void Sse2ChromaUp2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    // The number of source samples that aLength outputs draw on: output 2j is sample j, output 2j
    // + 1 its rounded-up average with sample j + 1.
    const int32_t n = (aLength + 1) / 2;
    int32_t j = 0;
    // A step loads samples j to j + 16, seventeen in all, since the last midpoint needs its right
    // neighbour.
    for (; j + 17 <= n && 2 * j + 32 <= aLength; j += 16) {
        const __m128i a = Load16(aSrc + j);
        const __m128i m = _mm_avg_epu8(a, Load16(aSrc + j + 1));
        Store16(aDst + 2 * j, _mm_unpacklo_epi8(a, m));
        Store16(aDst + 2 * j + 16, _mm_unpackhi_epi8(a, m));
    }
    // An odd row ends on a sample with no midpoint after it, so this block of 32 outputs would
    // write one byte too many; it goes to the plain form. With 40 outputs there are 20 samples:
    // the loop writes outputs 0 to 31, then this block starts at sample 4 and writes 8 to 39.
    if ((aLength & 1) == 0 && n >= 16 && j < n) {
        // An even row ends with the last 16 samples again, the one after the last being the last itself: the
        // block overlaps outputs already written with the same bytes.
        const int32_t last = n - 16;
        const __m128i a = Load16(aSrc + last);
        // Shifts the samples down one place and puts the last sample back into the emptied top
        // byte, so its average with itself is itself.
        const __m128i next = _mm_or_si128(_mm_srli_si128(a, 1), _mm_slli_si128(_mm_srli_si128(a, 15), 15));
        const __m128i m = _mm_avg_epu8(a, next);
        Store16(aDst + 2 * last, _mm_unpacklo_epi8(a, m));
        Store16(aDst + 2 * last + 16, _mm_unpackhi_epi8(a, m));
        return;
    }
    Plain().pfnChromaUp2(aDst + 2 * j, aSrc + j, aLength - 2 * j);
}

void Sse2ChromaUp4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    // Rounded up, so a length that is not a multiple of 4 still counts the sample its last outputs
    // start from.
    const int32_t n = (aLength + 3) / 4;
    int32_t j = 0;
    for (; j + 17 <= n && 4 * j + 64 <= aLength; j += 16) {
        const __m128i a = Load16(aSrc + j);
        const __m128i b = Load16(aSrc + j + 1);
        // The inner average must round down. For 0 and 1 it gives 0 and a quarter point of 0, as
        // (3a + b + 2) >> 2 does; rounding up twice would give 1. For 10 and 20 the quarter points
        // are 13 and 18.
        const __m128i down = AvgDown(a, b);
        const __m128i q1 = _mm_avg_epu8(a, down); // (3a + b + 2) >> 2
        const __m128i q2 = _mm_avg_epu8(a, b);
        const __m128i q3 = _mm_avg_epu8(b, down); // (a + 3b + 2) >> 2
        const __m128i lo01 = _mm_unpacklo_epi8(a, q1), hi01 = _mm_unpackhi_epi8(a, q1);
        const __m128i lo23 = _mm_unpacklo_epi8(q2, q3), hi23 = _mm_unpackhi_epi8(q2, q3);
        // Two rounds of interleaving, first bytes and then 16-bit pairs, put the four outputs of
        // each sample side by side as a, q1, q2, q3.
        Store16(aDst + 4 * j, _mm_unpacklo_epi16(lo01, lo23));
        Store16(aDst + 4 * j + 16, _mm_unpackhi_epi16(lo01, lo23));
        Store16(aDst + 4 * j + 32, _mm_unpacklo_epi16(hi01, hi23));
        Store16(aDst + 4 * j + 48, _mm_unpackhi_epi16(hi01, hi23));
    }
    // The last samples, including the one without a right neighbour, are left to the plain form.
    Plain().pfnChromaUp4(aDst + 4 * j, aSrc + j, aLength - 4 * j);
}

void Sse2RowsInterp2(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    // Only the low byte of the phase counts, and it selects one of two blends: below 128 three
    // quarters of aA, otherwise three quarters of aB. With 10 and 20 that is 13 or 18; phase 0
    // also gives 13, not a copy of aA.
    const bool lower = (aPhase & 0xFF) >= 128;
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m128i a = Load16(aA + i), b = Load16(aB + i);
        Store16(aDst + i, _mm_avg_epu8(lower ? b : a, AvgDown(a, b)));
    }
    Plain().pfnRowsInterp2(aDst + i, aA + i, aB + i, aCount - i, aPhase);
}

void Sse2RowsInterp4(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    // The top three bits of the phase byte, 0 to 7, are the weight of aB in eighths. Phase 0x60
    // gives 3, so 10 and 20 make (50 + 60 + 4) >> 3 = 14. The weight stops at 7, so aA keeps at
    // least one eighth.
    const int e = (aPhase & 0xFF) >> 5;
    const __m128i wa = _mm_set1_epi16(static_cast<short>(8 - e)), wb = _mm_set1_epi16(static_cast<short>(e));
    const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m128i a = Load16(aA + i), b = Load16(aB + i);
        auto half = [&](__m128i aA16, __m128i aB16) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(aA16, wa), _mm_mullo_epi16(aB16, wb)), four), 3);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        Store16(aDst + i, _mm_packus_epi16(lo, hi));
    }
    Plain().pfnRowsInterp4(aDst + i, aA + i, aB + i, aCount - i, aPhase);
}

// ---- temporal noise filter, sixteen bytes a step ----

void Sse2NoiseRow(uint8_t* aPixels, uint8_t* aHistory, int32_t aCount, int16_t aLow, int16_t aHigh)
{
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(aLow), high = _mm_set1_epi16(aHigh);
    // 21845 / 65536 lies just under a third, so the high product of an exact multiple of three
    // comes out one lower: a sum of 360 gives 119. Another constant or rounding would change the
    // output.
    const __m128i third = _mm_set1_epi16(21845), two = _mm_set1_epi16(2);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m128i c = Load16(aPixels + i), h = Load16(aHistory + i);
        // The absolute difference of unsigned bytes: with no negative intermediate, plain byte
        // arithmetic is enough.
        const __m128i d = _mm_sub_epi8(_mm_max_epu8(c, h), _mm_min_epu8(c, h));
        auto half = [&](__m128i aC, __m128i aH, __m128i aD) {
            // The blend for a middling difference, two parts current pixel and one part history.
            const __m128i mid = _mm_mulhi_epu16(_mm_add_epi16(aH, _mm_add_epi16(aC, aC)), third);
            const __m128i quarter =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(aH, aH), aH), _mm_add_epi16(aC, two)), 2);
            // Three cases by difference: above aHigh the pixel is kept, above aLow it takes the
            // two-thirds blend, otherwise history weighs three quarters. With limits 4 and 20,
            // pixel 100 over history 90 gives 96, and over history 98 gives (294 + 100 + 2) >> 2 =
            // 99. Equality with a limit falls to the smoother case.
            const __m128i moved = _mm_cmpgt_epi16(aD, high), near = _mm_cmpgt_epi16(aD, low);
            const __m128i blend = _mm_or_si128(_mm_and_si128(near, mid), _mm_andnot_si128(near, quarter));
            return _mm_or_si128(_mm_and_si128(moved, aC), _mm_andnot_si128(moved, blend));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(h, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(h, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i out = _mm_packus_epi16(lo, hi);
        // The filtered value goes to the history as well, so a later call with the same history
        // blends against earlier output and the smoothing accumulates.
        Store16(aPixels + i, out);
        Store16(aHistory + i, out);
    }
    Plain().pfnNoiseRow(aPixels + i, aHistory + i, aCount - i, aLow, aHigh);
}

// ---- RGB to YCbCr split, four pixels a step ----

// k x, for 8-bit x in 16-bit lanes, as two multiply-adds of the constant's high and low bytes (wrapping in 32 bits,
// as the rule itself does).
struct Split
{
    // The constant is 256 hi + lo, where hi carries the sign and lo is 0 to 255.
    int16_t hi, lo;
};
constexpr Split SplitConstant(int32_t aK)
{
    // The arithmetic shift rounds down, which matches the non-negative low byte: -300 splits into
    // -2 and 212. The high part must fit 16 bits, so a constant has to stay within -8388608 to
    // 8388607; those passed below do.
    return {static_cast<int16_t>(aK >> 8), static_cast<int16_t>(aK & 0xFF)};
}

// The Cb and Cr terms of the rule with c expanded: 8312025 B - 2363 c and 10507932 R - 2987 c.
inline __m128i Terms(__m128i aBR, __m128i aG0, int32_t aKb, int32_t aKg, int32_t aKr)
{
    const Split b = SplitConstant(aKb), g = SplitConstant(aKg), r = SplitConstant(aKr);
    auto pair = [](int16_t aLow, int16_t aHigh) {
        return _mm_set1_epi32(int32_t(uint16_t(aLow)) | (int32_t(aHigh) << 16));
    };
    // aBR holds blue in the low and red in the high 16 bits of each lane, aG0 holds green and 0,
    // so each multiply-add pairs the blue weight with the red one and the green weight with
    // nothing.
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(aBR, pair(b.hi, r.hi)), _mm_madd_epi16(aG0, pair(g.hi, 0)));
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(aBR, pair(b.lo, r.lo)), _mm_madd_epi16(aG0, pair(g.lo, 0)));
    // 0x80800000 is 128 plus one half with 24 fraction bits. The weights of a grey pixel nearly
    // cancel, to -1009 for Cb and -334 for Cr, so greys come out as 128. The logical shift leaves
    // the top byte, 0 to 255.
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(hi, 8), lo), _mm_set1_epi32(int32_t(0x80800000u))),
                          24);
}

inline uint32_t Bytes4(__m128i aV)
{
    // The lanes must already be 0 to 255, as the shifts in the callers leave them; the packs then
    // only narrow and do not clip.
    const __m128i w = _mm_packs_epi32(aV, aV);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

void Sse2Split8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    const __m128i mask = _mm_set1_epi32(0x00FF00FF);
    int32_t i = 0;
    for (; i + 4 <= aCount; i += 4) {
        const __m128i p = Load16(aSrc + 4 * i);
        const __m128i br = _mm_and_si128(p, mask); // B and R in 16-bit lanes
        const __m128i g0 = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xFF)); // G and 0
        // c = 401 B + 2065 G + 1052 R. Luma is (c + 67584) >> 12: black gives 16, and white gives
        // (897090 + 67584) >> 12 = 235.
        const __m128i c = _mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32(401 | (1052 << 16))),
                                        _mm_madd_epi16(g0, _mm_set1_epi32(2065)));
        const uint32_t y = Bytes4(_mm_srli_epi32(_mm_add_epi32(c, _mm_set1_epi32(67584)), 12));
        // Substituting c into the chroma rule leaves one constant per channel, so Terms works from
        // the pixel bytes with 16-bit multiply-adds; SSE2 has no 32-bit low multiply for the form
        // with c.
        const uint32_t cb = Bytes4(Terms(br, g0, 8312025 - 2363 * 401, -2363 * 2065, -2363 * 1052));
        const uint32_t cr = Bytes4(Terms(br, g0, -2987 * 401, -2987 * 2065, 10507932 - 2987 * 1052));
        std::memcpy(aY + i, &y, 4);
        std::memcpy(aCb + i, &cb, 4);
        std::memcpy(aCr + i, &cr, 4);
    }
    Plain().pfnSplit8888(aY + i, aCb + i, aCr + i, aSrc + 4 * i, aCount - i);
}

// ---- chroma and row downsamplers ----

void Sse2ChromaDown2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t outputs = (aLength + 1) / 2;
    // Output 0 reads c[-1]: the plain form takes it, and every output whose window passes the end.
    Plain().pfnChromaDown2(aDst, aSrc, aLength < 2 ? aLength : 2);
    // Starting at 1 keeps the sample at 2k - 1 inside the row for the vector loop and the scalar
    // loop alike.
    int32_t k = 1;
    const __m128i lowBytes = _mm_set1_epi16(0xFF), two = _mm_set1_epi16(2);
    // The second load ends at sample 2k + 15, which must exist.
    for (; k + 8 <= outputs && 2 * k + 15 < aLength; k += 8) {
        const __m128i before = Load16(aSrc + 2 * k - 1), at = Load16(aSrc + 2 * k);
        // The load one byte to the left puts c[2k - 1] in the low bytes, and the load at 2k puts
        // c[2k] there with c[2k + 1] in the high bytes, so masks and one shift separate the three
        // taps.
        const __m128i prev = _mm_and_si128(before, lowBytes), even = _mm_and_si128(at, lowBytes);
        const __m128i next = _mm_srli_epi16(at, 8);
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(prev, next), _mm_add_epi16(_mm_add_epi16(even, even), two));
        // Only the low eight bytes are stored, so the second operand of the pack is filler.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aDst + k), _mm_packus_epi16(_mm_srli_epi16(sum, 2), sum));
    }
    for (; k < outputs; ++k) {
        const int32_t i = 2 * k;
        // Past the end the last sample stands in for its right neighbour. With five samples,
        // output 2 is (c[3] + 2 c[4] + c[4] + 2) >> 2.
        const int next = aSrc[i + 1 < aLength ? i + 1 : aLength - 1];
        aDst[k] = static_cast<uint8_t>((aSrc[i - 1] + 2 * aSrc[i] + next + 2) >> 2);
    }
}

void Sse2RowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
    int32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        const __m128i r0 = Load16(aRows[0] + i), r1 = Load16(aRows[1] + i);
        const __m128i r2 = Load16(aRows[2] + i), r3 = Load16(aRows[3] + i);
        // (a + 3b + 3c + d + 4) >> 3, the tripling done as three adds. The sum is at most 2044,
        // well inside 16 bits. Rows of 10, 20, 30 and 40 give 204 >> 3 = 25.
        auto half = [&](__m128i a, __m128i b, __m128i c, __m128i d) {
            const __m128i mid = _mm_add_epi16(b, c);
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, d), four), _mm_add_epi16(mid, _mm_add_epi16(mid, mid))),
                3);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(r0, zero), _mm_unpacklo_epi8(r1, zero), _mm_unpacklo_epi8(r2, zero),
                                _mm_unpacklo_epi8(r3, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(r0, zero), _mm_unpackhi_epi8(r1, zero), _mm_unpackhi_epi8(r2, zero),
                                _mm_unpackhi_epi8(r3, zero));
        Store16(aDst + i, _mm_packus_epi16(lo, hi));
    }
    // The row pointers are read-only to this function, so the plain form gets a local copy moved
    // on by i.
    const uint8_t* rest[4] = {aRows[0] + i, aRows[1] + i, aRows[2] + i, aRows[3] + i};
    Plain().pfnRowsDown2(aDst + i, rest, aCount - i);
}

// ---- bilinear stretch rows, two pixels a step ----

constexpr int64_t kWholeStep = int64_t{1} << 32;

// floor(d f / 65536) for signed 16-bit d and unsigned 16-bit f: the signed high product, corrected where f reads
// as negative.
inline __m128i MulHighSignedUnsigned(__m128i aD, __m128i aF)
{
    // From 0x8000 up the signed multiply sees f - 65536, and its high half is too small by exactly
    // d, which the mask adds back. For d = 100 and f = 0xC000 it gives -25, then 75, three
    // quarters of 100.
    const __m128i negative = _mm_srai_epi16(aF, 15);
    return _mm_add_epi16(_mm_mulhi_epi16(aD, aF), _mm_and_si128(aD, negative));
}

// Positions are 32.32 fixed point: the upper half is the pixel index, and the top 16 bits of the
// lower half weigh the next pixel. Position 0x2C0000000 mixes pixels 2 and 3 with three quarters
// of pixel 3. The vector paths also load that next pixel when the fraction is 0, so it must lie
// within the row.
void Sse2StretchRow8888(uint8_t* aOut, const uint8_t* aRow, int32_t aCount, int64_t aPosition, int64_t aStep)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    // A step of one or two whole pixels keeps one fraction, and the pairs come from straight loads: four outputs
    // read pixels 0-4 or 0-7 from the first, all inside the row.
    if (aStep == kWholeStep || aStep == 2 * kWholeStep) {
        const uint32_t fraction = static_cast<uint32_t>(aPosition) >> 16;
        const __m128i f = _mm_set1_epi16(static_cast<int16_t>(fraction));
        const bool half = fraction == 0x8000;
        const uint8_t* p = aRow + 4 * (aPosition >> 32);
        const bool two = aStep != kWholeStep;
        for (; i + 4 <= aCount; i += 4) {
            __m128i a, b;
            if (two) {
                // At a step of two pixels, eight consecutive pixels hold four pairs: the even ones
                // become the left pixels and the odd ones the right, with whole 32-bit pixels
                // moved unchanged.
                const __m128 x = _mm_castsi128_ps(Load16(p + 8 * i)), y = _mm_castsi128_ps(Load16(p + 8 * i + 16));
                a = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
                b = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
            } else {
                a = Load16(p + 4 * i);
                b = Load16(p + 4 * i + 4);
            }
            // The fraction 0x8000 makes the blend a plain average, which needs no widening to 16
            // bits.
            if (half) {
                // a + floor((b - a) / 2) is the average rounded down.
                Store16(aOut + 4 * i, AvgDown(a, b));
                continue;
            }
            const __m128i al = _mm_unpacklo_epi8(a, zero), ah = _mm_unpackhi_epi8(a, zero);
            const __m128i lo =
                _mm_add_epi16(al, MulHighSignedUnsigned(_mm_sub_epi16(_mm_unpacklo_epi8(b, zero), al), f));
            const __m128i hi =
                _mm_add_epi16(ah, MulHighSignedUnsigned(_mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ah), f));
            Store16(aOut + 4 * i, _mm_packus_epi16(lo, hi));
        }
        // Moves the position past the outputs already written, because the loop below and the
        // plain form start from aPosition rather than from i.
        aPosition += i * aStep;
    }
    for (; i + 2 <= aCount; i += 2, aPosition += 2 * aStep) {
        const int64_t p1 = aPosition + aStep;
        const __m128i v0 = Load8(aRow + 4 * (aPosition >> 32)), v1 = Load8(aRow + 4 * (p1 >> 32));
        // Each 8-byte load brings a left pixel and its right neighbour. The unpacking then groups
        // the two left pixels in a and the two right ones in b.
        const __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi32(v0, v1), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_srli_si128(v0, 4), _mm_srli_si128(v1, 4)), zero);
        const int16_t f0 = static_cast<int16_t>(static_cast<uint32_t>(aPosition) >> 16);
        const int16_t f1 = static_cast<int16_t>(static_cast<uint32_t>(p1) >> 16);
        const __m128i f = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
        const __m128i v = _mm_add_epi16(a, MulHighSignedUnsigned(_mm_sub_epi16(b, a), f));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(aOut + 4 * i), _mm_packus_epi16(v, v));
    }
    // aRow is passed unmoved, unlike the output pointer: the advanced aPosition already says where
    // to read.
    Plain().pfnStretchRow8888(aOut + 4 * i, aRow, aCount - i, aPosition, aStep);
}

void Sse2Blend8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aF8)
{
    const __m128i zero = _mm_setzero_si128();
    const bool fromA = aF8 < 128;
    // Weighing from the nearer row keeps w at 128 or less, so a difference of 255 gives at most
    // 32640 and the 16-bit product cannot overflow. aF8 is the share of aB in 256ths: with 100 and
    // 200, 64 gives 125, and 192 starts from aB with w = 64 and gives 175.
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(fromA ? aF8 : 256 - aF8));
    int32_t i = 0;
    // Runs only for an even blend and then leaves fewer than four pixels, so the general loop
    // below is skipped in that case.
    for (; aF8 == 128 && i + 4 <= aCount; i += 4) {
        // b - floor((b - a) / 2) is the average rounded up.
        Store16(aOut + 4 * i, _mm_avg_epu8(Load16(aA + 4 * i), Load16(aB + 4 * i)));
    }
    for (; i + 4 <= aCount; i += 4) {
        const __m128i a = Load16(aA + 4 * i), b = Load16(aB + 4 * i);
        // start - floor((start - other) w / 256), in 16-bit lanes (|start - other| w stays below 2^15).
        auto half = [&](__m128i aA16, __m128i aB16) {
            const __m128i start = fromA ? aA16 : aB16, other = fromA ? aB16 : aA16;
            return _mm_sub_epi16(start, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(start, other), w), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        Store16(aOut + 4 * i, _mm_packus_epi16(lo, hi));
    }
    Plain().pfnBlend8888(aOut + 4 * i, aA + 4 * i, aB + 4 * i, aCount - i, aF8);
}

void Sse2Halve8888(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int64_t aNext)
{
    Halve8888Body(aOut, aA, aB, aCount, aNext);
}
// No one-pass 4:2:0 rows of their own: the separate passes, a row at a time.
void Sse2YuvRowsTo8888(uint8_t* aDst, const uint8_t* aY, const uint8_t* const* aRows, int32_t aCount, int32_t aPhase)
{
    // The SSSE3 table lists this function too, so the passes run from the SSE2 table under either
    // form.
    ZrPxYuvRowsTo8888Passes(g_ZrPxSse2Form, aDst, aY, aRows, aCount, aPhase);
}
void Sse2YuvRowPairTo8888(uint8_t* aDst0, uint8_t* aDst1, const uint8_t* aY0, const uint8_t* aY1,
                          const uint8_t* const* aRows, int32_t aCount, int64_t /*aNext*/)
{
    // The rows are made separately here, and the look-ahead distance the caller gives is ignored.
    ZrPxYuvRowPairTo8888Rows(g_ZrPxSse2Form, aDst0, aDst1, aY0, aY1, aRows, aCount);
}
// Nor a halving split: the two passes over chunks of the row.
void Sse2SplitDown8888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    ZrPxSplitDown8888Passes(g_ZrPxSse2Form, aY, aCb, aCr, aSrc, aCount, 0);
}

// Thirty-two pixels from 64 bytes: the luma byte of each word packed, then the chroma bytes, whose words split again
// into Cb and Cr.
template <bool kUyvy>
void SplitPacked422(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    // In UYVY order luma is the high byte of each 16-bit word, otherwise the low byte; the chroma
    // selector is the opposite. Either way the result is 0 to 255 per lane, so the packs below do
    // not clip.
    const auto luma = [&](__m128i aV) { return kUyvy ? _mm_srli_epi16(aV, 8) : _mm_and_si128(aV, low); };
    const auto chroma = [&](__m128i aV) { return kUyvy ? _mm_and_si128(aV, low) : _mm_srli_epi16(aV, 8); };
    const auto load = [](const uint8_t* aAt) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt)); };
    const auto store = [](uint8_t* aAt, __m128i aV) { _mm_storeu_si128(reinterpret_cast<__m128i*>(aAt), aV); };
    int32_t x = 0;
    for (; x + 32 <= aCount; x += 32) {
        const uint8_t* s = aSrc + 2 * int64_t{x};
        const __m128i a = load(s), b = load(s + 16), c = load(s + 32), d = load(s + 48);
        store(aY + x, _mm_packus_epi16(luma(a), luma(b)));
        store(aY + x + 16, _mm_packus_epi16(luma(c), luma(d)));
        // After the first pack Cb and Cr alternate byte by byte, Cb first in both layouts, so a
        // mask and a shift separate them.
        const __m128i c0 = _mm_packus_epi16(chroma(a), chroma(b)), c1 = _mm_packus_epi16(chroma(c), chroma(d));
        store(aCb + x / 2, _mm_packus_epi16(_mm_and_si128(c0, low), _mm_and_si128(c1, low)));
        store(aCr + x / 2, _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8)));
    }
    // x is a multiple of 32 here, so x / 2 is exact and the plain form starts on a whole chroma
    // pair.
    Plain().pfnSplitPacked422(aY + x, aCb + x / 2, aCr + x / 2, aSrc + 2 * int64_t{x}, aCount - x, kUyvy);
}

void Sse2SplitPacked422(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount, int32_t aUyvy)
{
    (aUyvy ? SplitPacked422<true> : SplitPacked422<false>)(aY, aCb, aCr, aSrc, aCount);
}

void Sse2SplitDown888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    // This form passes its own table, and the SSSE3 function below passes the SSSE3 one, so the
    // passes can pick up each form's own 24-bit kernels.
    ZrPxSplitDown888Passes(g_ZrPxSse2Form, aY, aCb, aCr, aSrc, aCount, 0);
}

void Sse2SplitPacked420(uint8_t* aY1, uint8_t* aY2, uint8_t* aCb, uint8_t* aCr, const uint8_t* const* aRows,
                        int32_t aCount, int32_t aUyvy)
{
    ZrPxSplitPacked420Plain(aY1, aY2, aCb, aCr, aRows, aCount, aUyvy, 0);
}

void Ssse3SplitDown888(uint8_t* aY, uint8_t* aCb, uint8_t* aCr, const uint8_t* aSrc, int32_t aCount)
{
    ZrPxSplitDown888Passes(g_ZrPxSsse3Form, aY, aCb, aCr, aSrc, aCount, 0);
}

} // namespace

// The entries are matched to the fields of ZrPxKernelForm by position. Neighbouring kernels often
// share one signature, as the repacking ones do, so a swapped pair would compile and show up only
// as wrong pixels.
const ZrPxKernelForm g_ZrPxSse2Form = {
    "SSE2",
    &Sse2YuvTo1555,
    &Sse2YuvTo565,
    &Sse2YuvTo8888,
    &Sse2555To565,
    &Sse2565To555,
    &Sse2555To8888,
    &Sse2565To8888,
    &Words888To8888,
    &Sse28888To555,
    &Sse28888To565,
    &Words8888To888,
    &ZrPx_Word888To555,
    &ZrPx_Word888To565,
    &Sse2SplitPlanes,
    &Sse2ChromaUp2,
    &Sse2ChromaUp4,
    &Sse2RowsInterp2,
    &Sse2RowsInterp4,
    &Sse2NoiseRow,
    &Sse2Split8888,
    &Sse2ChromaDown2,
    &Sse2RowsDown2,
    &Sse2StretchRow8888,
    &Sse2Blend8888,
    &Sse2Halve8888,
    &Sse2YuvRowsTo8888,
    &Sse2YuvRowPairTo8888,
    &Sse2SplitDown8888,
    &Sse2SplitPacked422,
    &Sse2SplitDown888,
    &Sse2SplitPacked420,
};

// Differs from the SSE2 table in its name and three entries: the two conversions between 24-bit
// and XRGB8888 pixels, and the halving split of 24-bit rows. A kernel added to one table needs an
// entry at the same place in the other.
const ZrPxKernelForm g_ZrPxSsse3Form = {
    "SSSE3",
    &Sse2YuvTo1555,
    &Sse2YuvTo565,
    &Sse2YuvTo8888,
    &Sse2555To565,
    &Sse2565To555,
    &Sse2555To8888,
    &Sse2565To8888,
    &Ssse3888To8888,
    &Sse28888To555,
    &Sse28888To565,
    &Ssse38888To888,
    &ZrPx_Word888To555,
    &ZrPx_Word888To565,
    &Sse2SplitPlanes,
    &Sse2ChromaUp2,
    &Sse2ChromaUp4,
    &Sse2RowsInterp2,
    &Sse2RowsInterp4,
    &Sse2NoiseRow,
    &Sse2Split8888,
    &Sse2ChromaDown2,
    &Sse2RowsDown2,
    &Sse2StretchRow8888,
    &Sse2Blend8888,
    &Sse2Halve8888,
    &Sse2YuvRowsTo8888,
    &Sse2YuvRowPairTo8888,
    &Sse2SplitDown8888,
    &Sse2SplitPacked422,
    &Ssse3SplitDown888,
    &Sse2SplitPacked420,
};
