/*
 * Converts samples between float and half with integer arithmetic on the bit patterns, so the
 * rounding does not depend on the processor's floating-point mode. The two row functions load,
 * convert and store one sample at a time, and the rules at the end hand them to the stage classes.
 */
#include "ZrPxHalf.h"

#include <cstring>

#include "internal/ZrPxBytes.h"

uint16_t ZrPx_FloatToHalf(const float* aValue)
{
    uint32_t f;
    std::memcpy(&f, aValue, 4);
    const uint32_t sign = (f >> 16) & 0x8000;
    const uint32_t a = f & 0x7FFFFFFF;
    if (a > 0x7F800000) {
        return static_cast<uint16_t>(sign | ((f & 0x400000) ? 0x7F00 : 0x7D00));
    }
    // Exactly 65536 (0x47800000) passes this test and still becomes infinity: the branch for
    // normal halves yields 0x7C00 for it, as it does for values that round up from 65520.
    if (a > 0x47800000) {
        return static_cast<uint16_t>(sign | 0x7C00);
    }
    if (a < 0x33800000) {
        return static_cast<uint16_t>(sign);
    }
    // From 2^-14 up the result is a normal half. Subtracting 0x38000000 moves the exponent bias
    // from 127 to 15: 1.0 is 0x3F800000, leaves 0x07800000 and, shifted by 13, gives 0x3C00.
    if (a >= 0x38800000) {
        // 0xFFF with the lowest kept bit folded in rounds to nearest, ties to even.
        return static_cast<uint16_t>(sign | (((a | ((a >> 13) & 1)) + 0xFFF - 0x38000000) >> 13));
    }
    const uint32_t e = a >> 23;
    const uint32_t significand = (a & 0x7FFFFF) | 0x800000;
    const uint32_t shift = 113 - e; // 1 .. 14 here
    const uint32_t shifted = significand >> shift;
    // Remembers whether the shift lost any set bit; without it a value just above a midpoint would
    // count as a tie and could round down to even.
    const uint32_t sticky = (significand & ((1u << shift) - 1)) != 0;
    return static_cast<uint16_t>(sign | ((shifted + 0xFFF + (((shifted >> 13) & 1) | sticky)) >> 13));
}

uint32_t ZrPx_HalfToFloat(uint16_t aHalf, float* aResult)
{
    const uint32_t s = uint32_t(aHalf & 0x8000) << 16;
    uint32_t m = aHalf & 0x7FFF;
    uint32_t bits;
    if (m >= 0x7C00) {
        bits = ((m + 0x38000) << 13) | s;
    } else if (m >= 0x400) {
        bits = ((m + 0x1C000) << 13) | s;
    } else if (m == 0) {
        // Zero needs its own case, because the loop below would never find a leading bit.
        bits = s;
    } else {
        uint32_t fraction = m << 13;
        uint32_t exponent = 0x38000000;
        while ((fraction & 0x800000) == 0) {
            fraction <<= 1;
            exponent -= 0x800000;
        }
        // The leading bit now sits in the exponent field's lowest bit and counts for one more binade.
        bits = (exponent + fraction) | s;
    }
    std::memcpy(aResult, &bits, 4);
    return bits;
}

namespace {

void FloatRowToHalf(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        float v;
        std::memcpy(&v, aIn[0] + 4 * i, 4);
        ZrPxBytes::Store16(aOut + 2 * i, ZrPx_FloatToHalf(&v));
    }
}
void HalfRowToFloat(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        float v;
        ZrPx_HalfToFloat(ZrPxBytes::Load16(aIn[0] + 2 * i), &v);
        std::memcpy(aOut + 4 * i, &v, 4);
    }
}

const ZrPxStageRule kFloatToHalf{&FloatRowToHalf, nullptr, 0, 1, 1, ZR_PX_LAYOUT_HALF, -1, 2};
const ZrPxStageRule kHalfToFloat{&HalfRowToFloat, nullptr, 0, 1, 1, ZR_PX_LAYOUT_FLOAT, -1, 4};

} // namespace

ZR_PX_DEFINE_RULE_STAGE(ZrPxFloatToHalfStage, kFloatToHalf)
ZR_PX_DEFINE_RULE_STAGE(ZrPxHalfToFloatStage, kHalfToFloat)
