#pragma once
// The runtime's view of the processor: the process-wide ZR_CPU_INFO record and the instruction-set level
// ZrCpuLevel. The attach step runs Zr_GetCpuLevel (refusing the load at 0) and then Zr_DetectCpuInfo; from then on
// both are only read, from any thread.
#include <atomic>
#include <cstdint>

#include "DrCpuId.h"
#include "DravortExport.h"

// -1 until detected; read directly by the number routines and the pixmap kernels.
extern std::atomic<int32_t> ZrCpuLevel;

extern "C" {
// The process-wide record; never null.
DRAVORT_EXPORT ZR_CPU_INFO* Zr_GetCpuInfo();
// Fills the record from the processor (or from the source set by Zr_SetCpuidSource); always returns 0.
DRAVORT_EXPORT int Zr_DetectCpuInfo();
// The level; the first call detects and stores it, later calls return the stored value without CPUID.
DRAVORT_EXPORT int32_t Zr_GetCpuLevel();
}

// Whether the processor (or the source set by Zr_SetCpuidSource) reports AVX2 in leaf 7 with the AVX state
// enabled by the operating system (OSXSAVE and AVX in leaf 1). Read anew on every call.
bool Zr_CpuRecordHasAvx2();

// Test hook: detection reads aSource from now on (null: the processor again) and ZrCpuLevel is forgotten, so the
// next Zr_GetCpuLevel detects anew. The caller keeps aSource alive while it is set.
DRAVORT_EXPORT void Zr_SetCpuidSource(IZrCpuidSource* aSource);
