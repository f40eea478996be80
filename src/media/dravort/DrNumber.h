#pragma once
// Number routines: truncation and rounding to a signed 32-bit integer, square root and reciprocal square root.
// Each reads ZrCpuLevel on every call and takes its SSE/SSE2 form above a threshold, its x87 form otherwise (also
// before the level is known). Both forms of a routine give the same integer for every argument; results that do
// not fit, NaN and infinities give INT32_MIN. No routine changes the x87 control word. Any thread.
#include <cstdint>

#include "DravortExport.h"

extern "C" {
DRAVORT_EXPORT int32_t Zr_TruncateF(float aValue); // SSE form when ZrCpuLevel > 3
DRAVORT_EXPORT int32_t Zr_Truncate(double aValue); // SSE2 form when ZrCpuLevel > 3
DRAVORT_EXPORT int32_t Zr_RoundF(float aValue); // x87 only: the control word's rounding mode
DRAVORT_EXPORT int32_t Zr_Round(double aValue); // x87 only
DRAVORT_EXPORT float Zr_SqrtF(float aValue); // SSE form when ZrCpuLevel > 2
DRAVORT_EXPORT double Zr_Sqrt(double aValue); // SSE2 form when ZrCpuLevel > 3
DRAVORT_EXPORT float Zr_RSqrtF(float aValue); // exact 1 / sqrt; SSE form when ZrCpuLevel > 2
DRAVORT_EXPORT double Zr_RSqrt(double aValue); // exact 1 / sqrt; SSE2 form when ZrCpuLevel > 3
}

// Test hook: one form of every routine, so each can be checked on its own whatever the level.
struct ZrNumberForm
{
    int32_t (*pfnTruncateF)(float);
    int32_t (*pfnTruncate)(double);
    int32_t (*pfnRoundF)(float);
    int32_t (*pfnRound)(double);
    float (*pfnSqrtF)(float);
    double (*pfnSqrt)(double);
    float (*pfnRSqrtF)(float);
    double (*pfnRSqrt)(double);
};
constexpr int ZR_NUMBER_FORM_X87 = 0;
constexpr int ZR_NUMBER_FORM_SIMD = 1; // rounding stays x87: it has no SIMD form
DRAVORT_EXPORT const ZrNumberForm* Zr_GetNumberForm(int aForm);
