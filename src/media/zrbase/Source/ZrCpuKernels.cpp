/*
 * Fills the processor record and points the exported function variables at kernels its feature
 * bits allow. Attaching and the test hook share one path: detection writes ZR_CPU_INFO, then
 * SelectKernels reads its features and overwrites every variable. Zr_MemcpyRect copies through
 * whichever kernels are selected at the time of the call.
 */
#include "ZrCpuKernels.h"

#include "DrNumberKernels.h"
#include "DrRectCopy.h"
#include "KwPlatformMemory.h"
#include "ZrCopyKernels.h"
#include "ZrMathKernels.h"
#include "ZrMemoryRegion.h"

namespace C = ZrCopyKernels;
namespace K = ZrNumberKernels;
namespace M = ZrMathKernels;

struct ZR_CPU_INFO ZR_CPU_INFO;

float (*Zr_SinF)(float) = nullptr;
float (*Zr_CosF)(float) = nullptr;
float (*Zr_TanF)(float) = nullptr;
double (*Zr_Sin)(double) = nullptr;
double (*Zr_Cos)(double) = nullptr;
double (*Zr_Tan)(double) = nullptr;
int32_t (*Zr_RoundF)(float) = nullptr;
int32_t (*Zr_Round)(double) = nullptr;
float (*Zr_SqrtF)(float) = nullptr;
float (*Zr_RSqrtF)(float) = nullptr;
int32_t (*Zr_TruncateF)(float) = nullptr;
double (*Zr_Sqrt)(double) = nullptr;
double (*Zr_RSqrt)(double) = nullptr;
int32_t (*Zr_Truncate)(double) = nullptr;

// Constant addresses are set before any dynamic initializer runs, so static constructors can
// already copy.
uint32_t (*Zr_FastMemcpy)(void*, const void*, uint32_t) = &C::CopyGeneric;
uint32_t (*Zr_FastMemcpyPartial)(void*, const void*, uint32_t) = &C::CopyGeneric;
void (*Zr_FastMemcpyEnd)() = &C::EndGeneric;

namespace {

// The rows must stay in the order of the ZR_COPY_FORM constants, which index this table.
const ZrCopyKernelForm kCopyForms[ZR_COPY_FORM_COUNT] = {
    {"generic", &C::CopyGeneric, &C::CopyGeneric, &C::EndGeneric},
    {"mmx", &C::CopyMmx, &C::CopyMmxPartial, &C::EndMmx},
    {"sse", &C::CopySse, &C::CopySsePartial, &C::EndSse},
};

void SelectKernels(uint32_t aFeatures)
{
    const bool sse = (aFeatures & ZR_CPU_SSE) != 0;
    const bool sse2 = (aFeatures & ZR_CPU_SSE2) != 0;

    Zr_SinF = &M::X87SinF;
    Zr_CosF = &M::X87CosF;
    Zr_TanF = &M::X87TanF;
    Zr_Sin = &M::X87Sin;
    Zr_Cos = &M::X87Cos;
    Zr_Tan = &M::X87Tan;
    Zr_RoundF = &K::X87RoundF;
    Zr_Round = &K::X87Round;
    // SSE brings only single-precision arithmetic, so the double kernels below test for SSE2
    // instead.
    Zr_SqrtF = sse ? &K::SseSqrtF : &K::X87SqrtF;
    Zr_RSqrtF = sse ? &K::SseRSqrtF : &K::X87RSqrtF;
    Zr_TruncateF = sse ? &K::SseTruncateF : &K::X87TruncateF;
    Zr_Sqrt = sse2 ? &K::Sse2Sqrt : &K::X87Sqrt;
    Zr_RSqrt = sse2 ? &K::Sse2RSqrt : &K::X87RSqrt;
    Zr_Truncate = sse2 ? &K::Sse2Truncate : &K::X87Truncate;

    // SSE wins over MMX when both bits are set. All three pointers come from one row because an
    // end step must match its partial copy: EndMmx after CopySsePartial would omit the fence.
    const ZrCopyKernelForm& copy = kCopyForms[sse                             ? ZR_COPY_FORM_SSE
                                              : (aFeatures & ZR_CPU_MMX) != 0 ? ZR_COPY_FORM_MMX
                                                                              : ZR_COPY_FORM_GENERIC];
    Zr_FastMemcpy = copy.pfnCopy;
    Zr_FastMemcpyPartial = copy.pfnCopyPartial;
    Zr_FastMemcpyEnd = copy.pfnCopyEnd;
}

} // namespace

void Zr_AttachCpuKernels()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    ZrSetRegionPageSize(info.dwPageSize);
    Zr_SelectCpuKernelsFrom(nullptr);
}

void Zr_SelectCpuKernelsFrom(IZrCpuidSource* aSource)
{
    ZrDetectCpuInfoWith(aSource != nullptr ? *aSource : ZrNativeCpuidSource(), ZR_CPU_INFO);
    SelectKernels(ZR_CPU_INFO.features);
}

// An index such as -1 or 3 gives null. The row is returned whether or not the processor supports
// it, so the caller must check the features before calling its kernels.
const ZrCopyKernelForm* Zr_GetCopyKernelForm(int aForm)
{
    return aForm >= 0 && aForm < ZR_COPY_FORM_COUNT ? &kCopyForms[aForm] : nullptr;
}

void Zr_MemcpyRect(void* aDst, int32_t aDstPitch, const void* aSrc, int32_t aSrcPitch, uint32_t aBytesPerRow,
                   uint32_t aRows)
{
    // A true result means rows went through the partial kernel and its end step is still due.
    if (ZrRectCopy::CopyRows(aDst, aDstPitch, aSrc, aSrcPitch, aBytesPerRow, aRows, Zr_FastMemcpy,
                             Zr_FastMemcpyPartial)) {
        Zr_FastMemcpyEnd();
    }
}
