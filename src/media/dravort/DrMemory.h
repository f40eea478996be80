#pragma once
// The runtime's copy, move, fill and string routines (each keeps the contract of its C library counterpart) and
// the rectangle copy. The copy, the backward move, the fill of more than 16 bytes and the string length each go
// through a dispatch pointer that its first call resolves from Zr_GetCpuLevel: generic code below level 4, SSE2
// from 4 on, with the SSSE3 loops for misaligned sources from 6 on, and the AVX2 forms for the copy, move and fill
// from 6 on where the processor record shows AVX2 (CPUID leaf 7) and the processor runs it; while a routine holds
// its AVX2 form, the export does counts up to 64 itself instead of calling through the pointer. Where the record
// also shows AVX-512 F, BW and VL and the processor runs them, the fill takes its AVX-512 form: the AVX2 form with
// two stores from a register SSE code never sees for 17 to 64 bytes, done in the export. Bulk copies above
// ZrCacheBypassLimit store past the cache (the AVX2 forms only when the ranges do not overlap: an overlapping move
// would read back lines it has just sent past the cache), and so does the AVX2 fill above ZrFillBypassLimit. Counts are unsigned 32-bit; nothing validates pointers or
// counts. Any thread; no state besides the dispatch pointers and their flags, which may be resolved by two threads
// at once (both store the same values).
//
// The bulk loops load whole aligned 16-byte blocks of the source (and the string length whole aligned blocks),
// which may touch up to 15 bytes outside the range, always inside the aligned block that holds a byte of the range.
#include <cstdint>

#include "DravortExport.h"

// Bulk size above which a copy or a move uses the non-temporal loops.
constexpr uint32_t ZrCacheBypassLimit = 0x400000;
// Size above which the AVX2 fill stores past the cache: a fill reads nothing, so the cache pays up to twice the
// copy's limit.
constexpr uint32_t ZrFillBypassLimit = 2 * ZrCacheBypassLimit;

extern "C" {
// Needs non-overlapping ranges or a destination below the source. Returns aDst.
DRAVORT_EXPORT void* Zr_FastMemcpy(void* aDst, const void* aSrc, uint32_t aCount);
// Fills with the low byte of aValue. Returns aDst.
DRAVORT_EXPORT void* Zr_FastMemset(void* aDst, int aValue, uint32_t aCount);
// The ranges may overlap. Returns aDst.
DRAVORT_EXPORT void* Zr_FastMemmove(void* aDst, const void* aSrc, uint32_t aCount);
DRAVORT_EXPORT char* Zr_FastStrcat(char* aDst, const char* aSrc);
DRAVORT_EXPORT char* Zr_FastStrcpy(char* aDst, const char* aSrc);
DRAVORT_EXPORT uint32_t Zr_FastStrlen(const char* aString);
// Copies aRows rows of aBytesPerRow bytes; the pitches are signed steps from one row to the next (negative for
// bottom-up buffers). Each row is one Zr_FastMemcpy; contiguous rows are a single one.
DRAVORT_EXPORT void Zr_MemcpyRect(void* aDst, int32_t aDstPitch, const void* aSrc, int32_t aSrcPitch,
                                  uint32_t aBytesPerRow, uint32_t aRows);
}

// Test hooks: every form of the routines can be called on its own, whatever the processor level says.
constexpr int ZR_MEM_FORM_GENERIC = 0;
constexpr int ZR_MEM_FORM_SSE2 = 1;
constexpr int ZR_MEM_FORM_SSSE3 = 2; // SSE2 with the SSSE3 loops in the cached tables
constexpr int ZR_MEM_FORM_STREAM = 3; // SSE2 with the non-temporal loops for every bulk, whatever its size
constexpr int ZR_MEM_FORM_AVX2 = 4; // 32-byte loads and stores, string moves where fast; null without AVX2
constexpr int ZR_MEM_FORM_AVX512 = 5; // AVX2, with EVEX stores for fills of 17-64 bytes; null without AVX-512 BW, VL
constexpr int ZR_MEM_FORM_COUNT = 6;

struct ZrFastMemForm
{
    const char* name;
    void* (*pfnCopy)(void*, const void*, uint32_t);
    void* (*pfnMove)(void*, const void*, uint32_t);
    void* (*pfnFill)(void*, int, uint32_t);
    uint32_t (*pfnStrlen)(const char*);
};
DRAVORT_EXPORT const ZrFastMemForm* Zr_GetFastMemForm(int aForm);

// Which form a dispatch pointer holds: a ZR_MEM_FORM_* value, or -1 while it still points at its resolver.
constexpr int ZR_MEM_ROUTINE_COPY = 0;
constexpr int ZR_MEM_ROUTINE_BACKWARD = 1;
constexpr int ZR_MEM_ROUTINE_FILL = 2;
constexpr int ZR_MEM_ROUTINE_STRLEN = 3;
DRAVORT_EXPORT int Zr_GetFastMemSelection(int aRoutine);
// Points every dispatch pointer back at its resolver and puts the SSE2 loops back into the cached tables.
DRAVORT_EXPORT void Zr_ResetFastMemDispatch();
