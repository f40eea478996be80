#pragma once
// A processor made of a CPUID table, for tests: each leaf answers its entries in turn (the last one again after
// that), unknown leaves answer zeros, and the FXSAVE image lives in memory. With preservesXmm false, loading an
// image keeps the old XMM registers, as under an operating system that does not save them.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "DrCpuId.h"

class CDrFakeCpuid final : public IZrCpuidSource
{
public:
    bool hasCpuid = true;
    bool preservesXmm = true;
    std::map<uint32_t, std::vector<ZrCpuidRegs>> leaves;
    std::map<uint32_t, int> calls;
    unsigned char state[512];

    CDrFakeCpuid()
    {
        for (int i = 0; i < 512; ++i) {
            state[i] = static_cast<unsigned char>(i * 7 + 3);
        }
    }

    // Leaf 0 with the vendor text, leaf 1, and the extended leaves up to aMaxExt.
    static CDrFakeCpuid Make(const char* aVendor, uint32_t aMaxStd, uint32_t aEdx1, uint32_t aEcx1, uint32_t aEbx1,
                             uint32_t aMaxExt = 0, uint32_t aEdxExt = 0, uint32_t aEcxExt = 0)
    {
        CDrFakeCpuid fake;
        ZrCpuidRegs l0{aMaxStd, 0, 0, 0};
        char v[12] = {};
        std::memcpy(v, aVendor, std::min<size_t>(12, std::strlen(aVendor)));
        std::memcpy(&l0.ebx, v, 4);
        std::memcpy(&l0.edx, v + 4, 4);
        std::memcpy(&l0.ecx, v + 8, 4);
        fake.leaves[0] = {l0};
        fake.leaves[1] = {{0, aEbx1, aEcx1, aEdx1}};
        fake.leaves[0x80000000u] = {{aMaxExt, 0, 0, 0}};
        if (aMaxExt >= 0x80000001u) {
            fake.leaves[0x80000001u] = {{0, 0, aEcxExt, aEdxExt}};
        }
        return fake;
    }

    int Calls() const
    {
        int n = 0;
        for (const auto& c : calls) {
            n += c.second;
        }
        return n;
    }

    bool HasCpuid() override { return hasCpuid; }

    void Cpuid(uint32_t aLeaf, ZrCpuidRegs& aRegs) override
    {
        const int n = calls[aLeaf]++;
        const auto it = leaves.find(aLeaf);
        if (it == leaves.end() || it->second.empty()) {
            aRegs = {};
            return;
        }
        aRegs = it->second[std::min<size_t>(static_cast<size_t>(n), it->second.size() - 1)];
    }

    void Fxsave(void* aImage) override { std::memcpy(aImage, state, 512); }

    void Fxrstor(const void* aImage) override
    {
        const unsigned char* image = static_cast<const unsigned char*>(aImage);
        constexpr size_t kXmmFirst = 160;
        constexpr size_t kXmmEnd = 160 + 16 * 16;
        std::memcpy(state, image, kXmmFirst);
        if (preservesXmm) {
            std::memcpy(state + kXmmFirst, image + kXmmFirst, kXmmEnd - kXmmFirst);
        }
        std::memcpy(state + kXmmEnd, image + kXmmEnd, 512 - kXmmEnd);
    }
};
