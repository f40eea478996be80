#pragma once
// The copy kernels behind Zr_FastMemcpy, Zr_FastMemcpyPartial and Zr_FastMemcpyEnd. All copy upward and need
// non-overlapping ranges. Below 64 bytes every form is the generic one; from 64 bytes the MMX and SSE forms align
// the destination to 8 and move 64-byte blocks as eight 8-byte MMX moves (the SSE form prefetching the source
// 320 bytes ahead and streaming its stores past the cache). Their partial forms leave EMMS and the store fence to
// the matching end step. Any thread; no state.
#include <cstdint>

namespace ZrCopyKernels {

uint32_t CopyGeneric(void* aDst, const void* aSrc, uint32_t aCount);
void EndGeneric();

uint32_t CopyMmx(void* aDst, const void* aSrc, uint32_t aCount);
uint32_t CopyMmxPartial(void* aDst, const void* aSrc, uint32_t aCount);
void EndMmx();

uint32_t CopySse(void* aDst, const void* aSrc, uint32_t aCount);
uint32_t CopySsePartial(void* aDst, const void* aSrc, uint32_t aCount);
void EndSse();

} // namespace ZrCopyKernels
