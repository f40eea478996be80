/*
 * Turns CPUID answers into the facts that other code selects its routines by. Every query goes
 * through Source(), so a substituted source changes all of them alike. The level and the vector
 * record are cached in atomics where -1 means not read yet, while the Zr_CpuRecord functions query
 * again each time and feed the vector record.
 */
#include "DrCpuInfo.h"

#include <cstring>

std::atomic<int32_t> ZrCpuLevel{-1};

namespace {

ZR_CPU_INFO g_ZrCpuInfo;
std::atomic<IZrCpuidSource*> g_pZrCpuidSource{nullptr};
// Zr_GetCpuVectorRecord's bits, or -1 until read.
std::atomic<int32_t> g_nZrCpuVectorRecord{-1};

IZrCpuidSource& Source()
{
    IZrCpuidSource* source = g_pZrCpuidSource.load(std::memory_order_acquire);
    return source != nullptr ? *source : ZrNativeCpuidSource();
}

// AVX-512 F, BW and VL in leaf 7 EBX.
constexpr uint32_t kAvx512FBwVl = (1u << 16) | (1u << 30) | (1u << 31);

} // namespace

ZR_CPU_INFO* Zr_GetCpuInfo()
{
    return &g_ZrCpuInfo;
}

int Zr_DetectCpuInfo()
{
    ZrDetectCpuInfoWith(Source(), g_ZrCpuInfo);
    return 0;
}

int32_t Zr_GetCpuLevel()
{
    int32_t level = ZrCpuLevel.load(std::memory_order_relaxed);
    if (level >= 0) {
        return level;
    }
    level = ZrDetectCpuLevelWith(Source());
    ZrCpuLevel.store(level, std::memory_order_relaxed);
    return level;
}

bool Zr_CpuRecordHasAvx2()
{
    IZrCpuidSource& source = Source();
    if (!source.HasCpuid())
        return false;
    ZrCpuidRegs r{};
    source.Cpuid(0, r);
    // Leaf 0 returns the highest supported leaf in EAX; leaf 7 is asked only when it exists.
    if (r.eax < 7)
        return false;
    ZrCpuidRegs l1{};
    source.Cpuid(1, l1);
    const uint32_t kOsxsaveAvx = (1u << 27) | (1u << 28);
    if ((l1.ecx & kOsxsaveAvx) != kOsxsaveAvx)
        return false;
    ZrCpuidRegs l7{};
    source.Cpuid(7, l7);
    return (l7.ebx & (1u << 5)) != 0;
}

bool Zr_CpuRecordHasAvx512Bw()
{
    // The AVX2 test also settles that leaf 7 exists and that the AVX state is enabled.
    if (!Zr_CpuRecordHasAvx2())
        return false;
    ZrCpuidRegs l7{};
    Source().Cpuid(7, l7);
    return (l7.ebx & kAvx512FBwVl) == kAvx512FBwVl;
}

bool Zr_CpuRecordSplits256()
{
    IZrCpuidSource& source = Source();
    if (!source.HasCpuid())
        return false;
    ZrCpuidRegs r{};
    source.Cpuid(0, r);
    char vendor[12];
    // Leaf 0 spreads the vendor text over EBX, EDX and ECX in that order: "Auth", "enti", "cAMD".
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    if (r.eax < 1 || std::memcmp(vendor, "AuthenticAMD", 12) != 0)
        return false;
    ZrCpuidRegs l1{};
    source.Cpuid(1, l1);
    // The displayed family and model: the extended fields count from family 0Fh on.
    const uint32_t base = (l1.eax >> 8) & 0xF;
    // Signature 00800F11h gives family 0Fh + 8 = 17h and model 01h, so the answer is true.
    // Signature 00870F10h gives family 17h and model 71h, so it is false.
    const uint32_t family = base == 0xF ? base + ((l1.eax >> 20) & 0xFF) : base;
    const uint32_t model = base == 0xF ? ((l1.eax >> 12) & 0xF0) | ((l1.eax >> 4) & 0xF) : (l1.eax >> 4) & 0xF;
    return family == 0x15 || family == 0x16 || (family == 0x17 && model < 0x30);
}

uint32_t Zr_GetCpuVectorRecord()
{
    const int32_t known = g_nZrCpuVectorRecord.load(std::memory_order_relaxed);
    if (known >= 0) {
        return static_cast<uint32_t>(known);
    }
    // 0 is a valid result, which is why the cache marks "not read" with -1. The flags stay far
    // below the sign bit, so the stored value is never negative.
    uint32_t record = 0;
    if (Zr_CpuRecordHasAvx2()) {
        record |= ZR_CPU_VECTOR_AVX2;
        ZrCpuidRegs l7{};
        Source().Cpuid(7, l7);
        const uint32_t ecx = (1u << 1) | (1u << 11); // VBMI, VNNI
        if ((l7.ebx & kAvx512FBwVl) == kAvx512FBwVl && (l7.ecx & ecx) == ecx) {
            record |= ZR_CPU_VECTOR_AVX512;
        }
    }
    if (Zr_CpuRecordSplits256()) {
        record |= ZR_CPU_VECTOR_SPLITS256;
    }
    // Threads arriving together may each detect. Relaxed order is enough, since no other data is
    // published through this value.
    g_nZrCpuVectorRecord.store(static_cast<int32_t>(record), std::memory_order_relaxed);
    return record;
}

void Zr_SetCpuidSource(IZrCpuidSource* aSource)
{
    g_pZrCpuidSource.store(aSource, std::memory_order_release);
    ZrCpuLevel.store(-1, std::memory_order_relaxed);
    g_nZrCpuVectorRecord.store(-1, std::memory_order_relaxed);
}
