/*
 * Checks the math and copy kernels that the library reaches through function pointer variables,
 * and the choice of kernels by processor features. CSelectionScope feeds made-up CPUID flags to
 * the selection, so one machine can run the x87, MMX and SSE forms in turn. The copy tests compare
 * with memcpy and look for writes outside the target. Because MMX and the x87 share registers,
 * several tests also read the x87 tag word, where 0xFFFF means that the stack is empty. Rounding
 * modes, kernel variables and the selection are global, so each change is undone before its test
 * ends.
 */
#include "ZrCpuKernels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DrFakeCpuid.h"
#include "KwTestX87.h"

namespace {

constexpr uint32_t B(int aBit)
{
    return 1u << aBit;
}
constexpr int32_t kMin = INT32_MIN;

// The tag word has two bits for each of the eight registers, and the value 3 marks an empty one. A
// single empty register makes the answer false.
bool AllRegistersInUse(uint16_t aTag)
{
    for (int r = 0; r < 8; ++r) {
        if (((aTag >> (2 * r)) & 3) == 3) {
            return false;
        }
    }
    return true;
}

void SetX87ControlWord(uint16_t aWord)
{
    asm volatile("fldcw %0" : : "m"(aWord));
}
uint16_t X87ControlWord()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// A processor with the given leaf-1 EDX, selected into the library's variables for one scope.
class CSelectionScope
{
public:
    // Replaces the selection for the whole process, not just for this object's user.
    explicit CSelectionScope(uint32_t aEdx) : m_Fake(CDrFakeCpuid::Make("GenuineIntel", 1, aEdx, 0, 8u << 8))
    {
        Zr_SelectCpuKernelsFrom(&m_Fake);
    }
    // The body runs before m_Fake is destroyed, so the selection lets go of the fake while it
    // still exists. It does not return to an earlier scope's choice, so scopes must not be nested.
    ~CSelectionScope() { Zr_SelectCpuKernelsFrom(nullptr); }

private:
    CDrFakeCpuid m_Fake;
};

// Bits of CPUID leaf 1 EDX: 0 is the x87 unit, 15 CMOV and 23 MMX; the next sets add 24 and 25 for
// FXSR and SSE, then 26 for SSE2. Each set contains the one before it.
constexpr uint32_t kX87Mmx = B(0) | B(23) | B(15);
constexpr uint32_t kSse = kX87Mmx | B(24) | B(25);
constexpr uint32_t kSse2 = kSse | B(26);

TEST(ZrCpuKernelsTest, AttachFillsTheRecordAndEveryVariable)
{
    // Nothing is selected in this test, so the record and the variables must have been filled
    // before it began.
    EXPECT_NE(ZR_CPU_INFO.features & ZR_CPU_HAS_CPUID, 0u);
    EXPECT_NE(ZR_CPU_INFO.vendor[0], 0);
    const void* variables[] = {
        reinterpret_cast<const void*>(Zr_SinF),      reinterpret_cast<const void*>(Zr_CosF),
        reinterpret_cast<const void*>(Zr_TanF),      reinterpret_cast<const void*>(Zr_Sin),
        reinterpret_cast<const void*>(Zr_Cos),       reinterpret_cast<const void*>(Zr_Tan),
        reinterpret_cast<const void*>(Zr_RoundF),    reinterpret_cast<const void*>(Zr_Round),
        reinterpret_cast<const void*>(Zr_SqrtF),     reinterpret_cast<const void*>(Zr_RSqrtF),
        reinterpret_cast<const void*>(Zr_TruncateF), reinterpret_cast<const void*>(Zr_Sqrt),
        reinterpret_cast<const void*>(Zr_RSqrt),     reinterpret_cast<const void*>(Zr_Truncate),
    };
    for (const void* v : variables) {
        EXPECT_NE(v, nullptr);
    }
    // This processor has SSE: the SSE copy trio.
    const ZrCopyKernelForm* sse = Zr_GetCopyKernelForm(ZR_COPY_FORM_SSE);
    EXPECT_EQ(Zr_FastMemcpy, sse->pfnCopy);
    EXPECT_EQ(Zr_FastMemcpyPartial, sse->pfnCopyPartial);
    EXPECT_EQ(Zr_FastMemcpyEnd, sse->pfnCopyEnd);
}

// The copy trio follows SSE, then MMX; the square roots show their form through the x87 control word, which only
// the x87 kernels obey: with the x87 rounding upward or downward (SSE still to nearest) sqrt(2) comes out one
// step away from the nearest value.
TEST(ZrCpuKernelsTest, SelectionFollowsTheFeatureFlags)
{
    // The float and double columns differ because SSE alone has no double arithmetic: with kSse
    // the float roots use SSE while the double ones stay on the x87.
    const struct
    {
        const char* name;
        uint32_t edx;
        int copyForm;
        bool sseFloat;
        bool sse2Double;
    } cases[] = {
        {"x87 only", B(0), ZR_COPY_FORM_GENERIC, false, false},
        {"MMX", kX87Mmx, ZR_COPY_FORM_MMX, false, false},
        {"SSE", kSse, ZR_COPY_FORM_SSE, true, false},
        {"SSE without MMX", B(0) | B(24) | B(25), ZR_COPY_FORM_SSE, true, false},
        {"SSE2", kSse2, ZR_COPY_FORM_SSE, true, true},
    };
    // The reference values are computed before the control word is touched, so they are rounded to
    // nearest.
    const float sqrt2Nearest = std::sqrt(2.0f);
    const double sqrt2NearestD = std::sqrt(2.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectionScope select(c.edx);
        const ZrCopyKernelForm* form = Zr_GetCopyKernelForm(c.copyForm);
        EXPECT_EQ(Zr_FastMemcpy, form->pfnCopy);
        EXPECT_EQ(Zr_FastMemcpyPartial, form->pfnCopyPartial);
        EXPECT_EQ(Zr_FastMemcpyEnd, form->pfnCopyEnd);

        const uint16_t saved = X87ControlWord();
        // Bits 10 and 11 hold the rounding control. The float nearest to sqrt(2) lies below the
        // true root, so rounding up gives a different value and reveals the x87.
        SetX87ControlWord(static_cast<uint16_t>((saved & ~0x0C00) | 0x0800)); // x87: round up
        const float f = Zr_SqrtF(2.0f);
        const float rf = Zr_RSqrtF(2.0f);
        const double rd = Zr_RSqrt(2.0);
        // The double nearest to sqrt(2) lies above the true root, so rounding up would give the
        // same value; only rounding down tells the two forms apart.
        SetX87ControlWord(static_cast<uint16_t>((saved & ~0x0C00) | 0x0400)); // x87: round down
        const double d = Zr_Sqrt(2.0);
        // Restored before the checks, so the comparisons and the divisions in them run under the
        // normal rounding.
        SetX87ControlWord(saved);
        EXPECT_EQ(f == sqrt2Nearest, c.sseFloat) << f;
        EXPECT_EQ(rf == 1.0f / sqrt2Nearest, c.sseFloat) << rf;
        EXPECT_EQ(d == sqrt2NearestD, c.sse2Double) << d;
        EXPECT_EQ(rd == 1.0 / sqrt2NearestD, c.sse2Double) << rd;
    }
}

struct Mode
{
    const char* name;
    int mode;
};
const Mode kModes[] = {{"nearest", FE_TONEAREST}, {"down", FE_DOWNWARD}, {"up", FE_UPWARD}, {"zero", FE_TOWARDZERO}};

// The number kernels behave as the runtime's number routines, in every selection and rounding mode.
TEST(ZrCpuKernelsTest, NumberKernelsUnderEveryModeAndSelection)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const uint32_t edx : {kX87Mmx, kSse, kSse2}) {
        CSelectionScope select(edx);
        for (const Mode& m : kModes) {
            SCOPED_TRACE(std::string(m.name) + " edx " + std::to_string(edx));
            const int saved = std::fegetround();
            // On x86 this sets the rounding of the x87 and of SSE together, so the mode reaches
            // whichever form is selected.
            std::fesetround(m.mode);
            // Truncation goes toward zero in every mode, so these expectations do not depend on
            // m.mode.
            EXPECT_EQ(Zr_TruncateF(2.5f), 2);
            EXPECT_EQ(Zr_TruncateF(-2.5f), -2);
            EXPECT_EQ(Zr_TruncateF(-0.5f), 0);
            // The fraction is dropped before the range matters: 2147483647.75 still fits. From
            // 2147483648.0 upward, and for NaN, the result is kMin, which is also the proper
            // result for -2147483648.75, so a caller cannot tell them apart by value.
            EXPECT_EQ(Zr_Truncate(2147483647.75), 2147483647);
            EXPECT_EQ(Zr_Truncate(-2147483648.75), kMin);
            EXPECT_EQ(Zr_Truncate(2147483648.0), kMin);
            EXPECT_EQ(Zr_Truncate(nan), kMin);
            // Rounding does follow the mode. To nearest, the tie 2.5 goes to the even 2, so upward
            // is the one mode that gives 3.
            EXPECT_EQ(Zr_Round(2.5), m.mode == FE_UPWARD ? 3 : 2);
            EXPECT_EQ(Zr_RoundF(-2.7f), m.mode == FE_DOWNWARD || m.mode == FE_TONEAREST ? -3 : -2);
            EXPECT_EQ(Zr_Round(nan), kMin);
            // One half is exact, so no mode may change it.
            EXPECT_EQ(Zr_RSqrt(4.0), 0.5);
            EXPECT_EQ(Zr_RSqrtF(0.0f), std::numeric_limits<float>::infinity());
            EXPECT_TRUE(std::isnan(Zr_SqrtF(-1.0f)));
            EXPECT_TRUE(std::isnan(Zr_Sqrt(-1.0)));
            // The checks above are EXPECT, which continue after a failure, so this line is still
            // reached; an ASSERT would return with the mode left changed.
            std::fesetround(saved);
        }
    }
}

TEST(ZrCpuKernelsTest, TrigonometryOnTheX87)
{
    // The final check means something only if the stack is empty at the start.
    ASSERT_EQ(KwTestX87TagWord(), 0xFFFF);
    EXPECT_NEAR(Zr_Tan(0.5), std::tan(0.5), 1e-15);
    EXPECT_NEAR(Zr_TanF(0.5f), std::tan(0.5f), 1e-7);
    for (double x = -10.0; x <= 10.0; x += 0.37) {
        EXPECT_NEAR(Zr_Sin(x), std::sin(x), 1e-14) << x;
        EXPECT_NEAR(Zr_Cos(x), std::cos(x), 1e-14) << x;
        EXPECT_NEAR(Zr_SinF(static_cast<float>(x)), std::sin(static_cast<float>(x)), 1e-6) << x;
        EXPECT_NEAR(Zr_CosF(static_cast<float>(x)), std::cos(static_cast<float>(x)), 1e-6) << x;
    }
    // Out of the x87's range the argument comes back unchanged, and FPTAN then pushes nothing.
    const double huge = 0x1p63;
    EXPECT_EQ(Zr_Sin(huge), huge);
    EXPECT_EQ(Zr_Cos(-huge), -huge);
    EXPECT_EQ(Zr_Tan(huge), huge);
    EXPECT_EQ(Zr_TanF(static_cast<float>(huge)), static_cast<float>(huge));
    double sum = 0;
    // Mixes arguments inside and outside the range. FPTAN pushes an extra 1.0 when it succeeds and
    // nothing when it refuses, so a kernel that pops wrongly in either case would upset the
    // eight-register stack within these rounds.
    for (int i = 0; i < 50; ++i) {
        sum += Zr_Tan(0.5) + Zr_TanF(0.25f) + Zr_Tan(huge);
    }
    EXPECT_EQ(KwTestX87TagWord(), 0xFFFF) << "the x87 stack must end empty " << sum;
}

// The factor 131 is odd, so 256 neighbouring bytes all differ and a copy shifted by less than that
// is noticed. With seed 0 the bytes start 1, 132, 7, the last being 263 cut to a byte.
uint8_t Pattern(size_t aIndex, uint32_t aSeed)
{
    return static_cast<uint8_t>(aIndex * 131u + aSeed * 17u + 1u);
}

// Every copy kernel, as one call and as a partial piece with its end step, against glibc: 0 to 200 bytes at every
// source and destination misalignment, guard bytes untouched, the count returned.
TEST(ZrCpuKernelsTest, CopyKernelsMatchGlibcAtEveryMisalignment)
{
    std::vector<uint8_t> ours(1024), theirs(1024);
    for (int f = 0; f < ZR_COPY_FORM_COUNT; ++f) {
        const ZrCopyKernelForm* form = Zr_GetCopyKernelForm(f);
        SCOPED_TRACE(form->name);
        for (int partial = 0; partial < 2; ++partial) {
            for (uint32_t n = 0; n <= 200; ++n) {
                for (uint32_t sm = 0; sm < 16; ++sm) {
                    for (uint32_t dm = 0; dm < 16; ++dm) {
                        for (size_t i = 0; i < ours.size(); ++i) {
                            ours[i] = theirs[i] = Pattern(i, n + sm);
                        }
                        // The source lies at 512 to 726 at most and the target at 64 to 278, so
                        // the two never overlap and both have guard bytes around them.
                        const size_t src = 512 + sm;
                        const size_t dst = 64 + dm;
                        const uint32_t r = partial ? form->pfnCopyPartial(ours.data() + dst, ours.data() + src, n)
                                                   : form->pfnCopy(ours.data() + dst, ours.data() + src, n);
                        if (partial) {
                            // Needed before anything uses the x87 again, since a partial copy may
                            // leave the MMX state open.
                            form->pfnCopyEnd();
                        }
                        std::memcpy(theirs.data() + dst, theirs.data() + src, n);
                        ASSERT_EQ(r, n);
                        // Comparing the whole buffers also finds stray writes. ASSERT stops at the
                        // first mismatch, as each form goes through 102912 combinations.
                        ASSERT_EQ(ours, theirs) << "n=" << n << " sm=" << sm << " dm=" << dm << " partial=" << partial;
                    }
                }
            }
        }
    }
    EXPECT_EQ(KwTestX87TagWord(), 0xFFFF);
}

TEST(ZrCpuKernelsTest, LargeCopiesStreamTheSameBytes)
{
    // One size just above 4 KiB, one above 4 MiB and one above 5 MiB; the odd remainders leave a
    // tail to copy.
    const uint32_t sizes[] = {4096 + 7, (4u << 20) + 33, (5u << 20) + 64};
    for (int f = 0; f < ZR_COPY_FORM_COUNT; ++f) {
        const ZrCopyKernelForm* form = Zr_GetCopyKernelForm(f);
        for (const uint32_t n : sizes) {
            std::vector<uint8_t> src(n + 16), dst(n + 32, 0xCC);
            for (size_t i = 0; i < src.size(); ++i) {
                src[i] = Pattern(i, n);
            }
            // The offsets 5 and 3 misalign both sides differently and leave a guard byte directly
            // before and after the target.
            ASSERT_EQ(form->pfnCopy(dst.data() + 5, src.data() + 3, n), n);
            EXPECT_EQ(std::memcmp(dst.data() + 5, src.data() + 3, n), 0) << form->name << " " << n;
            EXPECT_EQ(dst[4], 0xCC);
            EXPECT_EQ(dst[5 + n], 0xCC);
        }
    }
}

// The partial MMX and SSE kernels leave the MMX state open (every x87 register in use) until the end step, which
// empties it; the full kernels and the generic ones leave it empty. On an MMX processor without SSE the selected
// end step is EMMS, after which x87 arithmetic works again.
TEST(ZrCpuKernelsTest, PartialCopiesLeaveTheMmxStateToTheEndStep)
{
    std::vector<uint8_t> src(300, 0x5A), dst(300);
    const struct
    {
        int form;
        bool openAfterPartial;
    } cases[] = {{ZR_COPY_FORM_GENERIC, false}, {ZR_COPY_FORM_MMX, true}, {ZR_COPY_FORM_SSE, true}};
    for (const auto& c : cases) {
        const ZrCopyKernelForm* form = Zr_GetCopyKernelForm(c.form);
        form->pfnCopyPartial(dst.data() + 1, src.data(), 200);
        // The tag words are stored now and checked after the end step, so that no test code runs
        // x87 instructions while the MMX state is open.
        const uint16_t afterPartial = KwTestX87TagWord();
        // Runs with the state still open from the call before, so the end step has to close it
        // even when the last piece used no MMX.
        form->pfnCopyPartial(dst.data() + 1, src.data(), 63); // below 64 bytes no MMX is used
        form->pfnCopyEnd();
        const uint16_t afterEnd = KwTestX87TagWord();
        form->pfnCopy(dst.data() + 3, src.data(), 200);
        const uint16_t afterFull = KwTestX87TagWord();
        EXPECT_EQ(AllRegistersInUse(afterPartial), c.openAfterPartial) << form->name << std::hex << afterPartial;
        EXPECT_EQ(afterPartial == 0xFFFF, !c.openAfterPartial);
        EXPECT_EQ(afterEnd, 0xFFFF) << form->name;
        EXPECT_EQ(afterFull, 0xFFFF) << form->name;
    }

    CSelectionScope mmxOnly(kX87Mmx);
    // Goes through the selected variables instead of a form's table, with 128 bytes, enough for
    // MMX to be used.
    Zr_FastMemcpyPartial(dst.data(), src.data(), 128);
    const uint16_t open = KwTestX87TagWord();
    Zr_FastMemcpyEnd();
    const uint16_t closed = KwTestX87TagWord();
    // With every register marked in use, an x87 load would overflow the stack and give NaN, so a
    // correct tangent shows that the end step worked.
    const double t = Zr_Tan(0.5);
    EXPECT_TRUE(AllRegistersInUse(open)) << std::hex << open;
    EXPECT_EQ(closed, 0xFFFF);
    EXPECT_NEAR(t, std::tan(0.5), 1e-15);
}

struct RectCall
{
    int full = 0;
    int partial = 0;
    int end = 0;
    uint32_t lastCount = 0;
};
// Global because the kernels are plain function pointers with no room for a context argument.
RectCall g_RectCalls;

// Really copies as well as counting, so the byte comparison holds in the counting pass too. The
// last count is kept for full copies alone.
uint32_t CountingCopy(void* aDst, const void* aSrc, uint32_t aCount)
{
    ++g_RectCalls.full;
    g_RectCalls.lastCount = aCount;
    std::memcpy(aDst, aSrc, aCount);
    return aCount;
}
uint32_t CountingPartial(void* aDst, const void* aSrc, uint32_t aCount)
{
    ++g_RectCalls.partial;
    std::memcpy(aDst, aSrc, aCount);
    return aCount;
}
void CountingEnd()
{
    ++g_RectCalls.end;
}

// Rows land where the pitches put them (negative pitches walk toward lower addresses), padding stays as it was,
// contiguous rows are one copy, and a row loop ends with exactly one end step.
TEST(ZrCpuKernelsTest, MemcpyRectWalksThePitches)
{
    // The last three columns are the expected calls. Rows are joined only when both pitches equal
    // the row width: "bottom-up source" has a matching destination pitch but still needs six
    // partial copies and an end step. An empty rectangle makes no call at all.
    const struct
    {
        const char* name;
        int32_t dstPitch;
        int32_t srcPitch;
        uint32_t bytesPerRow;
        uint32_t rows;
        int full;
        int partial;
        int end;
    } cases[] = {
        {"empty rows", 48, 48, 0, 5, 0, 0, 0},
        {"no rows", 48, 48, 40, 0, 0, 0, 0},
        {"contiguous", 40, 40, 40, 6, 1, 0, 0},
        {"padded", 48, 56, 40, 6, 0, 6, 1},
        {"bottom-up source", 40, -40, 40, 6, 0, 6, 1},
        {"both bottom-up", -48, -56, 40, 6, 0, 6, 1},
        {"bottom-up destination", -300, 200, 130, 5, 0, 5, 1},
    };
    for (const bool counting : {true, false}) {
        auto* const copy = Zr_FastMemcpy;
        auto* const partial = Zr_FastMemcpyPartial;
        auto* const end = Zr_FastMemcpyEnd;
        if (counting) {
            Zr_FastMemcpy = &CountingCopy;
            Zr_FastMemcpyPartial = &CountingPartial;
            Zr_FastMemcpyEnd = &CountingEnd;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (counting ? " counting" : " kernels"));
            const size_t area = 4096;
            std::vector<uint8_t> src(area), ours(area), theirs(area);
            for (size_t i = 0; i < area; ++i) {
                src[i] = Pattern(i, 5);
                // The different seeds make source and background differ at equal offsets, so a
                // byte that was not copied shows up.
                ours[i] = theirs[i] = Pattern(i, 99);
            }
            // The test for zero keeps the unsigned subtraction from wrapping when there are no
            // rows.
            const size_t last = c.rows ? c.rows - 1 : 0;
            // With a negative pitch the first row has the highest address. For a pitch of -300 and
            // 5 rows the start is 300 * 4 + 8 = 1208, and the last row lands at 8.
            const size_t srcStart = c.srcPitch < 0 ? static_cast<size_t>(-c.srcPitch) * last + 8 : 8;
            const size_t dstStart = c.dstPitch < 0 ? static_cast<size_t>(-c.dstPitch) * last + 8 : 8;
            g_RectCalls = {};
            Zr_MemcpyRect(ours.data() + dstStart, c.dstPitch, src.data() + srcStart, c.srcPitch, c.bytesPerRow, c.rows);
            for (uint32_t row = 0; row < c.rows; ++row) {
                // The signed cast keeps a negative pitch negative; multiplied by an unsigned row
                // it would wrap to a huge offset.
                std::memcpy(theirs.data() + dstStart + static_cast<ptrdiff_t>(row) * c.dstPitch,
                            src.data() + srcStart + static_cast<ptrdiff_t>(row) * c.srcPitch, c.bytesPerRow);
            }
            EXPECT_EQ(ours, theirs);
            if (counting) {
                EXPECT_EQ(g_RectCalls.full, c.full);
                EXPECT_EQ(g_RectCalls.partial, c.partial);
                EXPECT_EQ(g_RectCalls.end, c.end);
                if (c.full) {
                    // The joined copy must cover the whole rectangle: 40 * 6 = 240 bytes.
                    EXPECT_EQ(g_RectCalls.lastCount, c.bytesPerRow * c.rows);
                }
            }
        }
        // Put back before the next pass, which needs the real kernels, and before later tests.
        Zr_FastMemcpy = copy;
        Zr_FastMemcpyPartial = partial;
        Zr_FastMemcpyEnd = end;
    }
    EXPECT_EQ(KwTestX87TagWord(), 0xFFFF);
}

} // namespace
