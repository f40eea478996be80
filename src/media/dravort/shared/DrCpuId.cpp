#include "DrCpuId.h"

#include <cpuid.h>

#include <cstring>

namespace {

class CZrNativeCpuidSource final : public IZrCpuidSource
{
public:
    bool HasCpuid() override
    {
        uint64_t before = 0;
        uint64_t after = 0;
        // Flip the ID bit, read EFLAGS back, and put the original value back.
        asm volatile("pushfq\n\t"
                     "pop %0\n\t"
                     "mov %0, %1\n\t"
                     "xor $0x200000, %1\n\t"
                     "push %1\n\t"
                     "popfq\n\t"
                     "pushfq\n\t"
                     "pop %1\n\t"
                     "push %0\n\t"
                     "popfq\n\t"
                     : "=&r"(before), "=&r"(after)
                     :
                     : "cc");
        return ((before ^ after) & 0x200000) != 0;
    }

    void Cpuid(uint32_t aLeaf, ZrCpuidRegs& aRegs) override
    {
        // Sub-leaf 0: leaves such as 7 answer per sub-leaf in ECX.
        __cpuid_count(aLeaf, 0, aRegs.eax, aRegs.ebx, aRegs.ecx, aRegs.edx);
    }

    void Fxsave(void* aImage) override
    {
        asm volatile("fxsave64 %0" : "=m"(*static_cast<char(*)[512]>(aImage)) : : "memory");
    }

    void Fxrstor(const void* aImage) override
    {
        asm volatile("fxrstor64 %0"
                     :
                     : "m"(*static_cast<const char(*)[512]>(aImage))
                     : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                       "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    }
};

bool Bit(uint32_t aWord, int aBit)
{
    return ((aWord >> aBit) & 1u) != 0;
}

struct CZrFlagBit
{
    int bit;
    uint32_t flag;
};

constexpr CZrFlagBit kLeaf1Edx[] = {
    {23, ZR_CPU_MMX}, {25, ZR_CPU_SSE},  {26, ZR_CPU_SSE2},    {24, ZR_CPU_FXSR}, {0, ZR_CPU_FPU},
    {4, ZR_CPU_TSC},  {15, ZR_CPU_CMOV}, {19, ZR_CPU_CLFLUSH}, {28, ZR_CPU_HTT},
};
constexpr CZrFlagBit kLeaf1Ecx[] = {
    {0, ZR_CPU_SSE3}, {3, ZR_CPU_MONITOR}, {5, ZR_CPU_VMX}, {9, ZR_CPU_SSSE3}, {19, ZR_CPU_SSE41}, {20, ZR_CPU_SSE42},
};
constexpr CZrFlagBit kExtEdx[] = {
    {22, ZR_CPU_MMX_EXT}, {31, ZR_CPU_3DNOW}, {30, ZR_CPU_3DNOW_EXT}, {29, ZR_CPU_LONG_MODE},
    {27, ZR_CPU_RDTSCP},  {25, ZR_CPU_FXSR},  {20, ZR_CPU_NX},
};
constexpr CZrFlagBit kExtEcx[] = {
    {11, ZR_CPU_XOP},
    {8, ZR_CPU_PREFETCHW},
    {7, ZR_CPU_MISALIGNED_SSE},
    {6, ZR_CPU_SSE4A},
};

template <size_t N>
uint32_t Flags(uint32_t aWord, const CZrFlagBit (&aTable)[N])
{
    uint32_t flags = 0;
    for (const CZrFlagBit& e : aTable) {
        if (Bit(aWord, e.bit)) {
            flags |= e.flag;
        }
    }
    return flags;
}

// Leaf-2 cache descriptors that name a 32-byte or a 64-byte line.
int DescriptorLine(uint32_t aDescriptor)
{
    switch (aDescriptor) {
    case 0x0A:
    case 0x0C:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
        return 32;
    case 0x22:
    case 0x23:
    case 0x25:
    case 0x29:
    case 0x2C:
    case 0x46:
    case 0x47:
    case 0x49:
    case 0x60:
    case 0x66:
    case 0x67:
    case 0x68:
    case 0x78:
    case 0x79:
    case 0x7A:
    case 0x7B:
    case 0x7C:
    case 0x7F:
    case 0x86:
    case 0x87:
        return 64;
    default:
        return 0;
    }
}

// Walks the descriptor bytes of leaf 2; the last descriptor that names a line size decides.
int LineFromLeaf2(IZrCpuidSource& aSource)
{
    int line = 0;
    uint32_t rounds = 1;
    for (uint32_t i = 0; i < rounds; ++i) {
        ZrCpuidRegs r{};
        aSource.Cpuid(2, r);
        rounds = r.eax & 0xFF;
        const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
        for (int k = 0; k < 4; ++k) {
            uint32_t v = regs[k];
            if (v == 0 || (v & 0x80000000u) != 0) {
                continue;
            }
            if (k == 0) {
                v >>= 8; // the low byte of EAX is the repeat count
            }
            for (; v != 0; v >>= 8) {
                const int l = DescriptorLine(v & 0xFF);
                if (l != 0) {
                    line = l;
                }
            }
        }
    }
    return line;
}

} // namespace

IZrCpuidSource& ZrNativeCpuidSource()
{
    static CZrNativeCpuidSource source;
    return source;
}

void ZrDetectCpuInfoWith(IZrCpuidSource& aSource, ZR_CPU_INFO& aInfo)
{
    std::memset(&aInfo, 0, sizeof(aInfo));
    if (!aSource.HasCpuid()) {
        return;
    }
    aInfo.features = ZR_CPU_HAS_CPUID;

    ZrCpuidRegs r{};
    aSource.Cpuid(0, r);
    if (r.eax == 0) {
        return;
    }
    std::memcpy(aInfo.vendor + 0, &r.ebx, 4);
    std::memcpy(aInfo.vendor + 4, &r.edx, 4);
    std::memcpy(aInfo.vendor + 8, &r.ecx, 4);

    ZrCpuidRegs ext{};
    aSource.Cpuid(0x80000000u, ext);
    const uint32_t maxExt = ext.eax;
    if (maxExt >= 0x80000001u) {
        ZrCpuidRegs e1{};
        aSource.Cpuid(0x80000001u, e1);
        aInfo.features |= Flags(e1.edx, kExtEdx) | Flags(e1.ecx, kExtEcx);
    }

    ZrCpuidRegs l1{};
    aSource.Cpuid(1, l1);
    aInfo.features |= Flags(l1.edx, kLeaf1Edx) | Flags(l1.ecx, kLeaf1Ecx);

    // The 12 characters and the terminating NUL.
    if (std::memcmp(aInfo.vendor, "GenuineIntel", 13) == 0 || std::memcmp(aInfo.vendor, "CyrixInstead", 13) == 0) {
        aInfo.features |= ZR_CPU_INTEL_OR_CYRIX;
    }

    int line = static_cast<int>((l1.ebx >> 8) & 0xFF) * 8;
    if (line == 0 && maxExt >= 0x80000006u) {
        ZrCpuidRegs e6{};
        aSource.Cpuid(0x80000006u, e6);
        line = static_cast<int>(e6.ecx & 0xFF);
    }
    if (line == 0) {
        line = LineFromLeaf2(aSource);
    }
    if (line == 32) {
        aInfo.features |= ZR_CPU_LINE32;
    } else if (line == 64) {
        aInfo.features |= ZR_CPU_LINE64;
    }
}

int32_t ZrDetectCpuLevelWith(IZrCpuidSource& aSource)
{
    if (!aSource.HasCpuid()) {
        return ZR_CPU_LEVEL_NONE;
    }
    ZrCpuidRegs r{};
    aSource.Cpuid(0, r);
    if (r.eax == 0) {
        return ZR_CPU_LEVEL_NONE;
    }
    ZrCpuidRegs l1{};
    aSource.Cpuid(1, l1);

    // Each step needs the ones before it; the first missing feature ends the climb.
    struct Step
    {
        bool present;
        int32_t level;
    };
    const Step steps[] = {
        {Bit(l1.edx, 0) && Bit(l1.edx, 23), ZR_CPU_LEVEL_MMX},
        {Bit(l1.edx, 15), ZR_CPU_LEVEL_CMOV},
        {Bit(l1.edx, 24) && Bit(l1.edx, 25), ZR_CPU_LEVEL_SSE},
        {Bit(l1.edx, 26), ZR_CPU_LEVEL_SSE2},
        {Bit(l1.ecx, 0), ZR_CPU_LEVEL_SSE3},
        {Bit(l1.ecx, 9), ZR_CPU_LEVEL_SSSE3},
        {Bit(l1.ecx, 19), ZR_CPU_LEVEL_SSE41},
        {Bit(l1.ecx, 20), ZR_CPU_LEVEL_SSE42},
    };
    int32_t level = ZR_CPU_LEVEL_NONE;
    for (const Step& s : steps) {
        if (!s.present) {
            break;
        }
        level = s.level;
    }

    if (level >= ZR_CPU_LEVEL_SSE) {
        // Alter the top word of the saved XMM6, load it, and see whether a new save shows the change.
        alignas(16) unsigned char image[512];
        constexpr size_t kXmm6Top = 268;
        constexpr uint32_t kPattern = 0xD95A34BEu;
        uint32_t kept = 0;
        uint32_t readBack = 0;
        aSource.Fxsave(image);
        std::memcpy(&kept, image + kXmm6Top, 4);
        const uint32_t altered = kept ^ kPattern;
        std::memcpy(image + kXmm6Top, &altered, 4);
        aSource.Fxrstor(image);
        std::memcpy(image + kXmm6Top, &kept, 4);
        aSource.Fxsave(image);
        std::memcpy(&readBack, image + kXmm6Top, 4);
        std::memcpy(image + kXmm6Top, &kept, 4);
        aSource.Fxrstor(image);
        if ((readBack ^ kept) != kPattern) {
            level = ZR_CPU_LEVEL_CMOV;
        }
    }
    return level;
}
