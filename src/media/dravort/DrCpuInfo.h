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

// Whether the processor (or that source) reports AVX-512 F, BW and VL in leaf 7 besides AVX2 as Zr_CpuRecordHasAvx2.
// Read anew on every call.
bool Zr_CpuRecordHasAvx512Bw();

// Whether the processor (or that source) is one that executes each 32-byte vector operation as two 16-byte halves:
// AMD's families 15h and 16h, and family 17h below model 30h (the first Zen cores), by the vendor text of leaf 0 and
// the signature of leaf 1. Read anew on every call.
bool Zr_CpuRecordSplits256();

// The vector facts the pixel kernels choose their forms by: ZR_CPU_VECTOR_AVX2 as Zr_CpuRecordHasAvx2,
// ZR_CPU_VECTOR_AVX512 for AVX-512 F, BW, VL, VNNI and VBMI in leaf 7 besides, ZR_CPU_VECTOR_SPLITS256 as
// Zr_CpuRecordSplits256. Read once and kept, as the level is, and forgotten with it by Zr_SetCpuidSource.
constexpr uint32_t ZR_CPU_VECTOR_AVX2 = 1;
constexpr uint32_t ZR_CPU_VECTOR_AVX512 = 2;
constexpr uint32_t ZR_CPU_VECTOR_SPLITS256 = 4;
DRAVORT_EXPORT uint32_t Zr_GetCpuVectorRecord();

// Test hook: detection reads aSource from now on (null: the processor again) and ZrCpuLevel and the vector record
// are forgotten, so the next Zr_GetCpuLevel and Zr_GetCpuVectorRecord detect anew. The caller keeps aSource alive while it is set.
DRAVORT_EXPORT void Zr_SetCpuidSource(IZrCpuidSource* aSource);
