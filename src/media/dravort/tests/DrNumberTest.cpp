/*
 * Checks the number-to-integer and square-root routines in their x87 and simd forms, and the
 * exported functions under simulated processor levels. Impls() gathers them as tables of function
 * pointers, and three of the tests run one set of cases over that list inside nested scopes:
 * CLevelScope installs a fake CPUID source and CRoundingScope sets the rounding mode. Both change
 * state outside the test, and their destructors undo it even when an assertion leaves the test
 * early. The other tests compare the two forms on random input and watch the x87 control word and
 * register stack.
 */
#include "DrNumber.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "KwTestX87.h"

namespace {

// The expected answer for NaN, infinities and results that do not fit in 32 bits. It is also the
// true result for -2147483648.0, so a row expecting kMin cannot tell the two apart.
constexpr int32_t kMin = INT32_MIN;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Mode
{
    const char* name;
    int mode;
};
const Mode kModes[] = {{"nearest", FE_TONEAREST}, {"down", FE_DOWNWARD}, {"up", FE_UPWARD}, {"zero", FE_TOWARDZERO}};

// Sets the rounding mode of the x87 unit and of SSE for one scope.
class CRoundingScope
{
public:
    // The old mode is read in the initializer list, before the body sets the new one. In the other
    // order the destructor would restore aMode itself.
    explicit CRoundingScope(int aMode) : m_Saved(std::fegetround()) { std::fesetround(aMode); }
    ~CRoundingScope() { std::fesetround(m_Saved); }

private:
    int m_Saved;
};

uint16_t X87ControlWord()
{
    uint16_t cw;
    // Without volatile the compiler could reuse an earlier reading, since the instruction has no
    // inputs, and a changed control word would go unnoticed.
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// The routines as a test sees them: each explicit form, and the exports at the levels that switch forms.
struct Impl
{
    std::string name;
    ZrNumberForm form;
    int32_t level; // -2: an explicit form, run at the processor's level
};

std::vector<Impl> Impls()
{
    std::vector<Impl> impls = {{"x87 form", *Zr_GetNumberForm(ZR_NUMBER_FORM_X87), -2},
                               {"simd form", *Zr_GetNumberForm(ZR_NUMBER_FORM_SIMD), -2}};
    // The initializers must follow the member order of ZrNumberForm. Swapping two entries of the
    // same signature, such as a truncation and a rounding, would still compile and check the wrong
    // routine.
    const ZrNumberForm exported = {&Zr_TruncateF, &Zr_Truncate, &Zr_RoundF, &Zr_Round,
                                   &Zr_SqrtF,     &Zr_Sqrt,     &Zr_RSqrtF, &Zr_RSqrt};
    for (int32_t level : {2, 3, 4, 10}) {
        impls.push_back({"exports at level " + std::to_string(level), exported, level});
    }
    return impls;
}

// A processor of the given level (2, 3, 4 or 10).
CDrFakeCpuid FakeOfLevel(int32_t aLevel)
{
    uint32_t edx = (1u << 0) | (1u << 23) | (1u << 15);
    uint32_t ecx = 0;
    // The flags add up: level 4 also passes the test for 3 and so carries EDX bits 24, 25 and 26,
    // in the CPUID feature layout FXSR, SSE and SSE2. Level 10 adds the later SSE flags in ECX.
    if (aLevel >= 3)
        edx |= (1u << 24) | (1u << 25);
    if (aLevel >= 4)
        edx |= 1u << 26;
    if (aLevel >= 10)
        ecx |= 1u | (1u << 9) | (1u << 19) | (1u << 20);
    return CDrFakeCpuid::Make("GenuineIntel", 1, edx, ecx, 0);
}

// Runs one scope at a simulated level. A negative level, the -2 of the explicit forms, installs
// nothing; the fake is then built for level 10 but stays unused. The source holds a pointer to
// m_Fake, so the destructor body clears it before the member is destroyed.
class CLevelScope
{
public:
    explicit CLevelScope(int32_t aLevel) : m_Fake(FakeOfLevel(aLevel < 0 ? 10 : aLevel))
    {
        if (aLevel >= 0) {
            Zr_SetCpuidSource(&m_Fake);
            // The level is asked for right after the source changes, here and in the destructor,
            // so that detection happens inside the scope and not first in a routine under test.
            Zr_GetCpuLevel();
        }
    }
    ~CLevelScope()
    {
        Zr_SetCpuidSource(nullptr);
        Zr_GetCpuLevel();
    }

private:
    CDrFakeCpuid m_Fake;
};

TEST(DrNumberTest, TruncationIgnoresTheRoundingMode)
{
    const struct
    {
        double value;
        int32_t expect;
    } doubles[] = {
        {2.5, 2},
        {-2.5, -2},
        {-0.5, 0},
        {0.999999, 0},
        {-1.0, -1},
        {-0.0, 0},
        {1e-310, 0},
        {2147483647.0, 2147483647},
        {2147483647.5, 2147483647},
        {2147483647.75, 2147483647},
        {2147483647.999999, 2147483647},
        {2147483648.0, kMin},
        {-2147483647.5, -2147483647},
        {-2147483648.0, kMin},
        {-2147483648.75, kMin},
        {-2147483649.0, kMin},
        {1e10, kMin},
        {-1e10, kMin},
        {kNaN, kMin},
        {kInf, kMin},
        {-kInf, kMin},
        {123456.875, 123456},
        {-123456.875, -123456},
    };
    // Floats just below 2^31 are 128 apart, so 2147483520 is the largest one that fits. 8388607.5
    // is the largest float that still has a fraction.
    const struct
    {
        float value;
        int32_t expect;
    } floats[] = {
        {2.5f, 2},
        {-2.5f, -2},
        {-0.5f, 0},
        {0.75f, 0},
        {-1.75f, -1},
        {2147483520.0f, 2147483520},
        {2147483648.0f, kMin},
        {-2147483648.0f, kMin},
        {3e9f, kMin},
        {static_cast<float>(kNaN), kMin},
        {static_cast<float>(kInf), kMin},
        {8388607.5f, 8388607},
    };
    for (const Impl& impl : Impls()) {
        CLevelScope level(impl.level);
        for (const Mode& m : kModes) {
            SCOPED_TRACE(impl.name + ", " + m.name);
            CRoundingScope mode(m.mode);
            for (const auto& c : doubles) {
                EXPECT_EQ(impl.form.pfnTruncate(c.value), c.expect) << c.value;
            }
            for (const auto& c : floats) {
                EXPECT_EQ(impl.form.pfnTruncateF(c.value), c.expect) << c.value;
            }
        }
    }
}

// Both forms agree on every argument: random doubles near integers, halves and the ends of the 32-bit range.
TEST(DrNumberTest, TruncationFormsAgreeOnRandomArguments)
{
    const ZrNumberForm* x87 = Zr_GetNumberForm(ZR_NUMBER_FORM_X87);
    const ZrNumberForm* simd = Zr_GetNumberForm(ZR_NUMBER_FORM_SIMD);
    // The fixed seed makes a failing argument come back on the next run. The generator is not
    // restarted between modes, so each mode sees different arguments.
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> wide(-3.0e9, 3.0e9);
    // Reaches a few integers past both ends of the 32-bit range, so out-of-range results are
    // compared too.
    std::uniform_int_distribution<int64_t> whole(-2147483650LL, 2147483650LL);
    const double fractions[] = {0.0, 0.25, 0.5, 0.75, 1e-9, -1e-9, 0.4999999999};
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        CRoundingScope mode(m.mode);
        for (int i = 0; i < 20000; ++i) {
            // Odd steps draw from the wide range, even steps add a fraction to an integer. As 2
            // and 7 share no factor, the even steps still go through all seven fractions. The sum
            // is rounded in the mode under test, but both forms receive the same v.
            const double v = (i & 1) ? wide(rng) : static_cast<double>(whole(rng)) + fractions[i % 7];
            ASSERT_EQ(x87->pfnTruncate(v), simd->pfnTruncate(v)) << std::hexfloat << v;
            // Dividing by 1024 brings the magnitude below 3 million, where a float still resolves
            // quarters; near 2^31 it would hold no fraction at all.
            const float f = static_cast<float>(v / 1024.0);
            ASSERT_EQ(x87->pfnTruncateF(f), simd->pfnTruncateF(f)) << std::hexfloat << f;
        }
    }
}

// Rounding follows the rounding mode held at the call, ties to even under the default mode.
TEST(DrNumberTest, RoundingFollowsTheCurrentMode)
{
    const struct
    {
        int mode;
        double value;
        int32_t expect;
    } cases[] = {
        {FE_TONEAREST, 2.5, 2},
        {FE_TONEAREST, 3.5, 4},
        {FE_TONEAREST, -2.5, -2},
        {FE_TONEAREST, 2.51, 3},
        {FE_TOWARDZERO, 2.7, 2},
        {FE_TOWARDZERO, -2.7, -2},
        {FE_UPWARD, 2.1, 3},
        {FE_UPWARD, -2.9, -2},
        {FE_DOWNWARD, 2.9, 2},
        {FE_DOWNWARD, -2.1, -3},
        {FE_TONEAREST, kNaN, kMin},
        {FE_UPWARD, kInf, kMin},
        {FE_TONEAREST, 2147483647.4, 2147483647},
        {FE_TONEAREST, 2147483647.5, kMin},
        {FE_TONEAREST, -2147483648.4, kMin},
        {FE_TOWARDZERO, -2147483648.9, kMin},
        {FE_TONEAREST, 3e9, kMin},
    };
    for (const Impl& impl : Impls()) {
        CLevelScope level(impl.level);
        SCOPED_TRACE(impl.name);
        for (const auto& c : cases) {
            CRoundingScope mode(c.mode);
            EXPECT_EQ(impl.form.pfnRound(c.value), c.expect) << c.value << " mode " << c.mode;
            const float f = static_cast<float>(c.value);
            // The float routine is skipped for large values, because the conversion changes them:
            // 2147483647.4 becomes 2147483648.0f, whose answer is kMin and not the table's
            // 2147483647. The NaN case is let through by its own test, as any comparison with NaN
            // is false.
            if (std::isnan(f) || std::fabs(f) < 1e9f) {
                EXPECT_EQ(impl.form.pfnRoundF(f), c.expect) << f << " mode " << c.mode;
            }
        }
    }
}

TEST(DrNumberTest, SquareRootsAndReciprocals)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    for (const Impl& impl : Impls()) {
        CLevelScope level(impl.level);
        for (const Mode& m : kModes) {
            SCOPED_TRACE(impl.name + ", " + m.name);
            CRoundingScope mode(m.mode);
            // The fixed cases have exact results, so equality holds in every rounding mode.
            EXPECT_EQ(impl.form.pfnRSqrt(4.0), 0.5);
            EXPECT_EQ(impl.form.pfnRSqrtF(4.0f), 0.5f);
            EXPECT_EQ(impl.form.pfnRSqrtF(0.0f), std::numeric_limits<float>::infinity());
            EXPECT_EQ(impl.form.pfnRSqrt(0.0), kInf);
            EXPECT_TRUE(std::isnan(impl.form.pfnSqrtF(-1.0f)));
            EXPECT_TRUE(std::isnan(impl.form.pfnSqrt(-1.0)));
            EXPECT_TRUE(std::isnan(impl.form.pfnRSqrtF(-1.0f)));
            EXPECT_TRUE(std::isnan(impl.form.pfnRSqrt(-1.0)));
            EXPECT_TRUE(std::isnan(impl.form.pfnSqrtF(fNaN)));
            // -0.0 compares equal to 0.0, so the sign needs a check of its own.
            EXPECT_TRUE(std::signbit(impl.form.pfnSqrt(-0.0)) && impl.form.pfnSqrt(-0.0) == 0.0);
            EXPECT_TRUE(std::signbit(impl.form.pfnSqrtF(-0.0f)));
            EXPECT_EQ(impl.form.pfnSqrt(0x1p100), 0x1p50);
            EXPECT_EQ(impl.form.pfnSqrtF(65536.0f), 256.0f);
            // Exact reciprocals: 1 / sqrt within one unit of the last place of the correctly rounded value, never
            // the approximate instruction's 12 bits.
            for (double v = 1e-6; v < 1e12; v *= 3.7) {
                const double want = 1.0 / std::sqrt(v);
                // The wanted value is itself rounded twice, in the square root and in the
                // division, so the bound is twice the gap to the next double. An estimate good to
                // 12 bits can be thousands of float steps off and would fail the float check
                // below.
                EXPECT_NEAR(impl.form.pfnRSqrt(v), want, 2 * std::nextafter(want, kInf) - 2 * want) << v;
                const float fv = static_cast<float>(v);
                const float fwant = 1.0f / std::sqrt(fv);
                EXPECT_NEAR(impl.form.pfnRSqrtF(fv), fwant, 2 * (std::nextafter(fwant, 1e30f) - fwant)) << fv;
                EXPECT_EQ(impl.form.pfnSqrtF(fv), std::sqrt(fv)) << fv;
            }
        }
    }
}

// The x87 forms neither change the control word nor leave anything on the register stack.
TEST(DrNumberTest, X87FormsLeaveTheControlWordAndStackAlone)
{
    const ZrNumberForm* x87 = Zr_GetNumberForm(ZR_NUMBER_FORM_X87);
    for (const Mode& m : kModes) {
        CRoundingScope mode(m.mode);
        // Read after the mode is set, so it carries that mode's rounding bits. A routine that put
        // back a fixed word instead of the caller's would pass in one mode at most.
        const uint16_t cw = X87ControlWord();
        // A tag word of 0xFFFF marks all eight registers as empty. The check before the loop
        // ensures that a later difference comes from the calls below.
        ASSERT_EQ(KwTestX87TagWord(), 0xFFFF);
        int64_t sink = 0;
        double dsink = 0;
        // Twenty rounds exceed the eight registers, so even one value left behind per round would
        // fill the stack. v runs from -7.0 to 16.75; the negative ones also send the root routines
        // through their NaN results.
        for (int i = 0; i < 20; ++i) {
            const double v = i * 1.25 - 7.0;
            const int32_t results[] = {x87->pfnTruncate(v),    x87->pfnTruncateF(static_cast<float>(v)),
                                       x87->pfnRound(v),       x87->pfnRoundF(static_cast<float>(v)),
                                       x87->pfnTruncate(kNaN), x87->pfnTruncate(2147483647.75)};
            for (const int32_t r : results) {
                sink += r;
            }
            dsink += x87->pfnSqrt(std::fabs(v)) + x87->pfnRSqrt(v) + x87->pfnSqrtF(static_cast<float>(v)) +
                     x87->pfnRSqrtF(static_cast<float>(v));
        }
        EXPECT_EQ(X87ControlWord(), cw) << m.name;
        EXPECT_EQ(KwTestX87TagWord(), 0xFFFF) << m.name << " " << sink << " " << dsink;
    }
}

} // namespace
