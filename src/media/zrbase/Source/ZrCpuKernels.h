#pragma once
// The media base library's processor record and its processor-chosen kernels. At attach the library fills its own
// ZR_CPU_INFO (from the features alone: there is no instruction-set level here, and no check that the operating
// system preserves the XMM registers) and points the variables below at the kernels that fit; callers always call
// through the variables. The copy variables hold the generic kernels from load on; the math variables are null
// until the attach has run. The variables are written only at attach and only read afterwards, from any thread.
//
// The library binds its own references to these variables (-Bsymbolic). A program that reads them must be built as
// position-independent code (-fPIC): a PIE program would take a copy of each variable at load time and never see
// what the attach stores.
#include <cstddef>
#include <cstdint>

#include "DrCpuId.h"
#include "ZrbaseExport.h"

// The media runtime exports functions of some of these names. A program or library that calls the runtime's function
// would bind this library's variable of the same symbol whenever this library comes first in its lookup order, and
// jump into the variable's bytes; those variables take symbols of their own ("ZrBase_" and the name without "Zr_").
#define ZRBASE_OWN_SYMBOL(aName) __asm__("ZrBase_" #aName)

extern "C" {
ZRBASE_EXPORT extern struct ZR_CPU_INFO ZR_CPU_INFO;

// x87 always (FSIN, FCOS, FPTAN; an argument of magnitude 2^63 or more comes back unchanged).
ZRBASE_EXPORT extern float (*Zr_SinF)(float);
ZRBASE_EXPORT extern float (*Zr_CosF)(float);
ZRBASE_EXPORT extern float (*Zr_TanF)(float);
ZRBASE_EXPORT extern double (*Zr_Sin)(double);
ZRBASE_EXPORT extern double (*Zr_Cos)(double);
ZRBASE_EXPORT extern double (*Zr_Tan)(double);
// x87 always, with the control word's rounding mode.
ZRBASE_EXPORT extern int32_t (*Zr_RoundF)(float) ZRBASE_OWN_SYMBOL(RoundF);
ZRBASE_EXPORT extern int32_t (*Zr_Round)(double) ZRBASE_OWN_SYMBOL(Round);
// SSE kernels when ZR_CPU_SSE is set, else x87.
ZRBASE_EXPORT extern float (*Zr_SqrtF)(float) ZRBASE_OWN_SYMBOL(SqrtF);
ZRBASE_EXPORT extern float (*Zr_RSqrtF)(float) ZRBASE_OWN_SYMBOL(RSqrtF);
ZRBASE_EXPORT extern int32_t (*Zr_TruncateF)(float) ZRBASE_OWN_SYMBOL(TruncateF);
// SSE2 kernels when ZR_CPU_SSE2 is set, else x87.
ZRBASE_EXPORT extern double (*Zr_Sqrt)(double) ZRBASE_OWN_SYMBOL(Sqrt);
ZRBASE_EXPORT extern double (*Zr_RSqrt)(double) ZRBASE_OWN_SYMBOL(RSqrt);
ZRBASE_EXPORT extern int32_t (*Zr_Truncate)(double) ZRBASE_OWN_SYMBOL(Truncate);

// Upward copies of non-overlapping ranges; they return the byte count they were given. Zr_FastMemcpy finishes by
// itself; a row loop calls Zr_FastMemcpyPartial for each piece and Zr_FastMemcpyEnd once after the last, before
// any x87 arithmetic (the MMX and SSE kernels leave the MMX state and streaming stores open until then).
ZRBASE_EXPORT extern uint32_t (*Zr_FastMemcpy)(void* aDst, const void* aSrc, uint32_t aCount)
    ZRBASE_OWN_SYMBOL(FastMemcpy);
ZRBASE_EXPORT extern uint32_t (*Zr_FastMemcpyPartial)(void* aDst, const void* aSrc, uint32_t aCount);
ZRBASE_EXPORT extern void (*Zr_FastMemcpyEnd)();

// Copies aRows rows of aBytesPerRow bytes; the pitches are signed steps from one row to the next (negative for
// bottom-up buffers). Contiguous rows are one Zr_FastMemcpy; otherwise one Zr_FastMemcpyPartial per row and one
// Zr_FastMemcpyEnd. Arguments are not validated.
ZRBASE_EXPORT void Zr_MemcpyRect(void* aDst, int32_t aDstPitch, const void* aSrc, int32_t aSrcPitch,
                                 uint32_t aBytesPerRow, uint32_t aRows);

// 1 when every byte of the range can be read (written), 0 otherwise; a size of 0 answers 1, a null address with a
// non-zero size 0. One location per page is probed; nothing is changed and nothing is logged.
ZRBASE_EXPORT int Zr_IsValidReadRegion(const void* aAddress, size_t aSize);
ZRBASE_EXPORT int Zr_IsValidWriteRegion(void* aAddress, size_t aSize);
}

// The attach step: records the page size, fills ZR_CPU_INFO from the processor and points the math and then the
// copy variables. Runs once, while the library attaches.
void Zr_AttachCpuKernels();

// Test hook: fills ZR_CPU_INFO from aSource (null: the processor) and selects the kernels again from it.
ZRBASE_EXPORT void Zr_SelectCpuKernelsFrom(IZrCpuidSource* aSource);

// Test hook: every copy kernel trio can be called on its own.
constexpr int ZR_COPY_FORM_GENERIC = 0;
constexpr int ZR_COPY_FORM_MMX = 1;
constexpr int ZR_COPY_FORM_SSE = 2;
constexpr int ZR_COPY_FORM_COUNT = 3;
struct ZrCopyKernelForm
{
    const char* name;
    uint32_t (*pfnCopy)(void*, const void*, uint32_t);
    uint32_t (*pfnCopyPartial)(void*, const void*, uint32_t);
    void (*pfnCopyEnd)();
};
ZRBASE_EXPORT const ZrCopyKernelForm* Zr_GetCopyKernelForm(int aForm);
