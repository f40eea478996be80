#pragma once
// Zr_FastMemswap: a data export, the pointer to the routine that exchanges two memory ranges byte for byte and
// returns the end of the first. The attach step chooses it by ZrCpuLevel: 4 bytes at a time up to level 2, from 3
// on 16 bytes at a time with SSE when both addresses are multiples of 16. The ranges must not overlap. Written
// only by the attach step, read without a lock afterwards. Importers read it through ordinal 82 (GetProcAddress):
// a program that names it directly may hold a copy of its own (a copy relocation) that the runtime never writes.
#include <cstdint>

#include "DravortExport.h"

typedef void* (*ZrFastMemswapFunc)(void* aDst, void* aSrc, uint32_t aCount);

extern "C" {
DRAVORT_EXPORT extern ZrFastMemswapFunc Zr_FastMemswap;
}

// The two forms (test hooks), and the choice the attach step makes for a level.
DRAVORT_EXPORT void* Zr_FastMemswapWords(void* aDst, void* aSrc, uint32_t aCount);
DRAVORT_EXPORT void* Zr_FastMemswapSse(void* aDst, void* aSrc, uint32_t aCount);
DRAVORT_EXPORT ZrFastMemswapFunc Zr_ChooseFastMemswap(int32_t aLevel);
