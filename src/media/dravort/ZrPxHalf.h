#pragma once
// IEEE half-precision samples (YUV422_16F planes, 0.0-1.0 for 0-255) and the two stages that turn rows of them into
// single-precision floats and back. Float to half rounds to nearest, ties to even, except that magnitudes below
// 2^-24 become zero and NaNs lose their payload (quiet 0x7F00, signalling 0x7D00, with the sign). Half to float is
// exact. Stateless; any thread.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPxRuleStage.h"

extern "C" {
DRAVORT_EXPORT uint16_t ZrPx_FloatToHalf(const float* aValue);
// Writes the float to *aResult and returns its bit pattern.
DRAVORT_EXPORT uint32_t ZrPx_HalfToFloat(uint16_t aHalf, float* aResult);
}

inline float ZrPxHalf_Value(uint16_t aHalf)
{
    float value;
    ZrPx_HalfToFloat(aHalf, &value);
    return value;
}

// One source, one port: rows of 32-bit floats (layout 13) to halves (layout 10), and back.
ZR_PX_DECLARE_RULE_STAGE(ZrPxFloatToHalfStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxHalfToFloatStage);
