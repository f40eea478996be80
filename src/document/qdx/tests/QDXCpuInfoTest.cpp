/*
 * Checks processor detection against invented processors and against the one the tests run on. The
 * fixture installs FakeLeaf as the source of identification leaves, and FakeLeaf answers from the
 * shared g_cpu, so a test fills g_cpu first and then calls QDXDetectCpuFeatures. The returned mask
 * and the description it fills are compared with the values put in. The native test stands outside
 * the fixture and reads the real processor.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "util/QDXCpuInfo.h"
#include "util/QDXCpuInfoForTesting.h"

namespace {

// One injected processor: its vendor string, leaf 1 signature and flags, extended flags (or none).
struct FakeCpu
{
    // Must hold at least 12 characters, because FakeLeaf copies exactly 12 from it.
    const char* vendor;
    uint32_t signature;
    uint32_t flags;
    bool hasExtended;
    uint32_t extendedFlags;
    // The braces in the tests stop after extendedFlags, so each whole assignment of g_cpu sets
    // this back to true.
    bool hasCpuid = true;
};
FakeCpu g_cpu;

bool FakeLeaf(uint32_t aLeaf, uint32_t aRegs[4])
{
    if (!g_cpu.hasCpuid)
        return false;
    aRegs[0] = aRegs[1] = aRegs[2] = aRegs[3] = 0;
    if (aLeaf == 0) {
        // Leaf 0 gives the vendor string in the order EBX, EDX, ECX, which are slots 1, 3 and 2
        // here: "Genu", "ineI", "ntel".
        std::memcpy(&aRegs[1], g_cpu.vendor, 4);
        std::memcpy(&aRegs[3], g_cpu.vendor + 4, 4);
        std::memcpy(&aRegs[2], g_cpu.vendor + 8, 4);
    } else if (aLeaf == 1) {
        aRegs[0] = g_cpu.signature;
        aRegs[3] = g_cpu.flags;
    } else if (aLeaf == 0x80000000u) {
        // This leaf reports the highest extended leaf; 0 is below 0x80000001 and so means that
        // there are no extended flags to read.
        aRegs[0] = g_cpu.hasExtended ? 0x80000001u : 0;
    } else if (aLeaf == 0x80000001u) {
        aRegs[3] = g_cpu.extendedFlags;
    }
    return true;
}

class QDXCpuInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { QDXSetCpuidForTesting(FakeLeaf); }
    // The native test installs no leaf function itself, so the fake must not outlast a fixture
    // test.
    void TearDown() override { QDXSetCpuidForTesting(nullptr); }
};

uint32_t Signature(int aFamily, int aModel, int aStepping, int aExtendedFamily = 0)
{
    // Stepping takes bits 0 to 3, model 4 to 7, family 8 to 11 and extended family starts at 20,
    // so Signature(6, 7, 3) gives 0x673. A model above 15 would spill into the family.
    return uint32_t(aExtendedFamily) << 20 | uint32_t(aFamily) << 8 | uint32_t(aModel) << 4 | uint32_t(aStepping);
}

// The first three are EDX bits of leaf 1, while k3DNow is an EDX bit of leaf 0x80000001, so it
// belongs in extendedFlags and not in flags.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, k3DNow = 1u << 31;

} // namespace

TEST_F(QDXCpuInfoTest, VendorFamilyAndModelGiveTheirNames)
{
    const struct
    {
        const char* vendor;
        uint32_t signature;
        int family;
        const char* name;
    } cases[] = {
        {"GenuineIntel", Signature(6, 7, 3), 6, "INTEL Pentium-III"},
        {"GenuineIntel", Signature(6, 10, 0), 6, "INTEL Pentium-III"},
        {"GenuineIntel", Signature(6, 9, 0), 6, "Unknown"},
        {"GenuineIntel", Signature(6, 5, 0), 6, "INTEL Pentium-II"},
        {"GenuineIntel", Signature(4, 6, 0), 4, "Unknown"},
        {"GenuineIntel", Signature(15, 0, 1), 15, "INTEL Pentium-4"},
        {"GenuineIntel", Signature(15, 0, 1, 1), 31, "Unknown"},
        {"AuthenticAMD", Signature(5, 4, 0), 5, "Unknown"},
        {"AuthenticAMD", Signature(5, 8, 0), 5, "AMD K6-2"},
        {"AuthenticAMD", Signature(6, 15, 2), 6, "AMD Athlon"},
        {"AuthenticAMD", Signature(4, 9, 0), 4, "AMD Am486"},
        {"CyrixInstead", Signature(9, 1, 0), 9, "Cyrix"},
        {"CentaurHauls", Signature(6, 2, 0), 6, "Centaur"},
        {"SomeoneElse!", Signature(6, 1, 0), 6, "Unknown"},
    };
    for (const auto& c : cases) {
        g_cpu = FakeCpu{c.vendor, c.signature, kMmx, false, 0};
        QDXCpuDescription d;
        // The nonzero pattern shows that the compared fields are really written: a number left
        // alone would read 0x5A5A5A5A.
        std::memset(&d, 0x5A, sizeof(d));
        EXPECT_EQ(QDXDetectCpuFeatures(&d), kQDXCpuMmx);
        EXPECT_EQ(std::string(d.vendor), c.vendor);
        EXPECT_EQ(d.family, c.family) << c.vendor;
        EXPECT_EQ(d.model, int((c.signature >> 4) & 15));
        EXPECT_EQ(d.stepping, int(c.signature & 15));
        EXPECT_EQ(std::string(d.modelName), c.name) << c.vendor << " " << d.family << "/" << d.model;
        EXPECT_EQ(d.checks, kQDXCpuAllChecked);
    }
}

TEST_F(QDXCpuInfoTest, FeatureBitsComeFromTheirFlagsAndOnlyRunnableOnesAreSupported)
{
    const struct
    {
        uint32_t flags;
        bool hasExtended;
        uint32_t extended;
        uint32_t features;
    } cases[] = {
        {0, false, 0, 0},
        {kMmx | kSse | kSse2, true, 0, kQDXCpuMmx | kQDXCpuSse | kQDXCpuSse2},
        {kSse2, false, k3DNow, kQDXCpuSse2}, // the extended leaf is not asked when leaf 0x80000000 is below it
        {kMmx, true, k3DNow, kQDXCpuMmx | kQDXCpu3DNow},
    };
    for (const auto& c : cases) {
        g_cpu = FakeCpu{"AuthenticAMD", Signature(6, 1, 1), c.flags, c.hasExtended, c.extended};
        QDXCpuDescription d{};
        EXPECT_EQ(QDXDetectCpuFeatures(&d), c.features);
        EXPECT_EQ(d.features, c.features);
#if defined(__x86_64__)
        // No processor of this kind runs 3DNow! any more; the others always run.
        EXPECT_EQ(d.osSupport, c.features & ~kQDXCpu3DNow);
#endif
    }
}

TEST_F(QDXCpuInfoTest, WithoutADescriptionOrTheInstructionNothingIsWritten)
{
    g_cpu = FakeCpu{"GenuineIntel", Signature(6, 7, 3), kMmx | kSse, false, 0};
    EXPECT_EQ(QDXDetectCpuFeatures(nullptr), kQDXCpuMmx | kQDXCpuSse);

    // The rest of g_cpu still describes a processor with MMX and SSE, so the zero mask below can
    // come only from the failed leaf.
    g_cpu.hasCpuid = false;
    EXPECT_EQ(QDXHasCpuid(), 0);
    QDXCpuDescription d;
    std::memset(&d, 0x5A, sizeof(d));
    EXPECT_EQ(QDXDetectCpuFeatures(&d), 0u);
    EXPECT_EQ(d.family, 0x5A5A5A5A) << "untouched";
}

TEST(QDXCpuInfoNativeTest, ThisProcessorReportsMmx)
{
#if defined(__x86_64__)
    QDXCpuDescription d{};
    EXPECT_EQ(QDXHasCpuid(), 1);
    EXPECT_NE(QDXDetectCpuFeatures(&d) & kQDXCpuMmx, 0u);
    // SSE2 is part of the x86-64 baseline, so this holds on any processor that can run this
    // branch.
    EXPECT_NE(d.osSupport & kQDXCpuSse2, 0u);
#else
    GTEST_SKIP() << "no identification instruction here";
#endif
}
