/*
 * Sends each exported number routine to one of two kernels by comparing the processor level with
 * that routine's own threshold. The two constant tables expose the same kernels without looking at
 * the level.
 */
#include "DrNumber.h"

#include "DrCpuInfo.h"
#include "DrNumberKernels.h"

namespace K = ZrNumberKernels;

namespace {

// Relaxed order is enough: the value only selects a kernel, and no other data is read on the
// strength of it.
int32_t Level()
{
    return ZrCpuLevel.load(std::memory_order_relaxed);
}

constexpr ZrNumberForm kX87Form = {&K::X87TruncateF, &K::X87Truncate, &K::X87RoundF, &K::X87Round,
                                   &K::X87SqrtF,     &K::X87Sqrt,     &K::X87RSqrtF, &K::X87RSqrt};
constexpr ZrNumberForm kSimdForm = {&K::SseTruncateF, &K::Sse2Truncate, &K::X87RoundF, &K::X87Round,
                                    &K::SseSqrtF,     &K::Sse2Sqrt,     &K::SseRSqrtF, &K::Sse2RSqrt};

} // namespace

int32_t Zr_TruncateF(float aValue)
{
    return Level() > 3 ? K::SseTruncateF(aValue) : K::X87TruncateF(aValue);
}
int32_t Zr_Truncate(double aValue)
{
    return Level() > 3 ? K::Sse2Truncate(aValue) : K::X87Truncate(aValue);
}
int32_t Zr_RoundF(float aValue)
{
    return K::X87RoundF(aValue);
}
int32_t Zr_Round(double aValue)
{
    return K::X87Round(aValue);
}
// The threshold is lower than for double: at level 3 this takes the SSE kernel while Zr_Sqrt still
// takes x87.
float Zr_SqrtF(float aValue)
{
    return Level() > 2 ? K::SseSqrtF(aValue) : K::X87SqrtF(aValue);
}
double Zr_Sqrt(double aValue)
{
    return Level() > 3 ? K::Sse2Sqrt(aValue) : K::X87Sqrt(aValue);
}
float Zr_RSqrtF(float aValue)
{
    return Level() > 2 ? K::SseRSqrtF(aValue) : K::X87RSqrtF(aValue);
}
double Zr_RSqrt(double aValue)
{
    return Level() > 3 ? K::Sse2RSqrt(aValue) : K::X87RSqrt(aValue);
}

// The level is not checked here, so a caller must know that the processor runs SSE2 before calling
// through the SIMD table. An unknown form number gives null.
const ZrNumberForm* Zr_GetNumberForm(int aForm)
{
    switch (aForm) {
    case ZR_NUMBER_FORM_X87:
        return &kX87Form;
    case ZR_NUMBER_FORM_SIMD:
        return &kSimdForm;
    default:
        return nullptr;
    }
}
