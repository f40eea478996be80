#pragma once
// Processor identification: the feature record ZR_CPU_INFO and the instruction-set level, both computed from the
// CPUID instruction through an IZrCpuidSource. The processor itself is ZrNativeCpuidSource(); tests feed recorded
// CPUID tables instead. Both media libraries build this file into themselves with hidden symbols: each keeps its
// own record, and nothing here holds state.
#include <cstdint>

struct ZR_CPU_INFO
{
    char vendor[32]; // the 12-character vendor text of leaf 0, NUL-terminated, rest zero
    uint32_t features; // ZR_CPU_* flags
};

constexpr uint32_t ZR_CPU_HAS_CPUID = 0x00000001;
constexpr uint32_t ZR_CPU_MMX = 0x00000002;
constexpr uint32_t ZR_CPU_MMX_EXT = 0x00000004;
constexpr uint32_t ZR_CPU_3DNOW = 0x00000008;
constexpr uint32_t ZR_CPU_3DNOW_EXT = 0x00000010;
constexpr uint32_t ZR_CPU_SSE = 0x00000040;
constexpr uint32_t ZR_CPU_SSE2 = 0x00000080;
constexpr uint32_t ZR_CPU_SSE3 = 0x00000100;
constexpr uint32_t ZR_CPU_LONG_MODE = 0x00000200;
constexpr uint32_t ZR_CPU_RDTSCP = 0x00000400;
constexpr uint32_t ZR_CPU_FXSR = 0x00000800;
constexpr uint32_t ZR_CPU_NX = 0x00001000;
constexpr uint32_t ZR_CPU_XOP = 0x00002000;
constexpr uint32_t ZR_CPU_PREFETCHW = 0x00004000;
constexpr uint32_t ZR_CPU_MISALIGNED_SSE = 0x00008000;
constexpr uint32_t ZR_CPU_SSE4A = 0x00010000;
constexpr uint32_t ZR_CPU_FPU = 0x00020000;
constexpr uint32_t ZR_CPU_TSC = 0x00040000;
constexpr uint32_t ZR_CPU_CMOV = 0x00080000;
constexpr uint32_t ZR_CPU_CLFLUSH = 0x00100000;
constexpr uint32_t ZR_CPU_HTT = 0x00200000;
constexpr uint32_t ZR_CPU_MONITOR = 0x00400000;
constexpr uint32_t ZR_CPU_VMX = 0x00800000;
constexpr uint32_t ZR_CPU_SSSE3 = 0x01000000;
constexpr uint32_t ZR_CPU_SSE41 = 0x02000000;
constexpr uint32_t ZR_CPU_SSE42 = 0x04000000;
constexpr uint32_t ZR_CPU_INTEL_OR_CYRIX = 0x10000000;
constexpr uint32_t ZR_CPU_LINE32 = 0x20000000;
constexpr uint32_t ZR_CPU_LINE64 = 0x40000000;

// Instruction-set levels; 7 and 9 are never produced, callers compare with thresholds only.
constexpr int32_t ZR_CPU_LEVEL_NONE = 0;
constexpr int32_t ZR_CPU_LEVEL_MMX = 1;
constexpr int32_t ZR_CPU_LEVEL_CMOV = 2;
constexpr int32_t ZR_CPU_LEVEL_SSE = 3;
constexpr int32_t ZR_CPU_LEVEL_SSE2 = 4;
constexpr int32_t ZR_CPU_LEVEL_SSE3 = 5;
constexpr int32_t ZR_CPU_LEVEL_SSSE3 = 6;
constexpr int32_t ZR_CPU_LEVEL_SSE41 = 8;
constexpr int32_t ZR_CPU_LEVEL_SSE42 = 10;

struct ZrCpuidRegs
{
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// What the detection needs of a processor. Any thread; a source is used by one detection at a time.
class IZrCpuidSource
{
public:
    // True when bit 21 of EFLAGS can be toggled (the CPUID instruction exists).
    virtual bool HasCpuid() = 0;
    virtual void Cpuid(uint32_t aLeaf, ZrCpuidRegs& aRegs) = 0;
    // Saves / loads the x87 and SIMD state as a 512-byte FXSAVE image at a 16-byte aligned address.
    virtual void Fxsave(void* aImage) = 0;
    virtual void Fxrstor(const void* aImage) = 0;

protected:
    IZrCpuidSource() = default;
    virtual ~IZrCpuidSource() = default;
};

// The processor this code runs on. Never null; lives as long as the library.
IZrCpuidSource& ZrNativeCpuidSource();

// Clears aInfo and fills it from aSource. Reads leaves 0, 1, 2, 0x80000000, 0x80000001 and 0x80000006.
void ZrDetectCpuInfoWith(IZrCpuidSource& aSource, ZR_CPU_INFO& aInfo);

// The instruction-set level: 0 without CPUID, a standard leaf, the x87 unit or MMX; 2 when SSE is present but the
// FXSAVE image shows that the XMM registers are not preserved.
int32_t ZrDetectCpuLevelWith(IZrCpuidSource& aSource);
