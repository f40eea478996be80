#include "DrMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "DrRectCopy.h"

namespace {

// Every form, and the dispatched routines as the processor selects them.
struct Form
{
    std::string name;
    void* (*copy)(void*, const void*, uint32_t);
    void* (*move)(void*, const void*, uint32_t);
    void* (*fill)(void*, int, uint32_t);
    uint32_t (*strlen)(const char*);
};

std::vector<Form> AllForms()
{
    std::vector<Form> forms;
    for (int f = 0; f < ZR_MEM_FORM_COUNT; ++f) {
        const ZrFastMemForm* m = Zr_GetFastMemForm(f);
        if (m == nullptr) {
            continue; // the AVX2 or AVX-512 form on a processor without it
        }
        forms.push_back({m->name, m->pfnCopy, m->pfnMove, m->pfnFill, m->pfnStrlen});
    }
    forms.push_back({"dispatched", &Zr_FastMemcpy, &Zr_FastMemmove, &Zr_FastMemset, &Zr_FastStrlen});
    return forms;
}

uint8_t Pattern(size_t aIndex, uint8_t aSeed)
{
    return static_cast<uint8_t>(aIndex * 131u + aSeed * 17u + 1u);
}

// A 64-aligned area with guard bytes around the region under test; the twin gets the C library's result.
class CGuarded
{
public:
    static constexpr size_t kGuard = 64;
    explicit CGuarded(size_t aSize)
        : m_Size((aSize + 2 * kGuard + 7) & ~size_t{7}), m_Ours(m_Size + 64), m_Theirs(m_Size + 64)
    {}

    void Reset(uint8_t aSeed)
    {
        uint8_t* ours = Base(m_Ours);
        for (size_t i = 0; i < m_Size / 8; ++i) {
            const uint64_t w = (i + 1) * 0x9E3779B97F4A7C15ull ^ (aSeed * 0x0101010101010101ull);
            std::memcpy(ours + 8 * i, &w, 8);
        }
        std::memcpy(Base(m_Theirs), ours, m_Size);
    }
    uint8_t* Ours(size_t aOffset) { return Base(m_Ours) + kGuard + aOffset; }
    uint8_t* Theirs(size_t aOffset) { return Base(m_Theirs) + kGuard + aOffset; }
    bool Same() { return std::memcmp(Base(m_Ours), Base(m_Theirs), m_Size) == 0; }
    // The first offset (from the start of the guard) that differs, for the failure text.
    size_t FirstDifference()
    {
        for (size_t i = 0; i < m_Size; ++i) {
            if (Base(m_Ours)[i] != Base(m_Theirs)[i]) {
                return i;
            }
        }
        return m_Size;
    }

private:
    static uint8_t* Base(std::vector<uint8_t>& aV)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(aV.data());
        return reinterpret_cast<uint8_t*>((p + 63) & ~static_cast<uintptr_t>(63));
    }
    size_t m_Size;
    std::vector<uint8_t> m_Ours;
    std::vector<uint8_t> m_Theirs;
};

// Copies and moves of 0 to 200 bytes at every source and destination misalignment give glibc's bytes, return the
// destination and leave every byte outside the destination untouched.
TEST(DrMemoryTest, CopyAndMoveMatchGlibcAtEveryMisalignment)
{
    CGuarded buf(1024);
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (uint32_t n = 0; n <= 200; ++n) {
            for (uint32_t sm = 0; sm < 16; ++sm) {
                for (uint32_t dm = 0; dm < 16; ++dm) {
                    buf.Reset(static_cast<uint8_t>(n));
                    const size_t src = 512 + sm;
                    const size_t dst = dm;
                    void* r = f.copy(buf.Ours(dst), buf.Ours(src), n);
                    std::memcpy(buf.Theirs(dst), buf.Theirs(src), n);
                    ASSERT_EQ(r, buf.Ours(dst));
                    ASSERT_TRUE(buf.Same())
                        << "copy n=" << n << " sm=" << sm << " dm=" << dm << " at " << buf.FirstDifference();
                    buf.Reset(static_cast<uint8_t>(n + 1));
                    r = f.move(buf.Ours(dst), buf.Ours(src), n);
                    std::memmove(buf.Theirs(dst), buf.Theirs(src), n);
                    ASSERT_EQ(r, buf.Ours(dst));
                    ASSERT_TRUE(buf.Same()) << "move n=" << n << " sm=" << sm << " dm=" << dm;
                }
            }
        }
    }
}

// Overlapping moves, destination above and below the source by 1 to 40 bytes (and equal), like a move through a
// temporary buffer.
TEST(DrMemoryTest, OverlappingMovesMatchGlibc)
{
    CGuarded buf(1024);
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (uint32_t n = 0; n <= 200; ++n) {
            for (int delta = -40; delta <= 40; ++delta) {
                for (uint32_t sm = 0; sm < 16; sm += 3) {
                    buf.Reset(static_cast<uint8_t>(n + delta));
                    const size_t src = 300 + sm;
                    const size_t dst = static_cast<size_t>(static_cast<long>(src) + delta);
                    void* r = f.move(buf.Ours(dst), buf.Ours(src), n);
                    std::memmove(buf.Theirs(dst), buf.Theirs(src), n);
                    ASSERT_EQ(r, buf.Ours(dst));
                    ASSERT_TRUE(buf.Same()) << "n=" << n << " delta=" << delta << " sm=" << sm;
                }
            }
        }
    }
}

// Bulks just below, at, and one and two 32-byte steps above the 4 MiB limit, where the loops turn non-temporal.
TEST(DrMemoryTest, CopiesAndMovesAroundTheCacheBypassLimit)
{
    const size_t size = ZrCacheBypassLimit + 4096;
    CGuarded buf(2 * size + 256);
    struct Case
    {
        uint32_t sm;
        uint32_t dm;
        int delta; // 0: separate ranges; otherwise an overlapping move
    };
    const Case cases[] = {{0, 0, 0}, {5, 3, 0}, {8, 0, 0}, {12, 7, 0}, {1, 0, 1}, {4, 0, -7}, {0, 0, 33}, {9, 0, -64}};
    const uint32_t bulks[] = {ZrCacheBypassLimit - 32, ZrCacheBypassLimit, ZrCacheBypassLimit + 32,
                              ZrCacheBypassLimit + 64};
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (const uint32_t bulk : bulks) {
            for (const Case& c : cases) {
                // Count = bulk after the head that aligns the destination, plus a tail of 23 bytes.
                const uint32_t head = (16 - c.dm) & 15;
                const uint32_t n = head + bulk + 23;
                buf.Reset(static_cast<uint8_t>(c.sm + c.dm));
                const size_t src = 64 + c.sm;
                const size_t dst =
                    c.delta == 0 ? size + 128 + c.dm : static_cast<size_t>(static_cast<long>(src) + c.delta);
                if (c.delta == 0) {
                    ASSERT_EQ(f.copy(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                    std::memcpy(buf.Theirs(dst), buf.Theirs(src), n);
                } else {
                    ASSERT_EQ(f.move(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                    std::memmove(buf.Theirs(dst), buf.Theirs(src), n);
                }
                ASSERT_TRUE(buf.Same()) << "bulk=" << bulk << " sm=" << c.sm << " dm=" << c.dm << " delta=" << c.delta
                                        << " at " << buf.FirstDifference();
            }
        }
    }
}

// Fills just below, at and above the size where the AVX2 fill turns non-temporal, at an aligned and a misaligned
// start.
TEST(DrMemoryTest, FillsAroundTheFillBypassLimit)
{
    CGuarded buf(ZrFillBypassLimit + 256);
    const uint32_t counts[] = {ZrFillBypassLimit - 32, ZrFillBypassLimit, ZrFillBypassLimit + 1,
                               ZrFillBypassLimit + 87};
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (const uint32_t n : counts) {
            for (const uint32_t dm : {0u, 37u}) {
                buf.Reset(static_cast<uint8_t>(n + dm));
                ASSERT_EQ(f.fill(buf.Ours(dm), 0x3C, n), buf.Ours(dm));
                std::memset(buf.Theirs(dm), 0x3C, n);
                ASSERT_TRUE(buf.Same()) << "n=" << n << " dm=" << dm << " at " << buf.FirstDifference();
            }
        }
    }
}

// The AVX2 form turns to the string moves at 2 KiB on a processor that splits 32-byte operations and at half a
// megabyte on one that runs them whole (never for fills there): on both kinds, counts on either side of both limits,
// separate and overlapping, give glibc's bytes.
TEST(DrMemoryTest, Avx2FormsMatchGlibcOnEitherSideOfTheStringLimits)
{
    const ZrFastMemForm* avx2 = Zr_GetFastMemForm(ZR_MEM_FORM_AVX2);
    if (avx2 == nullptr) {
        GTEST_SKIP() << "this processor does not run AVX2";
    }
    const struct
    {
        const char* name;
        uint32_t signature; // leaf 1 EAX
    } processors[] = {{"family 17h model 01h, split", 0x00800F11u}, {"family 19h model 11h, whole", 0x00A10F11u}};
    const uint32_t counts[] = {2047, 2048, 2049, 4096, (512u << 10) - 1, 512u << 10, (512u << 10) + 1};
    const uint32_t largest = (512u << 10) + 1;
    CGuarded buf(2 * largest + 512);
    for (const auto& p : processors) {
        SCOPED_TRACE(p.name);
        CDrFakeCpuid fake = CDrFakeCpuid::Make("AuthenticAMD", 7, 0, 0, 0);
        fake.leaves[1][0].eax = p.signature;
        Zr_SetCpuidSource(&fake);
        for (const uint32_t n : counts) {
            for (const int delta : {0, 40, -40}) {
                buf.Reset(static_cast<uint8_t>(n + delta));
                const size_t src = 256 + 5;
                if (delta == 0) {
                    const size_t dst = largest + 300;
                    ASSERT_EQ(avx2->pfnCopy(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                    std::memcpy(buf.Theirs(dst), buf.Theirs(src), n);
                } else {
                    const size_t dst = static_cast<size_t>(static_cast<long>(src) + delta);
                    ASSERT_EQ(avx2->pfnMove(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                    std::memmove(buf.Theirs(dst), buf.Theirs(src), n);
                }
                ASSERT_TRUE(buf.Same()) << "n=" << n << " delta=" << delta << " at " << buf.FirstDifference();
                buf.Reset(static_cast<uint8_t>(n + 1));
                ASSERT_EQ(avx2->pfnFill(buf.Ours(7), 0x1A5, n), buf.Ours(7));
                std::memset(buf.Theirs(7), 0x1A5, n);
                ASSERT_TRUE(buf.Same()) << "fill n=" << n << " at " << buf.FirstDifference();
            }
        }
    }
    Zr_SetCpuidSource(nullptr);
}

TEST(DrMemoryTest, FillsWriteExactlyTheCount)
{
    CGuarded buf(512);
    const int values[] = {0, 0x5A, 0x1FF, -1, 0x180};
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (const int value : values) {
            for (uint32_t n = 0; n <= 200; ++n) {
                for (uint32_t dm = 0; dm < 16; ++dm) {
                    buf.Reset(static_cast<uint8_t>(n ^ dm));
                    ASSERT_EQ(f.fill(buf.Ours(dm), value, n), buf.Ours(dm));
                    std::memset(buf.Theirs(dm), value, n);
                    ASSERT_TRUE(buf.Same()) << "value=" << value << " n=" << n << " dm=" << dm;
                }
            }
        }
    }
}

// Bulk sizes, where the 32-byte loops and the string moves take over from the straight-line pieces: separate and
// overlapping ranges at 32-byte misalignments, and fills, give glibc's bytes and touch nothing else.
TEST(DrMemoryTest, BulkCopiesMovesAndFillsMatchGlibc)
{
    const uint32_t sizes[] = {255, 256, 257, 300, 383, 384, 385, 1000, 2047, 2048, 2049, 4103, 65539};
    const int deltas[] = {0, 1, -1, 31, -31, 32, -32, 33, -33, 129, -129, 200, -200};
    CGuarded buf(2 * 65539 + 512);
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (const uint32_t n : sizes) {
            for (uint32_t sm = 0; sm < 32; sm += 5) {
                for (uint32_t dm = 0; dm < 32; dm += 7) {
                    for (const int delta : deltas) {
                        buf.Reset(static_cast<uint8_t>(n + sm + dm));
                        const size_t src = 256 + sm;
                        if (delta == 0) {
                            const size_t dst = 65539 + 384 + dm;
                            ASSERT_EQ(f.copy(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                            std::memcpy(buf.Theirs(dst), buf.Theirs(src), n);
                        } else {
                            const size_t dst = static_cast<size_t>(static_cast<long>(src) + delta);
                            ASSERT_EQ(f.move(buf.Ours(dst), buf.Ours(src), n), buf.Ours(dst));
                            std::memmove(buf.Theirs(dst), buf.Theirs(src), n);
                        }
                        ASSERT_TRUE(buf.Same()) << "n=" << n << " sm=" << sm << " dm=" << dm << " delta=" << delta
                                                << " at " << buf.FirstDifference();
                    }
                    buf.Reset(static_cast<uint8_t>(n ^ dm));
                    ASSERT_EQ(f.fill(buf.Ours(dm), 0xA5, n), buf.Ours(dm));
                    std::memset(buf.Theirs(dm), 0xA5, n);
                    ASSERT_TRUE(buf.Same()) << "fill n=" << n << " dm=" << dm;
                }
            }
        }
    }
}

// A processor record of level 6 or below (by leaf 1 ECX) with AVX2 and AVX-512 as leaf 7 EBX says.
struct MemRecordCase
{
    const char* name;
    uint32_t ecx;
    uint32_t leaf7Ebx;
    int copy;
    int fill;
};

constexpr uint32_t kMemSsse3Ecx = 1u | (1u << 9);
constexpr uint32_t kMemAvxState = (1u << 27) | (1u << 28);
constexpr uint32_t kMemAvx2Ebx = 1u << 5;
constexpr uint32_t kMemAvx512Ebx = (1u << 16) | (1u << 30) | (1u << 31); // F, BW, VL

// The first calls under each record select the forms the case names; copies, moves and every fill count up to 200
// at a few misalignments (the export's own paths among them) then give glibc's bytes.
void ExpectRecordSelects(const MemRecordCase& aCase)
{
    SCOPED_TRACE(aCase.name);
    const uint32_t sse2Edx = (1u << 0) | (1u << 23) | (1u << 15) | (1u << 24) | (1u << 25) | (1u << 26);
    CDrFakeCpuid fake = CDrFakeCpuid::Make("GenuineIntel", 7, sse2Edx, aCase.ecx, 0);
    fake.leaves[7] = {{0, aCase.leaf7Ebx, 0, 0}};
    Zr_SetCpuidSource(&fake);
    Zr_ResetFastMemDispatch();
    std::vector<uint8_t> a(600, 7), b(600);
    Zr_FastMemcpy(b.data() + 3, a.data() + 1, 500);
    Zr_FastMemmove(a.data() + 9, a.data() + 2, 500);
    Zr_FastMemset(b.data(), 0x33, 400);
    EXPECT_EQ(b[399], 0x33);
    EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_COPY), aCase.copy);
    EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_BACKWARD), aCase.copy);
    EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_FILL), aCase.fill);
    CGuarded buf(256);
    for (uint32_t n = 0; n <= 200; ++n) {
        for (const uint32_t dm : {0u, 1u, 13u, 32u, 63u}) {
            buf.Reset(static_cast<uint8_t>(n + dm));
            ASSERT_EQ(Zr_FastMemset(buf.Ours(dm), 0x2C5, n), buf.Ours(dm));
            std::memset(buf.Theirs(dm), 0x2C5, n);
            ASSERT_TRUE(buf.Same()) << "fill n=" << n << " dm=" << dm << " at " << buf.FirstDifference();
        }
    }
    Zr_SetCpuidSource(nullptr);
    Zr_ResetFastMemDispatch();
}

// The AVX2 forms are chosen from level 6 on when leaf 7 of the processor record reports AVX2 with the AVX state
// saved; the string length keeps its SSE2 form. Without leaf 7 the level alone decides, as before.
TEST(DrMemoryTest, ProcessorRecordWithAvx2SelectsTheAvx2Forms)
{
    if (Zr_GetFastMemForm(ZR_MEM_FORM_AVX2) == nullptr) {
        GTEST_SKIP() << "this processor does not run AVX2";
    }
    const MemRecordCase cases[] = {
        {"AVX2 reported", kMemSsse3Ecx | kMemAvxState, kMemAvx2Ebx, ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX2},
        {"AVX state not saved", kMemSsse3Ecx | (1u << 28), kMemAvx2Ebx, ZR_MEM_FORM_SSSE3, ZR_MEM_FORM_SSE2},
        {"no AVX2 bit", kMemSsse3Ecx | kMemAvxState, 0, ZR_MEM_FORM_SSSE3, ZR_MEM_FORM_SSE2},
        {"below level 6", 1u | kMemAvxState, kMemAvx2Ebx, ZR_MEM_FORM_SSE2, ZR_MEM_FORM_SSE2},
    };
    for (const MemRecordCase& c : cases) {
        ExpectRecordSelects(c);
    }
}

// The AVX-512 fill needs AVX-512 F, BW and VL in leaf 7 on top of everything the AVX2 forms need; copies and moves
// keep their AVX2 forms.
TEST(DrMemoryTest, ProcessorRecordWithAvx512SelectsTheAvx512Fill)
{
    if (Zr_GetFastMemForm(ZR_MEM_FORM_AVX512) == nullptr) {
        GTEST_SKIP() << "this processor does not run AVX-512 F, BW and VL";
    }
    const uint32_t state = kMemSsse3Ecx | kMemAvxState;
    const MemRecordCase cases[] = {
        {"AVX-512 reported", state, kMemAvx2Ebx | kMemAvx512Ebx, ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX512},
        {"no BW", state, kMemAvx2Ebx | (kMemAvx512Ebx & ~(1u << 30)), ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX2},
        {"no VL", state, kMemAvx2Ebx | (kMemAvx512Ebx & ~(1u << 31)), ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX2},
        {"no F", state, kMemAvx2Ebx | (kMemAvx512Ebx & ~(1u << 16)), ZR_MEM_FORM_AVX2, ZR_MEM_FORM_AVX2},
        {"no AVX2 bit", state, kMemAvx512Ebx, ZR_MEM_FORM_SSSE3, ZR_MEM_FORM_SSE2},
        {"AVX state not saved", kMemSsse3Ecx | (1u << 28), kMemAvx2Ebx | kMemAvx512Ebx, ZR_MEM_FORM_SSSE3,
         ZR_MEM_FORM_SSE2},
        {"below level 6", 1u | kMemAvxState, kMemAvx2Ebx | kMemAvx512Ebx, ZR_MEM_FORM_SSE2, ZR_MEM_FORM_SSE2},
    };
    for (const MemRecordCase& c : cases) {
        ExpectRecordSelects(c);
    }
}

// Pages around a test area that the process may not touch, so a read outside the aligned blocks would fault.
class CFencedPages
{
public:
    CFencedPages() : m_Page(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    {
        m_Base = static_cast<uint8_t*>(
            mmap(nullptr, 4 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base, m_Page, PROT_NONE);
        mprotect(m_Base + 3 * m_Page, m_Page, PROT_NONE);
    }
    ~CFencedPages() { munmap(m_Base, 4 * m_Page); }
    uint8_t* Begin() const { return m_Base + m_Page; } // first byte after a fence
    uint8_t* End() const { return m_Base + 3 * m_Page; } // first byte of the upper fence
    size_t Size() const { return 2 * m_Page; }

private:
    size_t m_Page;
    uint8_t* m_Base;
};

// Strings of every length ending at every position of a 16-byte block, both right before an unmapped page and
// right after one: the whole-block reads stay in their page.
TEST(DrMemoryTest, StrlenIsExactAndStaysInsideItsPages)
{
    CFencedPages pages;
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (uint32_t length = 0; length <= 200; ++length) {
            for (uint32_t mis = 0; mis < 16; ++mis) {
                std::memset(pages.Begin(), 'x', pages.Size());
                char* atEnd =
                    reinterpret_cast<char*>(pages.End()) - 1 - length - mis; // the NUL sits mis bytes before the end
                atEnd[length] = '\0';
                ASSERT_EQ(f.strlen(atEnd), length) << "mis=" << mis;
                char* atBegin = reinterpret_cast<char*>(pages.Begin()) + mis;
                atBegin[length] = '\0';
                ASSERT_EQ(f.strlen(atBegin), length) << "mis=" << mis;
            }
        }
    }
}

// Sources that begin right after an unmapped page or end right before one, in both directions.
TEST(DrMemoryTest, CopyAndMoveStayInsideTheSourcePages)
{
    CFencedPages pages;
    std::vector<uint8_t> out(pages.Size() + 64);
    for (const Form& f : AllForms()) {
        SCOPED_TRACE(f.name);
        for (uint32_t n : {64u, 65u, 100u, 200u, 1000u}) {
            for (uint32_t dm = 0; dm < 16; ++dm) {
                for (uint8_t* src : {pages.Begin(), pages.End() - n}) {
                    for (uint32_t i = 0; i < n; ++i) {
                        src[i] = Pattern(i, static_cast<uint8_t>(dm));
                    }
                    f.copy(out.data() + dm, src, n);
                    ASSERT_EQ(std::memcmp(out.data() + dm, src, n), 0);
                    std::memset(out.data(), 0, out.size());
                    f.move(out.data() + dm, src, n);
                    ASSERT_EQ(std::memcmp(out.data() + dm, src, n), 0);
                }
                // Overlapping backward moves inside the fenced area, ending at the fence.
                uint8_t* top = pages.End() - n - 1;
                std::vector<uint8_t> expect(top, top + n + 1);
                std::memmove(expect.data() + 1, expect.data(), n);
                f.move(top + 1, top, n);
                ASSERT_EQ(std::memcmp(top, expect.data(), n + 1), 0) << "n=" << n;
            }
        }
    }
}

TEST(DrMemoryTest, StrcpyAndStrcatReturnTheDestination)
{
    struct Case
    {
        const char* dst;
        const char* src;
        const char* cat;
    };
    const Case cases[] = {
        {"", "", ""},
        {"", "abc", "abc"},
        {"head", "", "head"},
        {"0123456789abcdef", "0123456789ABCDEFGHIJ-0123456789ABCDEFGHIJ-0123456789ABCDEFGHIJ-0123456789",
         "0123456789abcdef0123456789ABCDEFGHIJ-0123456789ABCDEFGHIJ-0123456789ABCDEFGHIJ-0123456789"},
    };
    for (const Case& c : cases) {
        char buf[256];
        std::memset(buf, '#', sizeof(buf));
        std::strcpy(buf + 3, c.dst);
        EXPECT_EQ(Zr_FastStrcat(buf + 3, c.src), buf + 3);
        EXPECT_STREQ(buf + 3, c.cat);
        EXPECT_EQ(buf[3 + std::strlen(c.cat) + 1], '#');
        std::memset(buf, '#', sizeof(buf));
        EXPECT_EQ(Zr_FastStrcpy(buf + 5, c.src), buf + 5);
        EXPECT_STREQ(buf + 5, c.src);
        EXPECT_EQ(buf[5 + std::strlen(c.src) + 1], '#');
        EXPECT_EQ(buf[4], '#');
    }
    // Every length 0 to 200 at every source and destination misalignment, against glibc, guards untouched.
    CGuarded buf(1024);
    for (uint32_t length = 0; length <= 200; ++length) {
        for (uint32_t sm = 0; sm < 16; ++sm) {
            for (uint32_t dm = 0; dm < 16; ++dm) {
                buf.Reset(static_cast<uint8_t>(length));
                char* oursSrc = reinterpret_cast<char*>(buf.Ours(600 + sm));
                char* theirsSrc = reinterpret_cast<char*>(buf.Theirs(600 + sm));
                oursSrc[length] = theirsSrc[length] = '\0';
                for (uint32_t i = 0; i < length; ++i) {
                    oursSrc[i] |= 1; // no NUL inside the string
                    theirsSrc[i] |= 1;
                }
                char* oursDst = reinterpret_cast<char*>(buf.Ours(dm));
                char* theirsDst = reinterpret_cast<char*>(buf.Theirs(dm));
                oursDst[7] = theirsDst[7] = '\0';
                ASSERT_EQ(Zr_FastStrcat(oursDst, oursSrc), oursDst);
                std::strcat(theirsDst, theirsSrc);
                ASSERT_TRUE(buf.Same()) << "strcat length=" << length << " sm=" << sm << " dm=" << dm;
                ASSERT_EQ(Zr_FastStrcpy(oursDst + 300, oursSrc), oursDst + 300);
                std::strcpy(theirsDst + 300, theirsSrc);
                ASSERT_TRUE(buf.Same()) << "strcpy length=" << length << " sm=" << sm << " dm=" << dm;
            }
        }
    }

    // Onto an empty destination it behaves like the copy.
    char a[32] = "";
    char b[32];
    Zr_FastStrcat(a, "same text");
    Zr_FastStrcpy(b, "same text");
    EXPECT_STREQ(a, b);
}

struct RectCase
{
    const char* name;
    int32_t dstPitch;
    int32_t srcPitch;
    uint32_t bytesPerRow;
    uint32_t rows;
};

// Rows land where the pitches put them, bottom-up buffers included, and the padding between rows stays as it was.
TEST(DrMemoryTest, MemcpyRectWalksThePitches)
{
    const RectCase cases[] = {
        {"empty rows", 48, 48, 0, 5},         {"no rows", 48, 48, 40, 0},
        {"contiguous", 40, 40, 40, 6},        {"padded", 48, 56, 40, 6},
        {"bottom-up source", 48, -56, 40, 6}, {"bottom-up destination", -48, 40, 40, 6},
        {"both bottom-up", -40, -40, 40, 6},  {"wide", 1040, -1100, 1033, 4},
    };
    const size_t area = 8192;
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> src(area), ours(area), theirs(area);
        for (size_t i = 0; i < area; ++i) {
            src[i] = Pattern(i, 9);
            ours[i] = theirs[i] = Pattern(i, 77);
        }
        // Bottom-up buffers start at their last row.
        const size_t srcStart = c.srcPitch < 0 ? static_cast<size_t>(-c.srcPitch) * (c.rows ? c.rows - 1 : 0) + 16 : 16;
        const size_t dstStart = c.dstPitch < 0 ? static_cast<size_t>(-c.dstPitch) * (c.rows ? c.rows - 1 : 0) + 16 : 16;
        Zr_MemcpyRect(ours.data() + dstStart, c.dstPitch, src.data() + srcStart, c.srcPitch, c.bytesPerRow, c.rows);
        for (uint32_t row = 0; row < c.rows; ++row) {
            std::memcpy(theirs.data() + dstStart + static_cast<ptrdiff_t>(row) * c.dstPitch,
                        src.data() + srcStart + static_cast<ptrdiff_t>(row) * c.srcPitch, c.bytesPerRow);
        }
        EXPECT_EQ(ours, theirs);
    }
}

struct DispatchCase
{
    int32_t level;
    int copy;
    int fill;
};

// The first call of each routine resolves its dispatch pointer from the level; the result is right on every path.
TEST(DrMemoryTest, FirstCallsSelectTheFormsOfTheLevel)
{
    const uint32_t sse2Edx = (1u << 0) | (1u << 23) | (1u << 15) | (1u << 24) | (1u << 25) | (1u << 26);
    const struct
    {
        const char* name;
        uint32_t edx;
        uint32_t ecx;
        DispatchCase expect;
    } cases[] = {
        {"level 3", sse2Edx & ~(1u << 26), 0, {3, ZR_MEM_FORM_GENERIC, ZR_MEM_FORM_GENERIC}},
        {"level 4", sse2Edx, 0, {4, ZR_MEM_FORM_SSE2, ZR_MEM_FORM_SSE2}},
        {"level 5", sse2Edx, 1u, {5, ZR_MEM_FORM_SSE2, ZR_MEM_FORM_SSE2}},
        {"level 6", sse2Edx, 1u | (1u << 9), {6, ZR_MEM_FORM_SSSE3, ZR_MEM_FORM_SSE2}},
        {"level 10", sse2Edx, 1u | (1u << 9) | (1u << 19) | (1u << 20), {10, ZR_MEM_FORM_SSSE3, ZR_MEM_FORM_SSE2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrFakeCpuid fake = CDrFakeCpuid::Make("GenuineIntel", 1, c.edx, c.ecx, 0);
        Zr_SetCpuidSource(&fake);
        Zr_ResetFastMemDispatch();
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(Zr_GetFastMemSelection(r), -1);
        }
        std::vector<uint8_t> a(300), b(300);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = Pattern(i, 3);
        }
        EXPECT_EQ(Zr_FastMemcpy(b.data() + 1, a.data() + 7, 250), b.data() + 1);
        EXPECT_EQ(std::memcmp(b.data() + 1, a.data() + 7, 250), 0);
        const std::vector<uint8_t> before = a;
        EXPECT_EQ(Zr_FastMemmove(a.data() + 9, a.data() + 2, 250), a.data() + 9); // backward
        EXPECT_EQ(std::memcmp(a.data() + 9, before.data() + 2, 250), 0);
        EXPECT_EQ(Zr_FastMemset(b.data(), 0x33, 100), b.data());
        EXPECT_EQ(b[99], 0x33);
        b[120] = 0;
        EXPECT_EQ(Zr_FastStrlen(reinterpret_cast<const char*>(b.data())), 120u);
        EXPECT_EQ(Zr_GetCpuLevel(), c.expect.level);
        EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_COPY), c.expect.copy);
        EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_BACKWARD), c.expect.copy);
        EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_FILL), c.expect.fill);
        EXPECT_EQ(Zr_GetFastMemSelection(ZR_MEM_ROUTINE_STRLEN), c.expect.fill);
    }
    Zr_SetCpuidSource(nullptr);
    Zr_ResetFastMemDispatch();
}

// Contiguous rows whose total does not fit a 32-bit count go row by row: one call with the count cut to 32 bits
// would copy only the remainder.
TEST(DrMemoryTest, RectCopyWhoseTotalExceeds32BitsGoesRowByRow)
{
    const struct
    {
        const char* name;
        uint32_t bytesPerRow;
        uint32_t rows;
        bool rowByRow;
    } cases[] = {
        {"total 2^32 - 1: one call", 0xFFFFu, 0x10001u, false},
        {"total 2^32", 0x10000u, 0x10000u, true},
        {"total 2^32 + 2^16", 0x10000u, 0x10001u, true},
        {"three rows, total 2^32 - 1", 0x55555555u, 3u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The addresses are never touched: the walk only hands them on.
        uint8_t* dst = reinterpret_cast<uint8_t*>(uintptr_t(1) << 44);
        const uint8_t* src = reinterpret_cast<const uint8_t*>(uintptr_t(3) << 44);
        uint64_t allBytes = 0;
        int allCalls = 0;
        uint32_t rowCalls = 0;
        bool rowsInOrder = true;
        const int32_t pitch = static_cast<int32_t>(c.bytesPerRow);
        const bool rowByRow = ZrRectCopy::CopyRows(
            dst, pitch, src, pitch, c.bytesPerRow, c.rows,
            [&](void*, const void*, uint32_t aCount) {
                ++allCalls;
                allBytes += aCount;
                return nullptr;
            },
            [&](void* aDst, const void* aSrc, uint32_t aCount) {
                const uint64_t offset = uint64_t(rowCalls) * uint32_t(pitch);
                rowsInOrder = rowsInOrder && aDst == dst + offset && aSrc == src + offset && aCount == c.bytesPerRow;
                ++rowCalls;
                return nullptr;
            });
        EXPECT_EQ(rowByRow, c.rowByRow);
        if (c.rowByRow) {
            EXPECT_EQ(allCalls, 0);
            EXPECT_EQ(rowCalls, c.rows);
            EXPECT_TRUE(rowsInOrder);
        } else {
            EXPECT_EQ(allCalls, 1);
            EXPECT_EQ(allBytes, uint64_t(c.bytesPerRow) * c.rows);
            EXPECT_EQ(rowCalls, 0u);
        }
    }
}

// Ranges 4 GiB apart never overlap, whatever their low 32 address bits say: both directions copy every byte and
// leave the source as it was.
TEST(DrMemoryTest, MoveBetweenRanges4GiBApart)
{
    const size_t gap = size_t(1) << 32;
    const size_t window = 64 * 1024;
    void* reserved = mmap(nullptr, gap + window, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    uint8_t* low = static_cast<uint8_t*>(reserved);
    uint8_t* high = low + gap;
    ASSERT_EQ(mprotect(low, window, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(high, window, PROT_READ | PROT_WRITE), 0);
    const uint32_t count = 40000;
    const struct
    {
        const char* name;
        uint8_t* dst;
        uint8_t* src;
    } cases[] = {
        // Low 32 bits of the distance: 8, less than the count (a 32-bit test would call it an overlap).
        {"up by 4 GiB + 8", high + 8, low},
        {"down by 4 GiB - 8", low, high + 8},
        {"up by 4 GiB - 8", high, low + 8},
        {"down by 4 GiB + 8", low + 8, high},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < count; ++i) {
            c.src[i] = Pattern(i, 5);
            c.dst[i] = Pattern(i, 99);
        }
        std::vector<uint8_t> before(c.src, c.src + count);
        EXPECT_EQ(Zr_FastMemmove(c.dst, c.src, count), c.dst);
        EXPECT_EQ(std::memcmp(c.dst, before.data(), count), 0);
        EXPECT_EQ(std::memcmp(c.src, before.data(), count), 0);
    }
    munmap(reserved, gap + window);
}

} // namespace
