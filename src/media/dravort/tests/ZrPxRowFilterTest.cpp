/*
 * Checks the horizontal and vertical resampling row filters: which class is selected for a given
 * layout, mode, scale and CPU feature word, and whether the SIMD classes give the same bytes as
 * the plain ones. Filters are looked up by name in the tables, made through the entry's factory
 * and held by owning pointers. A SIMD filter picks its body when it is made, so tests create it
 * inside a CBodyScope and run it after the scope has closed. Expected values come from the 8-bit
 * plain filter, from a formula written out in the test or from fixed vectors. Positions and steps
 * are 16.16 fixed point, with 65536 for one sample.
 */
#include "ZrPxRowFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DrCpuId.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxKernels.h"

namespace {

// Finds a horizontal entry by its exact builds text, in the general table first and then in the
// special one. A name found in neither is recorded as a test failure that shows the name.
const ZrPxHorzFilterEntry* H(const std::string& aBuilds)
{
    int32_t n = 0;
    const ZrPxHorzFilterEntry* t = ZrPx_HorzFilterTable(&n);
    for (int32_t i = 0; i < n; ++i) {
        if (aBuilds == t[i].builds) {
            return &t[i];
        }
    }
    // The second call overwrites n with the special table's own count, so the next loop must not
    // rely on the earlier value.
    t = ZrPx_HorzSpecialTable(&n);
    for (int32_t i = 0; i < n; ++i) {
        if (aBuilds == t[i].builds) {
            return &t[i];
        }
    }
    ADD_FAILURE() << aBuilds;
    return nullptr;
}
// The vertical counterpart of H, with a single table to search.
const ZrPxVertFilterEntry* V(const std::string& aBuilds)
{
    int32_t n = 0;
    const ZrPxVertFilterEntry* t = ZrPx_VertFilterTable(&n);
    for (int32_t i = 0; i < n; ++i) {
        if (aBuilds == t[i].builds) {
            return &t[i];
        }
    }
    ADD_FAILURE() << aBuilds;
    return nullptr;
}

// Filters are released through their own Destroy call with argument 1 rather than by a delete
// expression, so a plain unique_ptr would not do here.
struct HorzDeleter
{
    void operator()(ZrPxHorzFilter* aF) const { aF->Destroy(1); }
};
struct VertDeleter
{
    void operator()(ZrPxVertFilter* aF) const { aF->Destroy(1); }
};
using HorzPtr = std::unique_ptr<ZrPxHorzFilter, HorzDeleter>;
using VertPtr = std::unique_ptr<ZrPxVertFilter, VertDeleter>;

// Makes a filter by name and takes ownership of it. The default sharpness of -0.75 is also the one
// KernelWeights uses for its cubic table, so the two must change together. Any CBodyScope has to
// be open around this call to have an effect on the body chosen.
HorzPtr MakeH(const std::string& aBuilds, double aScale = 1.0, float aSharpness = -0.75f)
{
    HorzPtr f(H(aBuilds)->factory(aScale, aSharpness));
    EXPECT_NE(f, nullptr) << aBuilds;
    return f;
}
VertPtr MakeV(const std::string& aBuilds, double aScale = 1.0, float aSharpness = -0.75f)
{
    VertPtr f(V(aBuilds)->factory(aScale, aSharpness));
    EXPECT_NE(f, nullptr) << aBuilds;
    return f;
}

// Draws one generator value per byte and keeps its low 8 bits. Since the seeds are fixed, the data
// repeats from run to run, but an added or removed draw shifts everything after it.
std::vector<uint8_t> Noise(size_t aBytes, std::mt19937& aRng)
{
    std::vector<uint8_t> v(aBytes);
    for (auto& b : v) {
        b = uint8_t(aRng());
    }
    return v;
}

// One byte of each 4-byte pixel through the 8-bit plain filter: what a 32-bit form must give that byte.
std::vector<uint8_t> PlainChannel(const HorzPtr& aPlain8, const std::vector<uint8_t>& aSrc, int32_t aWidth,
                                  int32_t aChannel, int32_t aCount, int32_t aPos, int32_t aStep)
{
    std::vector<uint8_t> chan(static_cast<size_t>(aWidth)), want(static_cast<size_t>(aCount));
    for (int32_t i = 0; i < aWidth; ++i) {
        // Position and step count samples, not bytes, so they stay valid once the channel is
        // pulled out. With aChannel 2, pixel 5 is read from byte 22.
        chan[i] = aSrc[4 * i + aChannel];
    }
    aPlain8->FilterRow(want.data(), chan.data(), aCount, aPos, aStep);
    return want;
}

// The integer weight table of mode aMode (1 linear, 2 cubic at sharpness -0.75, 3 Lanczos3) at aScale, as the
// factories build it: taps x 256 weights.
std::vector<int32_t> KernelWeights(int aMode, double aScale)
{
    const ZrPxLinearKernel linear(aScale);
    const ZrPxCubicKernel cubic(aScale, -0.75);
    const ZrPxLanczos3Kernel lanczos(aScale);
    // The casts to the base class give the conditional expressions a common type; the three kernel
    // classes are otherwise unrelated to each other here.
    const ZrPxFilterKernel& k = aMode == 1 ? static_cast<const ZrPxFilterKernel&>(linear)
                                           : (aMode == 2 ? static_cast<const ZrPxFilterKernel&>(cubic) : lanczos);
    std::vector<int32_t> table(size_t(k.GetTaps()) * 256);
    EXPECT_TRUE(ZrPx_BuildIntWeightTable(table.data(), &k));
    return table;
}

// Each word contains the bits of the one before it, so a higher level also satisfies tests for the
// lower ones. kSse41 adds SSE3 and SSSE3 on the way.
constexpr uint32_t kMmx = ZR_CPU_MMX, kSse = kMmx | ZR_CPU_SSE, kSse2 = kSse | ZR_CPU_SSE2,
                   kSse41 = kSse2 | ZR_CPU_SSE3 | ZR_CPU_SSSE3 | ZR_CPU_SSE41;

// The bodies a SIMD row filter can take when made: by the feature word (SSE2, SSSE3) and, with SSSE3, by the kernel
// form (AVX2 and AVX-512 where this processor has them). Each configuration is set while the filters are made, then undone.
struct BodyConfig
{
    const char* name;
    uint32_t features;
    int form;
};
std::vector<BodyConfig> BodyConfigs()
{
    // The first two configurations are listed without a query. The wider ones are added only when
    // the processor has the kernel form, and they reuse the SSE4.1 word because the form, not the
    // word, tells them apart.
    std::vector<BodyConfig> configs = {{"SSE2", kSse2, ZR_PX_FORM_SSE2}, {"SSSE3", kSse41, ZR_PX_FORM_SSSE3}};
    if (ZrPx_GetKernelForm(ZR_PX_FORM_AVX2) != nullptr) {
        configs.push_back({"AVX2", kSse41, ZR_PX_FORM_AVX2});
    }
    if (ZrPx_GetKernelForm(ZR_PX_FORM_AVX2_WIDE) != nullptr) {
        configs.push_back({"AVX2 32-byte", kSse41, ZR_PX_FORM_AVX2_WIDE});
    }
    if (ZrPx_GetKernelForm(ZR_PX_FORM_AVX512) != nullptr) {
        configs.push_back({"AVX-512", kSse41, ZR_PX_FORM_AVX512});
    }
    return configs;
}
// Holds the feature word and kernel form of one configuration for the length of a block. Both
// settings are shared by all filters made meanwhile, so scopes are kept small and closed before
// the next configuration starts.
class CBodyScope
{
public:
    explicit CBodyScope(const BodyConfig& aConfig)
    {
        ZrPx_SetResampleFeatures(aConfig.features);
        ZrPx_SelectKernelForm(aConfig.form);
    }
    ~CBodyScope()
    {
        // Passing -1 to both calls ends the override, so later filters, such as the plain
        // references, are not made under a leftover configuration.
        ZrPx_SetResampleFeatures(-1);
        ZrPx_SelectKernelForm(-1);
    }
    // A copy would run the destructor twice and lift the override while the other object still
    // relied on it.
    CBodyScope(const CBodyScope&) = delete;
    CBodyScope& operator=(const CBodyScope&) = delete;
};

TEST(ZrPxRowFilterTest, SelectionTablesByFeatureWord)
{
    // The table sizes are pinned, so adding or removing an entry means changing these counts too.
    int32_t n = 0;
    ZrPx_HorzSpecialTable(&n);
    EXPECT_EQ(n, 2);
    ZrPx_HorzFilterTable(&n);
    EXPECT_EQ(n, 32);
    ZrPx_VertFilterTable(&n);
    EXPECT_EQ(n, 29);

    // One selection request together with the class names expected for it. The array index is the
    // position of the feature word in words, so both lists must keep the same order.
    struct Case
    {
        int32_t layout, mode;
        double scale;
        // Only the horizontal selection takes position and step; the vertical one is asked with
        // layout, mode, scale and features alone.
        int32_t pos, step;
        // what the horizontal and vertical stages pick for features 0, MMX, MMX+SSE, +SSE2, +SSE4.1
        const char* horz[5];
        const char* vert[5];
    };
    // Stands for a request that yields no filter; a null entry is turned into the same text before
    // the comparison.
    const char* none = "";
    // Several patterns show here. The 8-bit table classes move from MMX straight to SSE4.1, while
    // the vertical 32-bit ones move to SSE2 and the horizontal 32-bit ones stay with MMX. The
    // four-tap cubic classes are expected at scale 1.0 but not at 0.5, and point sampling has no
    // vertical filter.
    const Case cases[] = {
        {9,
         0,
         1.0,
         0,
         65536,
         {"ZrPxHPoint32Fast", "ZrPxHPoint32Mmx", "ZrPxHPoint32Mmx", "ZrPxHPoint32Mmx", "ZrPxHPoint32Mmx"},
         {none, none, none, none, none}},
        {4,
         0,
         1.0,
         0,
         65536,
         {"ZrPxHPoint8", "ZrPxHPoint8", "ZrPxHPoint8", "ZrPxHPoint8", "ZrPxHPoint8"},
         {none, none, none, none, none}},
        {4,
         1,
         1.0,
         0x1234,
         65536,
         {"ZrPxHLinear8", "ZrPxHFilter8Mmx, linear", "ZrPxHFilter8Mmx, linear", "ZrPxHFilter8Mmx, linear",
          "ZrPxHFilter8Sse41, linear"},
         {"ZrPxVLinear8", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear",
          "ZrPxVFilter8Sse41, linear"}},
        {4,
         1,
         0.5,
         0x1234,
         131072,
         {"ZrPxHFilter8, linear", "ZrPxHFilter8Mmx, linear", "ZrPxHFilter8Mmx, linear", "ZrPxHFilter8Mmx, linear",
          "ZrPxHFilter8Sse41, linear"},
         {"ZrPxVFilter8, linear", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear",
          "ZrPxVFilter8Sse41, linear"}},
        // The exact 1:2 row: only unwidened linear on bytes at position 0, step one half.
        {4,
         1,
         1.0,
         0,
         0x8000,
         {"ZrPxHDouble8", "ZrPxHDouble8", "ZrPxHDouble8Sse", "ZrPxHDouble8Sse", "ZrPxHDouble8Sse"},
         {"ZrPxVLinear8", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear", "ZrPxVFilter8Mmx, linear",
          "ZrPxVFilter8Sse41, linear"}},
        {9,
         1,
         1.0,
         0,
         65536,
         {"ZrPxHLinear32", "ZrPxHLinear32Mmx", "ZrPxHLinear32Mmx", "ZrPxHLinear32Mmx", "ZrPxHLinear32Mmx"},
         {"ZrPxVLinear32", "ZrPxVLinear32Mmx", "ZrPxVLinear32Mmx", "ZrPxVLinear32Mmx", "ZrPxVLinear32Mmx"}},
        {9,
         1,
         0.5,
         0,
         131072,
         {"ZrPxHFilter32, linear", "ZrPxHFilter32Mmx, linear", "ZrPxHFilter32Mmx, linear", "ZrPxHFilter32Mmx, linear",
          "ZrPxHFilter32Mmx, linear"},
         {"ZrPxVFilter32, linear", "ZrPxVFilter32Mmx, linear", "ZrPxVFilter32Mmx, linear", "ZrPxVFilter32Sse2, linear",
          "ZrPxVFilter32Sse2, linear"}},
        {9,
         2,
         1.0,
         0,
         65536,
         {"ZrPxHFilter32, cubic", "ZrPxHCubic4Mmx", "ZrPxHCubic4Mmx", "ZrPxHCubic4Mmx", "ZrPxHCubic4Mmx"},
         {"ZrPxVFilter32, cubic", "ZrPxVCubic4Mmx", "ZrPxVCubic4Mmx", "ZrPxVCubic4Sse2", "ZrPxVCubic4Sse2"}},
        {9,
         2,
         0.5,
         0,
         131072,
         {"ZrPxHFilter32, cubic", "ZrPxHFilter32Mmx, cubic", "ZrPxHFilter32Mmx, cubic", "ZrPxHFilter32Mmx, cubic",
          "ZrPxHFilter32Mmx, cubic"},
         {"ZrPxVFilter32, cubic", "ZrPxVFilter32Mmx, cubic", "ZrPxVFilter32Mmx, cubic", "ZrPxVFilter32Sse2, cubic",
          "ZrPxVFilter32Sse2, cubic"}},
        {4,
         2,
         1.0,
         0,
         65536,
         {"ZrPxHFilter8, cubic", "ZrPxHFilter8Mmx, cubic", "ZrPxHFilter8Mmx, cubic", "ZrPxHFilter8Mmx, cubic",
          "ZrPxHFilter8Sse41, cubic"},
         {"ZrPxVFilter8, cubic", "ZrPxVFilter8Mmx, cubic", "ZrPxVFilter8Mmx, cubic", "ZrPxVFilter8Mmx, cubic",
          "ZrPxVFilter8Sse41, cubic"}},
        {9,
         3,
         1.0,
         0,
         65536,
         {"ZrPxHFilter32, Lanczos3", "ZrPxHFilter32Mmx, Lanczos3", "ZrPxHFilter32Mmx, Lanczos3",
          "ZrPxHFilter32Mmx, Lanczos3", "ZrPxHFilter32Mmx, Lanczos3"},
         {"ZrPxVFilter32, Lanczos3", "ZrPxVFilter32Mmx, Lanczos3", "ZrPxVFilter32Mmx, Lanczos3",
          "ZrPxVFilter32Sse2, Lanczos3", "ZrPxVFilter32Sse2, Lanczos3"}},
        {4,
         3,
         1.0 / 3,
         0,
         3 * 65536,
         {"ZrPxHFilter8, Lanczos3", "ZrPxHFilter8Mmx, Lanczos3", "ZrPxHFilter8Mmx, Lanczos3",
          "ZrPxHFilter8Mmx, Lanczos3", "ZrPxHFilter8Sse41, Lanczos3"},
         {"ZrPxVFilter8, Lanczos3", "ZrPxVFilter8Mmx, Lanczos3", "ZrPxVFilter8Mmx, Lanczos3",
          "ZrPxVFilter8Mmx, Lanczos3", "ZrPxVFilter8Sse41, Lanczos3"}},
        // Float planes always take the generic classes; point sampling has no float class.
        {13,
         2,
         1.0,
         0,
         65536,
         {"ZrPxHFilterF1, cubic", "ZrPxHFilterF1, cubic", "ZrPxHFilterF1, cubic", "ZrPxHFilterF1, cubic",
          "ZrPxHFilterF1, cubic"},
         {"ZrPxVFilterF1, cubic", "ZrPxVFilterF1, cubic", "ZrPxVFilterF1, cubic", "ZrPxVFilterF1, cubic",
          "ZrPxVFilterF1, cubic"}},
        {14,
         1,
         0.5,
         0,
         131072,
         {"ZrPxHFilterF4, linear", "ZrPxHFilterF4, linear", "ZrPxHFilterF4, linear", "ZrPxHFilterF4, linear",
          "ZrPxHFilterF4, linear"},
         {"ZrPxVFilterF4, linear", "ZrPxVFilterF4, linear", "ZrPxVFilterF4, linear", "ZrPxVFilterF4, linear",
          "ZrPxVFilterF4, linear"}},
        {13, 0, 1.0, 0, 65536, {none, none, none, none, none}, {none, none, none, none, none}},
        {16, 1, 1.0, 0, 65536, {none, none, none, none, none}, {none, none, none, none, none}},
    };
    // Same order as the columns of Case: nothing, MMX, plus SSE, plus SSE2, plus SSE4.1.
    const uint32_t words[5] = {0, kMmx, kSse, kSse2, kSse41};
    for (const Case& c : cases) {
        for (int f = 0; f < 5; ++f) {
            // The word is passed in directly, so the choice can be checked for processors other
            // than the one running the test, without a CBodyScope.
            const ZrPxHorzFilterEntry* h = ZrPx_SelectHorzFilter(c.layout, c.mode, c.scale, c.pos, c.step, words[f]);
            const ZrPxVertFilterEntry* v = ZrPx_SelectVertFilter(c.layout, c.mode, c.scale, words[f]);
            EXPECT_EQ(std::string(h ? h->builds : ""), c.horz[f]) << c.layout << "/" << c.mode << " features " << f;
            EXPECT_EQ(std::string(v ? v->builds : ""), c.vert[f]) << c.layout << "/" << c.mode << " features " << f;
        }
    }
}

TEST(ZrPxRowFilterTest, FixedRowVectors)
{
    const uint32_t px[2] = {0x00000000u, 0xFFFFFFFFu};
    uint32_t out = 0;
    // Position 128 << 8 is half a sample, a weight of 128 out of 256. The MMX rule truncates: 255
    // * 128 = 32640, and shifted right by 8 that is 127, or 0x7F, in all four bytes.
    MakeH("ZrPxHLinear32Mmx")
        ->FilterRow(reinterpret_cast<uint8_t*>(&out), reinterpret_cast<const uint8_t*>(px), 1, 128 << 8, 65536);
    EXPECT_EQ(out, 0x7F7F7F7Fu);
    // The plain rule rounds: (32640 + 128) >> 8 is 128, or 0x80. The fourth byte is written as 0;
    // out still held 0x7F there from the call before, so the zero must come from this filter.
    MakeH("ZrPxHLinear32")
        ->FilterRow(reinterpret_cast<uint8_t*>(&out), reinterpret_cast<const uint8_t*>(px), 1, 128 << 8, 65536);
    EXPECT_EQ(out, 0x00808080u);
    // The same two pixels serve as two rows of one pixel each, so the vertical filters must reach
    // the same results as the horizontal ones.
    const uint8_t* rows[2] = {reinterpret_cast<const uint8_t*>(&px[0]), reinterpret_cast<const uint8_t*>(&px[1])};
    MakeV("ZrPxVLinear32Mmx")->FilterRows(reinterpret_cast<uint8_t*>(&out), rows, 1, 128 << 8);
    EXPECT_EQ(out, 0x7F7F7F7Fu);
    MakeV("ZrPxVLinear32")->FilterRows(reinterpret_cast<uint8_t*>(&out), rows, 1, 128 << 8);
    EXPECT_EQ(out, 0x00808080u);

    const uint8_t s[4] = {10, 20, 30, 40};
    for (const char* name : {"ZrPxHDouble8", "ZrPxHDouble8Sse"}) {
        uint8_t d[6] = {};
        // Position 12345 and step 999 are deliberately odd: this class ignores them and doubles
        // from position 0. Six outputs use three samples, 10, 20 and 30, with the averages 15 and
        // 25 between them. The last output repeats 30 instead of averaging it with the 40 that
        // follows.
        MakeH(name)->FilterRow(d, s, 6, 12345, 999);
        EXPECT_EQ(std::vector<uint8_t>(d, d + 6), (std::vector<uint8_t>{10, 15, 20, 25, 30, 30})) << name;
    }
    // Linear rounding: a + (((b - a) f + 128) >> 8), downwards too.
    const uint8_t ab[2] = {200, 100};
    uint8_t one = 0;
    // Here f is 64 and b - a is -100, so -6400 + 128 = -6272. The right shift rounds down to -25,
    // not toward zero to -24, which gives 175.
    MakeH("ZrPxHLinear8")->FilterRow(&one, ab, 1, 64 << 8, 65536);
    EXPECT_EQ(one, 175);
    const uint8_t pts[3] = {1, 2, 3};
    uint8_t p5[5] = {};
    // Steps of half a sample put the outputs at 0, 0.5, 1, 1.5 and 2. Point sampling drops the
    // fraction, so the samples read are 0, 0, 1, 1 and 2.
    MakeH("ZrPxHPoint8")->FilterRow(p5, pts, 5, 0, 0x8000);
    EXPECT_EQ(std::vector<uint8_t>(p5, p5 + 5), (std::vector<uint8_t>{1, 1, 2, 2, 3}));
}

// Every pair of forms of one result gives the same bytes on random rows, positions and steps.
TEST(ZrPxRowFilterTest, HorizontalFormsEqualPlain)
{
    std::mt19937 rng(11);
    const char* kinds[3] = {"linear", "cubic", "Lanczos3"};
    for (int mode = 0; mode < 3; ++mode) {
        for (double scale : {1.0, 0.5, 1.0 / 3.0}) {
            const std::string k = kinds[mode];
            // The 32-bit plain filter leaves byte 3 at zero, so the 8-bit one is needed as well to
            // check that byte of the SIMD output.
            HorzPtr plain8 = MakeH("ZrPxHFilter8, " + k, scale), plain32 = MakeH("ZrPxHFilter32, " + k, scale);
            for (const BodyConfig& config : BodyConfigs()) {
                SCOPED_TRACE(config.name);
                HorzPtr mmx32;
                {
                    // The scope covers the creation only. Everything below runs with the settings
                    // already restored, which works because the body was fixed when the filter was
                    // made.
                    CBodyScope scope(config);
                    mmx32 = MakeH("ZrPxHFilter32Mmx, " + k, scale);
                }
                const int32_t n = plain8->GetTaps();
                // The row widths below are computed from the plain filter's taps, so a different
                // count in the SIMD filter would make it read outside the row.
                ASSERT_EQ(mmx32->GetTaps(), n);
                // Every length of kept rows from the first one kept, at every byte alignment of the source row.
                for (int32_t count = 64; count <= 104; ++count) {
                    // Steps run from an eighth of a sample to just under 3.125 samples, so both
                    // enlarging and shrinking are covered.
                    const int32_t step = 8192 + int32_t(rng() % (3 * 65536)), pos = int32_t(rng() % 65536);
                    // The first sample of the last output's window plus n taps, the smallest row
                    // that covers all windows. With position 0, step 131072 and 64 outputs the
                    // last window starts at sample 126.
                    const int32_t w = (int32_t((int64_t{pos} + int64_t{step} * (count - 1)) >> 16)) + n;
                    const int32_t align = count % 4;
                    std::vector<uint8_t> block = Noise(size_t(w) * 4 + 3, rng);
                    const uint8_t* src = block.data() + align;
                    std::vector<uint8_t> a(size_t(count) * 4), b(size_t(count) * 4);
                    plain32->FilterRow(a.data(), src, count, pos, step);
                    mmx32->FilterRow(b.data(), src, count, pos, step);
                    for (int32_t x = 0; x < 4 * count; ++x) {
                        // Byte 3 is left out since the plain 32-bit filter writes 0 there; the
                        // loops below check it through PlainChannel.
                        if (x % 4 != 3) {
                            ASSERT_EQ(b[x], a[x]) << k << " " << scale << " count " << count << " byte " << x;
                        }
                    }
                }
                // Steps of whole quarter samples repeat their phases every four outputs (the kept rows then hold
                // four outputs' weights in registers; without negative weights they round by a word average), on
                // noise and on the byte extremes, all four bytes against the 8-bit plain filter. Rows whose count the
                // wide bodies' steps divide too, the row ending with the last window: their last steps must not
                // read past it.
                for (int32_t quarters : {3, 4, 5, 6, 8, 10}) {
                    // Fill -2: noise over 128 outputs.
                    for (int fill : {-1, 0, 255, -2}) {
                        // Four steps of quarters * 16384 add up to a whole number of samples, so
                        // the fractions repeat: with 3 quarters the outputs sit at 0, 0.75, 1.5
                        // and 2.25, and the fifth at 3. The counts run from 85 to 134, apart from
                        // the fixed 128 of fill -2.
                        const int32_t count = fill == -2 ? 128 : 64 + quarters * 7, step = quarters * 16384;
                        const int32_t pos = int32_t(rng() % 65536);
                        const int32_t w = (int32_t((int64_t{pos} + int64_t{step} * (count - 1)) >> 16)) + n;
                        // The buffer has exactly the bytes the windows need, with no spare at the
                        // end.
                        std::vector<uint8_t> src = Noise(size_t(w) * 4, rng);
                        // Fill values 0 and 255 overwrite the noise, while both negative ones keep
                        // it. The noise is drawn in every case.
                        if (fill >= 0) {
                            std::fill(src.begin(), src.end(), uint8_t(fill));
                        }
                        std::vector<uint8_t> b(size_t(count) * 4);
                        mmx32->FilterRow(b.data(), src.data(), count, pos, step);
                        for (int32_t c = 0; c < 4; ++c) {
                            const std::vector<uint8_t> want = PlainChannel(plain8, src, w, c, count, pos, step);
                            for (int32_t o = 0; o < count; ++o) {
                                ASSERT_EQ(b[4 * o + c], want[o]) << k << " " << scale << " step " << step << " fill "
                                                                 << fill << " output " << o << " byte " << c;
                            }
                        }
                    }
                }
                for (int trial = 0; trial < 20; ++trial) {
                    // Long rows too: the pair body keeps their offsets and weights for the next row.
                    const int32_t count = trial % 4 == 0 ? 64 + int32_t(rng() % 200) : 1 + int32_t(rng() % 40);
                    const int32_t step = 8192 + int32_t(rng() % (3 * 65536));
                    const int32_t pos = int32_t(rng() % 65536);
                    const int32_t w = (int32_t((int64_t{pos} + int64_t{step} * (count - 1)) >> 16)) + n;
                    const std::vector<uint8_t> src = Noise(size_t(w) * 4, rng);
                    std::vector<uint8_t> a(size_t(count) * 4), b(size_t(count) * 4);
                    plain32->FilterRow(a.data(), src.data(), count, pos, step);
                    mmx32->FilterRow(b.data(), src.data(), count, pos, step);
                    std::vector<uint8_t> again(b.size());
                    // The second call has the same count, position and step, so a body that kept
                    // its offsets and weights now works from them and must give the same bytes.
                    mmx32->FilterRow(again.data(), src.data(), count, pos, step);
                    ASSERT_EQ(again, b) << k << " " << scale << " count " << count;
                    for (int32_t c = 0; c < 4; ++c) {
                        // Byte 3: the 8-bit plain filter over that channel alone.
                        const std::vector<uint8_t> want = PlainChannel(plain8, src, w, c, count, pos, step);
                        for (int32_t o = 0; o < count; ++o) {
                            ASSERT_EQ(b[4 * o + c], want[o]) << k << " " << scale << " byte " << c;
                            // The plain 32-bit filter has to match the 8-bit one on three channels
                            // and write 0 into the fourth.
                            ASSERT_EQ(a[4 * o + c], c == 3 ? 0 : want[o]) << k << " " << scale;
                        }
                    }
                }
            }
        }
    }
    // The MMX linear body on every byte of rows of every length, long rows again from the offsets and weights it
    // kept, and after a change of position: (a (256 - f) + b f) >> 8.
    for (const BodyConfig& config : BodyConfigs())
        for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 13, 31, 63, 64, 65, 66, 67, 68, 69, 70, 71, 130, 333}) {
            SCOPED_TRACE(config.name);
            HorzPtr linear;
            {
                CBodyScope scope(config);
                linear = MakeH("ZrPxHLinear32Mmx");
            }
            const int32_t step = 4096 + int32_t(rng() % 65536);
            // Step and count stay the same for both positions and only the position changes.
            // Anything kept from the first row must therefore be recognised as stale by the
            // position alone.
            for (int32_t pos : {int32_t(rng() % 65536), int32_t(rng() % 65536)}) {
                // Linear filtering reads the sample at the position and the next one, hence the 2
                // added to the last index.
                const int32_t w = int32_t((int64_t{pos} + int64_t{step} * (count - 1)) >> 16) + 2;
                const std::vector<uint8_t> src = Noise(size_t(w) * 4, rng);
                std::vector<uint8_t> want(size_t(count) * 4);
                for (int32_t o = 0; o < count; ++o) {
                    // The whole part of the position selects the sample, and the top 8 bits of the
                    // fraction form the weight. Position 0x18000 gives sample 1 with f = 128.
                    const int32_t at = pos + o * step, f = (at >> 8) & 255;
                    for (int32_t c = 0; c < 4; ++c) {
                        const int32_t a = src[size_t(at >> 16) * 4 + c], b = src[size_t(at >> 16) * 4 + 4 + c];
                        // There is no rounding term here, unlike in the plain linear classes: a =
                        // 0, b = 255 and f = 128 give 127, not 128.
                        want[size_t(o) * 4 + c] = uint8_t((a * (256 - f) + b * f) >> 8);
                    }
                }
                // Pass 0 may compute offsets and weights and pass 1 may reuse them; both have to
                // meet the same expected row.
                for (int again = 0; again < 2; ++again) {
                    std::vector<uint8_t> got(size_t(count) * 4);
                    linear->FilterRow(got.data(), src.data(), count, pos, step);
                    ASSERT_EQ(got, want) << "count " << count << " pass " << again;
                }
            }
        }
    // The fixed 4-tap cubic body against the table class at scale 1.
    HorzPtr cubic4 = MakeH("ZrPxHCubic4Mmx", 0.25, -0.6f), cubic = MakeH("ZrPxHFilter32Mmx, cubic", 1.0, -0.6f);
    // The fixed class is made with scale 0.25 and still has 4 taps, so the scale has no influence
    // on it. Both filters get a sharpness of -0.6, which shows that the value is taken from the
    // factory argument and not from a built-in default.
    ASSERT_EQ(cubic4->GetTaps(), 4);
    const std::vector<uint8_t> src = Noise(4 * 64, rng);
    std::vector<uint8_t> a(4 * 30), b(4 * 30);
    // The last window starts at sample 44, since (777 + 29 * 100000) >> 16 is 44, so the 64 pixels
    // of src are enough.
    cubic4->FilterRow(a.data(), src.data(), 30, 777, 100000);
    cubic->FilterRow(b.data(), src.data(), 30, 777, 100000);
    EXPECT_EQ(a, b);
    // Point forms.
    HorzPtr p1 = MakeH("ZrPxHPoint32"), p2 = MakeH("ZrPxHPoint32Fast"), p3 = MakeH("ZrPxHPoint32Mmx");
    // Counts around multiples of four exercise whole groups of pixels and the leftovers after
    // them.
    for (int32_t count : {1, 3, 4, 7, 33}) {
        std::vector<uint8_t> x(4 * count), y(4 * count), z(4 * count);
        p1->FilterRow(x.data(), src.data(), count, 5000, 27000);
        p2->FilterRow(y.data(), src.data(), count, 5000, 27000);
        p3->FilterRow(z.data(), src.data(), count, 5000, 27000);
        EXPECT_EQ(x, y);
        EXPECT_EQ(x, z);
    }
    // The SSE 1:2 row at every length.
    HorzPtr d1 = MakeH("ZrPxHDouble8"), d2 = MakeH("ZrPxHDouble8Sse");
    // Lengths 1 to 69 include odd and even ones, which end differently: an even count ends on a
    // repeated sample.
    for (int32_t count = 1; count < 70; ++count) {
        std::vector<uint8_t> x(count), y(count);
        d1->FilterRow(x.data(), src.data(), count, 0, 0x8000);
        d2->FilterRow(y.data(), src.data(), count, 0, 0x8000);
        ASSERT_EQ(x, y) << count;
    }
}

// The phase filters against the plain filter over an edge-repeated copy of the row, in each body (with SSSE3 the
// four-sample windows are gathered four outputs at a time where their 16 bytes lie inside the row; steps over four
// samples spread a group too wide for that), for all the outputs prepared and for fewer.
TEST(ZrPxRowFilterTest, PhaseFiltersEqualPlainWithEdgeRepetition)
{
    std::mt19937 rng(5);
    const char* kinds[3] = {"linear", "cubic", "Lanczos3"};
    for (const BodyConfig& config : BodyConfigs())
        for (const char* cls : {"ZrPxHFilter8Mmx, ", "ZrPxHFilter8Sse41, "}) {
            for (int mode = 0; mode < 3; ++mode) {
                for (double scale : {1.0, 0.5, 1.0 / 3.0}) {
                    HorzPtr plain = MakeH(std::string("ZrPxHFilter8, ") + kinds[mode], scale);
                    HorzPtr simd;
                    {
                        CBodyScope scope(config);
                        simd = MakeH(std::string(cls) + kinds[mode], scale);
                    }
                    // The phase filter belongs to simd and is used only while that pointer is
                    // alive. The plain class offers none and returns null.
                    ZrPxPhaseFilter* phase = simd->GetPhaseFilter();
                    ASSERT_NE(phase, nullptr);
                    ASSERT_EQ(plain->GetPhaseFilter(), nullptr);
                    const int32_t n = plain->GetTaps();
                    // Random rows, then a sweep of steps from 1.5 to 2.1 samples 1/64 apart: there the windows of
                    // a wide body's group just fit its bytes, or just do not.
                    for (int trial = 0; trial < 15 + 39; ++trial) {
                        const bool wide = trial % 3 == 0;
                        // Trials 0 to 14 have a negative sweep and use random values. Trials 15 to
                        // 53 give sweep 0 to 38, so the step goes from 98304 to 137216, which is
                        // 1.5 to about 2.09 samples.
                        const int32_t sweep = trial - 15;
                        const int32_t w = sweep >= 0 ? 210 : 1 + int32_t(rng() % (wide ? 300 : 40)),
                                      count = sweep >= 0 ? 96 : 1 + int32_t(rng() % (wide ? 200 : 50));
                        // Every fifth random trial may step up to just under 5.25 samples, the
                        // others up to just under 3.25, so some windows lie too far apart to be
                        // gathered together.
                        const int32_t step = sweep >= 0 ? 98304 + 1024 * sweep
                                                        : 16384 + int32_t(rng() % ((trial % 5 == 4 ? 5 : 3) * 65536));
                        // The start lies between n samples before the row and just short of its
                        // end. Windows can thus begin wholly outside on the left, and many run
                        // past the end on the right, where the edge sample has to be repeated.
                        const int32_t start =
                            sweep >= 0 ? int32_t(rng() % 65536) : int32_t(rng() % (int64_t{w + n} * 65536)) - n * 65536;
                        ZrPxSpanRuns runs{};
                        runs.count = count;
                        runs.start = start;
                        runs.step = step;
                        runs.inside = count; // the filter looks only at the covered count
                        // The phases have to be prepared for these runs and this width before any
                        // FilterRowPrepared call. One preparation then serves all eight alignments
                        // below.
                        ASSERT_TRUE(phase->PreparePhases(&runs, w));
                        // Every source row alignment; rows of 255 too, where the sums of positive weights peak.
                        for (int32_t align = 0; align < 8; ++align) {
                            // Trials 1, 6 and 11 use the constant row, the rest use noise.
                            const std::vector<uint8_t> row = trial < 15 && trial % 5 == 1
                                                                 ? std::vector<uint8_t>(size_t(w), 255)
                                                                 : Noise(size_t(w), rng);
                            std::vector<uint8_t> block(size_t(w) + align);
                            // The copy ends exactly at the end of the block, so only the start
                            // address changes with align, not the room after the row.
                            std::memcpy(block.data() + align, row.data(), row.size());
                            std::vector<uint8_t> got(static_cast<size_t>(count));
                            phase->FilterRowPrepared(got.data(), block.data() + align, count);
                            // Plain: the row padded with enough edge copies on both sides.
                            const int32_t pad = n + 2 + int32_t((int64_t{step} * count) >> 16);
                            std::vector<uint8_t> padded;
                            padded.insert(padded.end(), size_t(pad), row.front());
                            padded.insert(padded.end(), row.begin(), row.end());
                            padded.insert(padded.end(), size_t(pad), row.back());
                            std::vector<uint8_t> want(static_cast<size_t>(count));
                            // The padded row begins pad samples earlier, so the start moves by pad
                            // * 65536. With a start of -65536 and a pad of 20 the plain filter
                            // begins at sample 19, the last but one copy of the first byte.
                            plain->FilterRow(want.data(), padded.data(), count, start + pad * 65536, step);
                            ASSERT_EQ(got, want)
                                << config.name << " " << cls << kinds[mode] << " " << scale << " w " << w;
                            // A call for fewer outputs than prepared gives the first of them, whichever of its
                            // bodies took them in the full call.
                            const int32_t fewer = 1 + int32_t(rng() % uint32_t(count));
                            std::vector<uint8_t> head(static_cast<size_t>(fewer));
                            // No new preparation takes place for the shorter call, so the phases
                            // made for the full count must stay valid for a prefix of it.
                            phase->FilterRowPrepared(head.data(), block.data() + align, fewer);
                            ASSERT_EQ(head, std::vector<uint8_t>(want.begin(), want.begin() + fewer))
                                << config.name << " " << cls << kinds[mode] << " " << scale << " w " << w << " of "
                                << fewer;
                        }
                    }
                }
            }
        }
}

// Preparing phases is cached: the build count rises when the runs or the row width change and
// stays put when both are the same.
TEST(ZrPxRowFilterTest, PhaseFilterBuildsOncePerRuns)
{
    HorzPtr f = MakeH("ZrPxHFilter8Sse41, linear", 0.5);
    ZrPxPhaseFilter* phase = f->GetPhaseFilter();
    // The fields are initialised by position, so a change in the order of ZrPxSpanRuns would alter
    // this case without a compile error.
    ZrPxSpanRuns runs{10, -65536, 131072, 0, 1, 8, 1, 0, 0};
    EXPECT_EQ(phase->GetBuildCount(), 0);
    ASSERT_TRUE(phase->PreparePhases(&runs, 20));
    ASSERT_TRUE(phase->PreparePhases(&runs, 20));
    EXPECT_EQ(phase->GetBuildCount(), 1);
    // The new step forces the second build. The last call keeps the runs but changes the width
    // from 20 to 21, which forces the third.
    runs.step = 120000;
    ASSERT_TRUE(phase->PreparePhases(&runs, 20));
    ASSERT_TRUE(phase->PreparePhases(&runs, 21));
    EXPECT_EQ(phase->GetBuildCount(), 3);
}

TEST(ZrPxRowFilterTest, VerticalFormsEqualPlain)
{
    std::mt19937 rng(3);
    const char* kinds[3] = {"linear", "cubic", "Lanczos3"};
    for (int mode = 0; mode < 3; ++mode) {
        for (double scale : {1.0, 0.5, 1.0 / 3.0}) {
            const std::string k = kinds[mode];
            VertPtr plain8 = MakeV("ZrPxVFilter8, " + k, scale), plain32 = MakeV("ZrPxVFilter32, " + k, scale);
            // Filters from all configurations are collected first and then run side by side on the
            // same rows. Each scope ends with its loop pass, so no two configurations overlap.
            std::vector<VertPtr> bytes, pixels;
            for (const BodyConfig& config : BodyConfigs()) {
                CBodyScope scope(config);
                bytes.push_back(MakeV("ZrPxVFilter8Mmx, " + k, scale));
                bytes.push_back(MakeV("ZrPxVFilter8Sse41, " + k, scale));
                pixels.push_back(MakeV("ZrPxVFilter32Mmx, " + k, scale));
                pixels.push_back(MakeV("ZrPxVFilter32Sse2, " + k, scale));
            }
            const int32_t n = plain8->GetTaps();
            // Every length 1 to 45 (8-bit rows of the same counts), rows at odd addresses.
            for (int32_t count = 1; count <= 45; ++count) {
                // Any 32-bit value is taken, negative ones included, so the forms must also agree
                // on how they treat the part above the fraction.
                const int32_t pos = int32_t(rng());
                std::vector<std::vector<uint8_t>> rows;
                std::vector<const uint8_t*> ptr;
                for (int32_t j = 0; j < n; ++j) {
                    // One spare byte per row leaves room for the shift below: odd counts start at
                    // offset 1, even ones at offset 0.
                    rows.push_back(Noise(size_t(count) * 4 + 1, rng));
                }
                for (auto& r : rows) {
                    ptr.push_back(r.data() + (count & 1));
                }
                std::vector<uint8_t> want(size_t(count) * 4), want8(static_cast<size_t>(count)), got(size_t(count) * 4);
                // A vertical filter treats every byte column alike, so the 8-bit filter over four
                // times the count is the reference for whole pixels, fourth byte included.
                plain8->FilterRows(want.data(), ptr.data(), count * 4, pos);
                plain8->FilterRows(want8.data(), ptr.data(), count, pos);
                for (auto& f : bytes) {
                    ASSERT_EQ(f->GetTaps(), n);
                    std::vector<uint8_t> g8(static_cast<size_t>(count));
                    // Only the first count bytes of each row are used here, which gives byte rows
                    // of lengths that are not multiples of four.
                    f->FilterRows(g8.data(), ptr.data(), count, pos);
                    ASSERT_EQ(g8, want8) << k << " " << scale;
                }
                for (auto& f : pixels) {
                    f->FilterRows(got.data(), ptr.data(), count, pos);
                    ASSERT_EQ(got, want) << k << " " << scale;
                }
                plain32->FilterRows(got.data(), ptr.data(), count, pos);
                for (int32_t x = 0; x < 4 * count; ++x) {
                    // The plain 32-bit form is the exception among the pixel filters and writes 0
                    // into the fourth byte.
                    ASSERT_EQ(got[x], x % 4 == 3 ? 0 : want[x]);
                }
            }
            // Rows of one byte value, the extremes among them: the rounding at the ends of the range.
            for (int fill : {0, 1, 128, 254, 255}) {
                const int32_t count = 45, pos = int32_t(rng());
                const std::vector<uint8_t> row(size_t(count) * 4, uint8_t(fill));
                // All n row pointers refer to the same row, so each window holds one repeated
                // value whatever the number of taps.
                std::vector<const uint8_t*> ptr(static_cast<size_t>(n), row.data());
                std::vector<uint8_t> want(size_t(count) * 4), got(size_t(count) * 4);
                plain8->FilterRows(want.data(), ptr.data(), count * 4, pos);
                for (auto& f : pixels) {
                    f->FilterRows(got.data(), ptr.data(), count, pos);
                    ASSERT_EQ(got, want) << k << " " << scale << " fill " << fill;
                }
            }
        }
    }
    for (const BodyConfig& config : BodyConfigs())
        for (const char* name : {"ZrPxVCubic4Mmx", "ZrPxVCubic4Sse2"}) {
            // The reference is made outside the scope with the table class at scale 1.0, while the
            // fixed class below gets scale 0.2 and must still use four taps. The sharpness has to
            // be equal in both.
            VertPtr f, ref = MakeV("ZrPxVFilter8, cubic", 1.0, -0.6f);
            {
                CBodyScope scope(config);
                f = MakeV(name, 0.2, -0.6f);
            }
            ASSERT_EQ(f->GetTaps(), 4);
            // These rows are 16-byte aligned, unlike those of the test's first part, which may
            // start at odd addresses.
            alignas(16) uint8_t rowData[4][128];
            const uint8_t* ptr[4];
            for (int j = 0; j < 4; ++j) {
                for (int x = 0; x < 128; ++x) {
                    rowData[j][x] = uint8_t(rng());
                }
                ptr[j] = rowData[j];
            }
            // 32-byte aligned: the streaming stores of the wide body too.
            alignas(32) uint8_t got[128], want[128];
            f->FilterRows(got, ptr, 29, 0x3456);
            // 29 pixels are 116 bytes, which is what the 8-bit reference has to be asked for. The
            // remaining 12 bytes of the 128 are not compared.
            ref->FilterRows(want, ptr, 116, 0x3456);
            EXPECT_EQ(std::vector<uint8_t>(got, got + 116), std::vector<uint8_t>(want, want + 116))
                << name << " " << config.name;
        }
}

// Every phase of every kernel, on rows that drive the sums to their ends (each row 255 where its weight is positive
// and 0 elsewhere, and the reverse) and on noise, rows of 64-byte blocks and a tail: the AVX-512 bodies split each
// phase's weights into bytes where the split keeps the sums within 16 bits, and take the 16-bit body elsewhere.
TEST(ZrPxRowFilterTest, VerticalFormsEqualPlainAtEveryPhase)
{
    std::mt19937 rng(17);
    const char* kinds[3] = {"linear", "cubic", "Lanczos3"};
    for (int mode = 0; mode < 3; ++mode) {
        for (double scale : {1.0, 0.5, 1.0 / 3.0}) {
            const std::string k = kinds[mode];
            // KernelWeights numbers its modes from 1, while kinds is indexed from 0.
            const std::vector<int32_t> table = KernelWeights(mode + 1, scale);
            VertPtr plain8 = MakeV("ZrPxVFilter8, " + k, scale);
            const int32_t n = plain8->GetTaps();
            // The weights are read below as n consecutive values per phase, so a table of another
            // size would make that indexing wrong.
            ASSERT_EQ(table.size(), size_t(n) * 256);
            std::vector<VertPtr> bytes, pixels;
            for (const BodyConfig& config : BodyConfigs()) {
                CBodyScope scope(config);
                bytes.push_back(MakeV("ZrPxVFilter8Sse41, " + k, scale));
                pixels.push_back(MakeV("ZrPxVFilter32Sse2, " + k, scale));
            }
            constexpr int32_t kPixels = 37; // two 64-byte blocks and a tail of 20 bytes
            for (int32_t phase = 0; phase < 256; ++phase) {
                // Builds a position whose bits 8 to 15 are the phase. The whole part and the low 8
                // bits are random, since neither may change the result. Phase 0x34 with a whole
                // part of 3 and low bits 0x56 gives 0x33456.
                const int32_t pos = int32_t(rng() % 64) << 16 | phase << 8 | int32_t(rng() % 256);
                for (int pattern = 0; pattern < 3; ++pattern) {
                    std::vector<std::vector<uint8_t>> rows;
                    std::vector<const uint8_t*> ptr;
                    for (int32_t j = 0; j < n; ++j) {
                        // A weight of zero counts as not positive, and its row then follows the
                        // negative ones.
                        const bool up = table[size_t(phase) * n + j] > 0;
                        // For weights with the signs -, +, +, - pattern 0 uses rows of 0, 255,
                        // 255, 0 and drives the sum to its maximum, while pattern 1 uses 255, 0,
                        // 0, 255 and drives it to its minimum. Pattern 2 is noise.
                        rows.push_back(pattern == 2
                                           ? Noise(4 * kPixels, rng)
                                           : std::vector<uint8_t>(4 * kPixels, up == (pattern == 0) ? 255 : 0));
                    }
                    for (auto& r : rows) {
                        ptr.push_back(r.data());
                    }
                    std::vector<uint8_t> want(4 * kPixels), got(4 * kPixels);
                    plain8->FilterRows(want.data(), ptr.data(), 4 * kPixels, pos);
                    for (auto& f : pixels) {
                        f->FilterRows(got.data(), ptr.data(), kPixels, pos);
                        ASSERT_EQ(got, want) << k << " " << scale << " phase " << phase << " pattern " << pattern;
                    }
                    for (auto& f : bytes) {
                        // The byte filters take the count in bytes, 148 here, and the pixel
                        // filters above take 37 for the same data.
                        f->FilterRows(got.data(), ptr.data(), 4 * kPixels, pos);
                        ASSERT_EQ(got, want) << k << " " << scale << " phase " << phase << " pattern " << pattern;
                    }
                }
            }
        }
    }
}

// The MMX linear vertical body on every byte, rows of every length 1 to 45 pixels at odd addresses, in each body:
// (a (256 - f) + b f) >> 8. The phases where the byte bodies change their arithmetic (0, 127, 128, 129, 255) and
// random ones; the extremes of each pair of bytes too, where a product just fits.
TEST(ZrPxRowFilterTest, VerticalLinearBodyEqualsItsRule)
{
    std::mt19937 rng(13);
    for (const BodyConfig& config : BodyConfigs()) {
        VertPtr f;
        {
            CBodyScope scope(config);
            f = MakeV("ZrPxVLinear32Mmx");
        }
        for (int32_t count = 1; count <= 45; ++count) {
            // The last phase is drawn anew for each count, so the random ones vary over the
            // lengths.
            for (int32_t phase : {0, 1, 127, 128, 129, 255, int32_t(rng() % 256)}) {
                std::vector<uint8_t> a = Noise(size_t(count) * 4 + 1, rng), b = Noise(size_t(count) * 4 + 1, rng);
                // Every seventh byte from index 1 becomes part of an extreme pair, (0, 255) or
                // (255, 0) depending on bit 3 of the index: 1 gives 0, 8 and 15 give 255, and 22
                // gives 0 again. The bytes between stay noise.
                for (size_t x = 1; x < a.size(); x += 7) {
                    a[x] = (x & 8) ? 255 : 0;
                    b[x] = uint8_t(255 - a[x]);
                }
                // Each buffer has one byte more than the row, so that both rows can start at
                // offset 1.
                const uint8_t* rows[2] = {a.data() + 1, b.data() + 1};
                const int32_t pos = int32_t(rng() % 256) << 16 | phase << 8 | int32_t(rng() % 256);
                std::vector<uint8_t> got(size_t(count) * 4), want(size_t(count) * 4);
                for (size_t x = 0; x < want.size(); ++x) {
                    // Phase 0 returns the first row unchanged, as 255 * 256 >> 8 is 255. The
                    // second row never gets full weight: with phase 255, a = 0 and b = 255 the
                    // result is 65025 >> 8 = 254.
                    want[x] = uint8_t((rows[0][x] * (256 - phase) + rows[1][x] * phase) >> 8);
                }
                f->FilterRows(got.data(), rows, count, pos);
                ASSERT_EQ(got, want) << config.name << " count " << count << " phase " << phase;
            }
        }
    }
}

TEST(ZrPxRowFilterTest, FloatFiltersSumProducts)
{
    HorzPtr h = MakeH("ZrPxHFilterF1, linear"), h4 = MakeH("ZrPxHFilterF4, linear");
    const float src[4] = {0.0f, 1.0f, 2.0f, -3.0f};
    float out[3] = {};
    // The interface passes bytes for all layouts, hence the casts, but the count is in samples: 3
    // outputs, not 12 bytes. At half a sample the outputs are the means of neighbours, the last
    // one (2 - 3) / 2 = -0.5.
    h->FilterRow(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(src), 3, 0x8000, 0x10000);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
    EXPECT_FLOAT_EQ(out[2], -0.5f); // unclamped
    float px[8] = {0, 1, 2, 3, 4, 5, 6, 7}, o4[4] = {};
    // One pixel holds four floats, so sample 1 begins at px[4]. A quarter of the way from 0 to 4
    // is 1, and the other three channels follow in the same way.
    h4->FilterRow(reinterpret_cast<uint8_t*>(o4), reinterpret_cast<const uint8_t*>(px), 1, 0x4000, 0x10000);
    EXPECT_EQ(std::vector<float>(o4, o4 + 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    VertPtr v = MakeV("ZrPxVFilterF1, linear");
    const float r0[2] = {1.0f, 10.0f}, r1[2] = {3.0f, 20.0f};
    const uint8_t* rows[2] = {reinterpret_cast<const uint8_t*>(r0), reinterpret_cast<const uint8_t*>(r1)};
    // Position 0xC000 is three quarters, which weights the second row with 0.75: 1 * 0.25 + 3 *
    // 0.75 = 2.5 and 10 * 0.25 + 20 * 0.75 = 17.5.
    v->FilterRows(reinterpret_cast<uint8_t*>(out), rows, 2, 0xC000);
    EXPECT_FLOAT_EQ(out[0], 2.5f);
    EXPECT_FLOAT_EQ(out[1], 17.5f);
}

} // namespace
