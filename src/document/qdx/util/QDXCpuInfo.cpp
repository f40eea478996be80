#include "util/QDXCpuInfo.h"

#include <cstring>

#include "util/QDXCpuInfoForTesting.h"
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

bool NativeLeaf(uint32_t aLeaf, uint32_t aRegs[4])
{
#if defined(__x86_64__) || defined(__i386__)
    __cpuid(aLeaf, aRegs[0], aRegs[1], aRegs[2], aRegs[3]);
    return true;
#else
    (void)aLeaf;
    (void)aRegs;
    return false;
#endif
}

QDXCpuidLeafFn g_leaf = NativeLeaf;

uint32_t Leaf(uint32_t aLeaf, int aRegister)
{
    uint32_t regs[4] = {0, 0, 0, 0};
    if (!g_leaf(aLeaf, regs))
        return 0;
    return regs[aRegister];
}

// Every x86-64 processor runs MMX, SSE and SSE2 under every system this builds for, and none has 3DNow! any
// more; elsewhere nothing is claimed, which selects the scalar pixel arithmetic.
int SupportProbe(uint32_t aFeature)
{
#if defined(__x86_64__)
    return aFeature == kQDXCpu3DNow ? 0 : 1;
#else
    return aFeature == kQDXCpuMmx || aFeature == kQDXCpuSse || aFeature == kQDXCpuSse2 || aFeature == kQDXCpu3DNow ? 0
                                                                                                                   : 1;
#endif
}

struct ModelRow
{
    const char* vendor;
    int family;
    int modelFirst;
    int modelLast; // -1: any model, any family when family is -1 too
    const char* name;
};

const ModelRow kModels[] = {
    {"AuthenticAMD", 4, 0, -1, "AMD Am486"},
    {"AuthenticAMD", 5, 0, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 15, "AMD K6-3"},
    {"AuthenticAMD", 6, 0, -1, "AMD Athlon"},
    {"GenuineIntel", 4, 0, 1, "INTEL 486DX"},
    {"GenuineIntel", 4, 2, 2, "INTEL 486SX"},
    {"GenuineIntel", 4, 3, 3, "INTEL 486DX2"},
    {"GenuineIntel", 4, 4, 4, "INTEL 486SL"},
    {"GenuineIntel", 4, 5, 5, "INTEL 486SX2"},
    {"GenuineIntel", 4, 7, 7, "INTEL 486DX2E"},
    {"GenuineIntel", 4, 8, 8, "INTEL 486DX4"},
    {"GenuineIntel", 5, 1, 3, "INTEL Pentium"},
    {"GenuineIntel", 5, 4, 4, "INTEL Pentium-MMX"},
    {"GenuineIntel", 6, 1, 1, "INTEL Pentium-Pro"},
    {"GenuineIntel", 6, 3, 3, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 5, 5, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 6, 6, "INTEL Celeron"},
    {"GenuineIntel", 6, 7, 8, "INTEL Pentium-III"},
    {"GenuineIntel", 6, 10, 10, "INTEL Pentium-III"},
    {"GenuineIntel", 15, 0, 0, "INTEL Pentium-4"},
    {"CyrixInstead", -1, 0, -1, "Cyrix"},
    {"CentaurHauls", -1, 0, -1, "Centaur"},
};

} // namespace

void QDXSetCpuidForTesting(QDXCpuidLeafFn aLeaf)
{
    g_leaf = aLeaf != nullptr ? aLeaf : NativeLeaf;
}

int QDXHasCpuid()
{
    uint32_t regs[4] = {0, 0, 0, 0};
    return g_leaf(0, regs) ? 1 : 0;
}

const char* QDXCpuModelName(const char* aVendor, int aFamily, int aModel)
{
    for (const ModelRow& row : kModels) {
        if (std::strncmp(aVendor, row.vendor, 12) != 0)
            continue;
        if (row.family != -1 && row.family != aFamily)
            continue;
        if (row.modelLast == -1 || (aModel >= row.modelFirst && aModel <= row.modelLast))
            return row.name;
    }
    return "Unknown";
}

uint32_t QDXDetectCpuFeatures(QDXCpuDescription* aDescription)
{
    if (QDXHasCpuid() == 0)
        return 0;
    uint32_t vendorRegs[4] = {0, 0, 0, 0};
    g_leaf(0, vendorRegs);
    const uint32_t signature = Leaf(1, 0);
    const uint32_t flags = Leaf(1, 3);
    const uint32_t extended = Leaf(0x80000000u, 0) >= 0x80000000u ? Leaf(0x80000001u, 3) : 0;

    uint32_t features = 0;
    uint32_t support = 0;
    const struct
    {
        uint32_t word;
        int bit;
        uint32_t feature;
    } checks[] = {
        {flags, 23, kQDXCpuMmx}, {extended, 31, kQDXCpu3DNow}, {flags, 25, kQDXCpuSse}, {flags, 26, kQDXCpuSse2}};
    for (const auto& check : checks) {
        if (((check.word >> check.bit) & 1u) == 0)
            continue;
        features |= check.feature;
        if (SupportProbe(check.feature) == 1)
            support |= check.feature;
    }
    if (aDescription == nullptr)
        return features;

    std::memset(aDescription, 0, sizeof(*aDescription));
    aDescription->features = features;
    aDescription->osSupport = support;
    int family = static_cast<int>((signature >> 8) & 0xF);
    if (family == 15)
        family = static_cast<int>((signature >> 20) & 0xFF) * 16 + 15;
    aDescription->family = family;
    aDescription->model = static_cast<int>((signature >> 4) & 0xF);
    aDescription->stepping = static_cast<int>(signature & 0xF);
    std::memcpy(aDescription->vendor, &vendorRegs[1], 4);
    std::memcpy(aDescription->vendor + 4, &vendorRegs[3], 4);
    std::memcpy(aDescription->vendor + 8, &vendorRegs[2], 4);
    const char* name = QDXCpuModelName(aDescription->vendor, aDescription->family, aDescription->model);
    std::strncpy(aDescription->modelName, name, sizeof(aDescription->modelName) - 1);
    aDescription->checks = kQDXCpuAllChecked;
    return features;
}
