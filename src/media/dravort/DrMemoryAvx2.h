#pragma once
// The AVX2 forms of the runtime's copy, backward move and fill (see DrMemory.h): 32-byte loads and stores, and
// the processor's fast string moves (ERMS) for mid-sized bulk where it has them. Compiled for AVX2 on their own:
// callers make sure the processor runs it (ZrMemHasAvx2). Every load stays inside the source range.
#include <cstdint>

// Forward copy; safe for a destination below an overlapping source.
void* ZrCopyAvx2(void* aDst, const void* aSrc, uint32_t aCount);
void* ZrCopyAvx2Erms(void* aDst, const void* aSrc, uint32_t aCount);
// Backward copy for a destination above an overlapping source (any ranges, in fact).
void* ZrBackwardAvx2(void* aDst, const void* aSrc, uint32_t aCount);
// More than 16 bytes of the 32-bit pattern.
void* ZrFillAvx2(void* aDst, uint32_t aPattern, uint32_t aCount);
void* ZrFillAvx2Erms(void* aDst, uint32_t aPattern, uint32_t aCount);

// What this processor (not a test's CPUID table) can run: AVX2 with the operating system saving its registers,
// and fast string moves.
bool ZrMemNativeAvx2();
bool ZrMemNativeErms();
