/*
 * Checks the feature record and the level number against fake CPUID tables, then those of the real
 * processor against /proc/cpuinfo and, for the record, the cpuid tool. Detect and Level install a
 * CDrFakeCpuid as the library's source, run the library and take the fake out again. The source,
 * the record and the stored level outlive a single call, so each test has to leave the real
 * processor in place. The last test relies on this: it reads the record without running detection
 * first.
 */
#include "DrCpuInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "DrFakeCpuid.h"
#include "KwTestTool.h"

namespace {

constexpr uint32_t B(int aBit)
{
    return 1u << aBit;
}

// Leaf 1 EDX / ECX of a processor with everything the level climbs through.
constexpr uint32_t kEdxFull = B(0) | B(4) | B(15) | B(19) | B(23) | B(24) | B(25) | B(26) | B(28);
constexpr uint32_t kEcxFull = B(0) | B(3) | B(5) | B(9) | B(19) | B(20);
// What the record must hold for kEdxFull and kEcxFull together: one flag for each of their bits,
// plus ZR_CPU_HAS_CPUID.
constexpr uint32_t kFlagsFull = ZR_CPU_HAS_CPUID | ZR_CPU_FPU | ZR_CPU_TSC | ZR_CPU_CMOV | ZR_CPU_CLFLUSH | ZR_CPU_MMX |
                                ZR_CPU_FXSR | ZR_CPU_SSE | ZR_CPU_SSE2 | ZR_CPU_HTT | ZR_CPU_SSE3 | ZR_CPU_MONITOR |
                                ZR_CPU_VMX | ZR_CPU_SSSE3 | ZR_CPU_SSE41 | ZR_CPU_SSE42;
// Leaf 1 gives the cache line size in bits 8 to 15 of EBX, in units of 8 bytes: 8 * 8 = 64.
constexpr uint32_t kLine64Ebx = 8u << 8;

// Detection through the library's own record, then the processor again.
ZR_CPU_INFO Detect(CDrFakeCpuid& aFake)
{
    // The fill makes a field that detection fails to write show up as 0xEE bytes instead of a
    // plausible zero or an old value.
    std::memset(Zr_GetCpuInfo(), 0xEE, sizeof(ZR_CPU_INFO));
    Zr_SetCpuidSource(&aFake);
    Zr_DetectCpuInfo();
    // Copied out here, because the second detection below writes the real processor into the same
    // record.
    const ZR_CPU_INFO info = *Zr_GetCpuInfo();
    Zr_SetCpuidSource(nullptr);
    Zr_DetectCpuInfo();
    return info;
}

int32_t Level(CDrFakeCpuid& aFake)
{
    Zr_SetCpuidSource(&aFake);
    // The cases rely on Zr_SetCpuidSource dropping the stored level; otherwise the first result
    // would answer for all of them.
    const int32_t level = Zr_GetCpuLevel();
    Zr_SetCpuidSource(nullptr);
    return level;
}

// The fake is held by value, so each case counts its own CPUID calls.
struct RecordCase
{
    const char* name;
    CDrFakeCpuid fake;
    uint32_t features;
    const char* vendor;
};

TEST(DrCpuInfoTest, RecordFromInjectedTables)
{
    CDrFakeCpuid noCpuid;
    noCpuid.hasCpuid = false;

    // AMD-style: FXSR only in the extended leaf, the AMD extensions, no leaf-1 line size, line from 0x80000006.
    CDrFakeCpuid amd =
        CDrFakeCpuid::Make("AuthenticAMD", 0xD, B(0) | B(23) | B(25) | B(26), 0, 0, 0x80000008u,
                           B(20) | B(22) | B(25) | B(27) | B(29) | B(30) | B(31), B(6) | B(7) | B(8) | B(11));
    // Registers stand in the order EAX, EBX, ECX, EDX. The line size is in the low byte of ECX,
    // here 64, which is why this case expects ZR_CPU_LINE64.
    amd.leaves[0x80000006u] = {{0, 0, 64, 0}};

    // Leaf 2 walk: no leaf-1 line, extended leaves stop below 0x80000006. 0x2C (64) then 0x43 (32): last decides.
    CDrFakeCpuid walk = CDrFakeCpuid::Make("GenuineIntel", 2, B(23), 0, 0, 0x80000004u);
    // The low byte of EAX, 01, is the number of rounds to run and not a descriptor.
    walk.leaves[2] = {{0x00432C01u, 0, 0, 0}};

    // Two rounds of leaf 2 (count 2 in the first); registers with bit 31 set are skipped.
    CDrFakeCpuid rounds = CDrFakeCpuid::Make("CyrixInstead", 2, B(23), 0, 0);
    // The 0x2C in ECX of the second round decides for 64. The 0x43 after it, in a register with
    // bit 31 set, would turn the result to 32 if it were read.
    rounds.leaves[2] = {{0x00000A02u, 0x80000022u, 0, 0}, {0x00000002u, 0, 0x00002C00u, 0x80000043u}};

    // A 128-byte line in leaf 1 sets no flag, and no other source is asked.
    CDrFakeCpuid wide = CDrFakeCpuid::Make("GenuineIntel", 2, B(23), 0, 16u << 8, 0x80000008u);
    // This leaf and leaf 2 below both offer a 64-byte line, so asking either would add
    // ZR_CPU_LINE64 and fail the case.
    wide.leaves[0x80000006u] = {{0, 0, 64, 0}};
    wide.leaves[2] = {{0x002C0001u, 0, 0, 0}};

    // Vendor compare includes the NUL: 12 characters with a longer ID are not "GenuineIntel".
    RecordCase cases[] = {
        {"no CPUID", noCpuid, 0, ""},
        {"highest leaf 0", CDrFakeCpuid::Make("GenuineIntel", 0, kEdxFull, kEcxFull, kLine64Ebx), ZR_CPU_HAS_CPUID, ""},
        {"intel full",
         CDrFakeCpuid::Make("GenuineIntel", 0x16, kEdxFull, kEcxFull, kLine64Ebx, 0x80000008u, B(20) | B(27) | B(29),
                            0),
         kFlagsFull | ZR_CPU_NX | ZR_CPU_RDTSCP | ZR_CPU_LONG_MODE | ZR_CPU_INTEL_OR_CYRIX | ZR_CPU_LINE64,
         "GenuineIntel"},
        {"amd", amd,
         ZR_CPU_HAS_CPUID | ZR_CPU_FPU | ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2 | ZR_CPU_NX | ZR_CPU_MMX_EXT |
             ZR_CPU_FXSR | ZR_CPU_RDTSCP | ZR_CPU_LONG_MODE | ZR_CPU_3DNOW_EXT | ZR_CPU_3DNOW | ZR_CPU_SSE4A |
             ZR_CPU_MISALIGNED_SSE | ZR_CPU_PREFETCHW | ZR_CPU_XOP | ZR_CPU_LINE64,
         "AuthenticAMD"},
        {"leaf 2 last match", walk, ZR_CPU_HAS_CPUID | ZR_CPU_MMX | ZR_CPU_INTEL_OR_CYRIX | ZR_CPU_LINE32,
         "GenuineIntel"},
        {"leaf 2 rounds", rounds, ZR_CPU_HAS_CPUID | ZR_CPU_MMX | ZR_CPU_INTEL_OR_CYRIX | ZR_CPU_LINE64,
         "CyrixInstead"},
        {"128-byte line", wide, ZR_CPU_HAS_CPUID | ZR_CPU_MMX | ZR_CPU_INTEL_OR_CYRIX, "GenuineIntel"},
    };
    // Taken by reference, because the call counts are read from the array after the loop.
    for (RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZR_CPU_INFO info = Detect(c.fake);
        EXPECT_EQ(info.features, c.features) << std::hex << (info.features ^ c.features);
        EXPECT_STREQ(info.vendor, c.vendor);
        // The rest of the vendor field must be zero, which also proves that the 0xEE fill is gone.
        // With an empty vendor that covers the whole field.
        for (size_t i = std::strlen(c.vendor); i < sizeof(info.vendor); ++i) {
            ASSERT_EQ(info.vendor[i], 0) << "vendor byte " << i;
        }
        // These three bits must stay clear in the record of every case.
        EXPECT_EQ(info.features & (0x20u | 0x08000000u | 0x80000000u), 0u);
    }
    // Index 5 is the case with two rounds and index 6 the one with the 128-byte line, so a new
    // case placed before them shifts these numbers.
    EXPECT_EQ(cases[5].fake.calls[2], 2);
    EXPECT_EQ(cases[6].fake.calls[2], 0);
    EXPECT_EQ(cases[6].fake.calls[0x80000006u], 0);
}

struct LevelCase
{
    const char* name;
    uint32_t edx;
    uint32_t ecx;
    bool preservesXmm;
    int32_t level;
};

TEST(DrCpuInfoTest, LevelClimbsToTheFirstMissingFeature)
{
    // Each constant adds to the one before, so a case can take away or add a single step of the
    // climb.
    const uint32_t x87Mmx = B(0) | B(23);
    const uint32_t cmov = x87Mmx | B(15);
    const uint32_t sse = cmov | B(24) | B(25);
    const uint32_t sse2 = sse | B(26);
    const LevelCase cases[] = {
        {"MMX without x87", B(23) | B(15), 0, true, 0},
        {"x87 without MMX", B(0) | B(15), 0, true, 0},
        {"x87 and MMX", x87Mmx, 0, true, 1},
        {"CMOV", cmov, 0, true, 2},
        {"SSE without FXSR", cmov | B(25), 0, true, 2},
        {"SSE", sse, 0, true, 3},
        {"SSE2 without CMOV", x87Mmx | B(24) | B(25) | B(26), 0, true, 1},
        {"SSE2", sse2, 0, true, 4},
        {"SSE2 without SSE3", sse2, B(9) | B(19) | B(20), true, 4},
        {"SSE3", sse2, B(0), true, 5},
        {"SSSE3", sse2, B(0) | B(9), true, 6},
        {"SSE4.2 without SSE4.1", sse2, B(0) | B(9) | B(20), true, 6},
        {"SSE4.1", sse2, B(0) | B(9) | B(19), true, 8},
        {"SSE4.2", sse2, B(0) | B(9) | B(19) | B(20), true, 10},
        {"XMM not preserved", sse2, B(0) | B(9) | B(19) | B(20), false, 2},
        {"SSE, XMM not preserved", sse, 0, false, 2},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDrFakeCpuid fake = CDrFakeCpuid::Make("GenuineIntel", 1, c.edx, c.ecx, 0);
        fake.preservesXmm = c.preservesXmm;
        // The fake's 512-byte register state is compared before and after, since testing whether
        // XMM survives must not leave a trace in it.
        unsigned char before[512];
        std::memcpy(before, fake.state, 512);
        EXPECT_EQ(Level(fake), c.level);
        EXPECT_EQ(std::memcmp(before, fake.state, 512), 0) << "the registers must end as they were";
    }
    CDrFakeCpuid none;
    none.hasCpuid = false;
    EXPECT_EQ(Level(none), 0);
    // The SSE2 bits are set, but a highest leaf of 0 means that leaf 1 must not be used, so the
    // level stays 0.
    CDrFakeCpuid noLeaf = CDrFakeCpuid::Make("GenuineIntel", 0, sse2, 0, 0);
    EXPECT_EQ(Level(noLeaf), 0);
}

TEST(DrCpuInfoTest, GetCpuLevelDetectsOnceThroughTheInjectedSource)
{
    CDrFakeCpuid fake = CDrFakeCpuid::Make("GenuineIntel", 1, B(0) | B(23) | B(15), 0, 0);
    Zr_SetCpuidSource(&fake);
    EXPECT_EQ(Zr_GetCpuLevel(), 2);
    // The count is taken after the first call and must be above zero; otherwise the equality below
    // would also hold for a library that never asked the fake.
    const int calls = fake.Calls();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Zr_GetCpuLevel(), 2);
    EXPECT_EQ(fake.Calls(), calls) << "a stored level must not execute CPUID again";

    EXPECT_EQ(Zr_DetectCpuInfo(), 0);
    EXPECT_EQ(Zr_GetCpuInfo()->features,
              ZR_CPU_HAS_CPUID | ZR_CPU_FPU | ZR_CPU_MMX | ZR_CPU_CMOV | ZR_CPU_INTEL_OR_CYRIX);
    Zr_SetCpuidSource(nullptr);
    // SSE2 belongs to the x86-64 baseline, so a real 64-bit processor reaches at least level 4.
    // The stored 2 from the fake must be gone by now.
    EXPECT_GE(Zr_GetCpuLevel(), 4);
    // Puts the real processor back into the record for the tests that follow.
    EXPECT_EQ(Zr_DetectCpuInfo(), 0);
}

// ---- the real processor against what the kernel reports ----

std::string CpuinfoField(const std::string& aKey)
{
    // The first line that starts with aKey wins, so the value is that of the first processor
    // listed. The result is empty when the file or the key is absent.
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, aKey.size(), aKey) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? std::string() : line.substr(colon + 2);
        }
    }
    return {};
}

// The raw registers of one leaf as the cpuid tool reads them; false when it gives none.
bool CpuidTool(uint32_t aLeaf, ZrCpuidRegs& aRegs)
{
    char leaf[16];
    std::snprintf(leaf, sizeof(leaf), "0x%x", aLeaf);
    // Asks for one processor (-1), raw register values (-r) and a single leaf (-l).
    const KwTestCommandResult tool = KwTestRunCommand({"cpuid", "-1", "-r", "-l", leaf});
    std::istringstream lines(tool.output);
    for (std::string line; std::getline(lines, line);) {
        // Lines without all four registers, such as a heading, are passed over. %x also accepts
        // the 0x in front of each value.
        const char* at = std::strstr(line.c_str(), "eax=");
        if (at != nullptr &&
            std::sscanf(at, "eax=%x ebx=%x ecx=%x edx=%x", &aRegs.eax, &aRegs.ebx, &aRegs.ecx, &aRegs.edx) == 4) {
            return true;
        }
    }
    return false;
}

// Ties a kernel flag name to its bit in the record and to the leaf, register and bit that it comes
// from.
struct FlagName
{
    const char* flag; // as /proc/cpuinfo names it
    uint32_t bit;
    uint32_t leaf;
    int reg; // 2 = ECX, 3 = EDX
    int cpuidBit;
};

// Some kernel names differ from the usual ones: pni is SSE3 and lm is long mode. FXSR is not
// listed because it can come from leaf 1 or from the extended leaf; the test checks it on its own.
constexpr FlagName kFlagNames[] = {
    {"fpu", ZR_CPU_FPU, 1, 3, 0},
    {"tsc", ZR_CPU_TSC, 1, 3, 4},
    {"cmov", ZR_CPU_CMOV, 1, 3, 15},
    {"clflush", ZR_CPU_CLFLUSH, 1, 3, 19},
    {"mmx", ZR_CPU_MMX, 1, 3, 23},
    {"sse", ZR_CPU_SSE, 1, 3, 25},
    {"sse2", ZR_CPU_SSE2, 1, 3, 26},
    {"ht", ZR_CPU_HTT, 1, 3, 28},
    {"pni", ZR_CPU_SSE3, 1, 2, 0},
    {"monitor", ZR_CPU_MONITOR, 1, 2, 3},
    {"vmx", ZR_CPU_VMX, 1, 2, 5},
    {"ssse3", ZR_CPU_SSSE3, 1, 2, 9},
    {"sse4_1", ZR_CPU_SSE41, 1, 2, 19},
    {"sse4_2", ZR_CPU_SSE42, 1, 2, 20},
    {"nx", ZR_CPU_NX, 0x80000001u, 3, 20},
    {"mmxext", ZR_CPU_MMX_EXT, 0x80000001u, 3, 22},
    {"rdtscp", ZR_CPU_RDTSCP, 0x80000001u, 3, 27},
    {"lm", ZR_CPU_LONG_MODE, 0x80000001u, 3, 29},
    {"3dnowext", ZR_CPU_3DNOW_EXT, 0x80000001u, 3, 30},
    {"3dnow", ZR_CPU_3DNOW, 0x80000001u, 3, 31},
    {"sse4a", ZR_CPU_SSE4A, 0x80000001u, 2, 6},
    {"misalignsse", ZR_CPU_MISALIGNED_SSE, 0x80000001u, 2, 7},
    {"3dnowprefetch", ZR_CPU_PREFETCHW, 0x80000001u, 2, 8},
    {"xop", ZR_CPU_XOP, 0x80000001u, 2, 11},
};

// The kernel may hide a feature from /proc/cpuinfo (a hypervisor's mask, a disabled unit), so every flag it
// lists must be in the record, and every flag of the record must be in the raw registers the cpuid tool reads.
TEST(DrCpuInfoTest, RealProcessorAgreesWithProcCpuinfoAndCpuidTool)
{
    const std::string flagsLine = CpuinfoField("flags");
    if (flagsLine.empty()) {
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    }
    // Whole words in a set, so that looking for sse does not match sse2.
    std::set<std::string> flags;
    std::istringstream words(flagsLine);
    for (std::string w; words >> w;) {
        flags.insert(w);
    }
    const ZR_CPU_INFO* info = Zr_GetCpuInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->vendor), CpuinfoField("vendor_id"));

    for (const FlagName& f : kFlagNames) {
        if (flags.count(f.flag) != 0 && std::strcmp(f.flag, "3dnowprefetch") != 0) { // the kernel may add that one
            EXPECT_NE(info->features & f.bit, 0u) << f.flag << " is in /proc/cpuinfo";
        }
    }
    EXPECT_EQ((info->features & ZR_CPU_FXSR) != 0, flags.count("fxsr") != 0);

    ZrCpuidRegs leaf1{};
    ZrCpuidRegs ext1{};
    if (KwTestUseTool("cpuid")) {
        ASSERT_TRUE(CpuidTool(1, leaf1) && CpuidTool(0x80000001u, ext1)) << "the cpuid tool gave no registers";
        for (const FlagName& f : kFlagNames) {
            const ZrCpuidRegs& r = f.leaf == 1 ? leaf1 : ext1;
            const uint32_t word = f.reg == 2 ? r.ecx : r.edx;
            // Compared in both directions, unlike the kernel list above: a flag must be set
            // exactly when its raw bit is.
            EXPECT_EQ((info->features & f.bit) != 0, ((word >> f.cpuidBit) & 1u) != 0)
                << f.flag << " per the cpuid tool";
        }
    }

    EXPECT_NE(info->features & ZR_CPU_HAS_CPUID, 0u);
    const bool intel = std::string(info->vendor) == "GenuineIntel";
    EXPECT_EQ((info->features & ZR_CPU_INTEL_OR_CYRIX) != 0, intel);

    const std::string clflushSize = CpuinfoField("clflush size");
    if (!clflushSize.empty()) {
        const int line = std::stoi(clflushSize);
        // Both flags are checked against the same size, so a line of 128 bytes requires both to be
        // clear.
        EXPECT_EQ((info->features & ZR_CPU_LINE64) != 0, line == 64);
        EXPECT_EQ((info->features & ZR_CPU_LINE32) != 0, line == 32);
    }

    // Works out the level again from the kernel's flags alone. Without both fpu and mmx it stays
    // 0.
    int expected = 0;
    if (flags.count("fpu") && flags.count("mmx")) {
        expected = 1;
        // A step needs both names of its pair. Only the SSE step has two different ones, fxsr and
        // sse; the others repeat a single name.
        const char* climb[][2] = {{"cmov", "cmov"},   {"fxsr", "sse"},      {"sse2", "sse2"},    {"pni", "pni"},
                                  {"ssse3", "ssse3"}, {"sse4_1", "sse4_1"}, {"sse4_2", "sse4_2"}};
        const int levels[] = {2, 3, 4, 5, 6, 8, 10};
        // Stops at the first missing pair, so a later feature cannot raise the level: with sse4_2
        // but no sse4_1 the result stays 6.
        for (int i = 0; i < 7 && flags.count(climb[i][0]) && flags.count(climb[i][1]); ++i) {
            expected = levels[i];
        }
    }
    EXPECT_EQ(Zr_GetCpuLevel(), expected);
}

} // namespace
