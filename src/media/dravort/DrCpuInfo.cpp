#include "DrCpuInfo.h"

std::atomic<int32_t> ZrCpuLevel{-1};

namespace {

ZR_CPU_INFO g_ZrCpuInfo;
std::atomic<IZrCpuidSource*> g_pZrCpuidSource{nullptr};

IZrCpuidSource& Source()
{
    IZrCpuidSource* source = g_pZrCpuidSource.load(std::memory_order_acquire);
    return source != nullptr ? *source : ZrNativeCpuidSource();
}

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

void Zr_SetCpuidSource(IZrCpuidSource* aSource)
{
    g_pZrCpuidSource.store(aSource, std::memory_order_release);
    ZrCpuLevel.store(-1, std::memory_order_relaxed);
}
