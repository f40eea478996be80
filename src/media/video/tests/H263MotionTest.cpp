/*
 * Checks the motion side of the encoder: the macroblock search, the vector predictor, the chroma
 * vectors and the half-sample interpolation. A search needs the reference plane interpolated
 * first; MotionPlanes::Input does that and bundles the planes for H263_SearchMacroblock, which
 * writes its choice into an H263MotionRecord. Small pictures with known content make the right
 * vector, mode and SAD computable by hand. The other kernel forms are then held against the plain
 * one, both kernel by kernel and through whole searches.
 */
#include "H263Motion.h"
#include "H263Syntax.h"

#include <gtest/gtest.h>

#include "H263TestCoding.h"

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace {

// A luma plane with room behind it for the kernels' over-reads, and its interpolation.
struct MotionPlanes
{
    // The interpolation gets four times the picture size, and each buffer has 64 spare bytes.
    // Input hands out raw pointers into these vectors, so they must not be resized and must
    // outlive the search.
    int width, height;
    std::vector<uint8_t> cur, ref, interp;
    MotionPlanes(int aWidth, int aHeight)
        : width(aWidth), height(aHeight), cur(static_cast<size_t>(aWidth) * aHeight + 64),
          ref(static_cast<size_t>(aWidth) * aHeight + 64), interp(static_cast<size_t>(aWidth) * aHeight * 4 + 64)
    {}
    // Call this after ref is filled: the interpolation is a snapshot, and a later change to ref
    // would leave it stale. cur is only pointed to and may still change between searches.
    H263SearchInput Input(const H263Kernels* aKernels)
    {
        aKernels->interpolate(ref.data(), width, height, interp.data(), width * height);
        return H263SearchInput{aKernels, cur.data(), ref.data(), interp.data(), width, height, 15};
    }
};

// Records where the SAD kernels were pointed.
struct SadSpy
{
    // Static, because a kernel slot is a plain function pointer and cannot carry an object. The
    // lowest offsets start at 0 and can only fall, so 0 at the end means no read began before the
    // plane. From the corner, a step left in row 0 gives -1, but one left and one down gives 63 in
    // a 64-wide plane, which only the checks on the resulting vector can catch.
    static inline const uint8_t* base = nullptr;
    static inline const uint8_t* interpBase = nullptr;
    static inline ptrdiff_t lowest = 0;
    static inline ptrdiff_t lowestInterp = 0;
    static uint32_t Sad(const uint8_t* c, const uint8_t* r, int32_t p, uint32_t l)
    {
        lowest = std::min(lowest, r - base);
        // Passing the call on to the plain kernel keeps the search running as usual while it is
        // watched.
        return H263_GetKernels(H263_KERNELS_PLAIN)->sad16(c, r, p, l);
    }
    static uint32_t SadInterp(const uint8_t* c, const uint8_t* r, int32_t p, uint32_t l)
    {
        lowestInterp = std::min(lowestInterp, r - interpBase);
        return H263_GetKernels(H263_KERNELS_PLAIN)->sad16Interp(c, r, p, l);
    }
};

} // namespace

TEST(H263MotionTest, CornerMacroblockLooksOnlyInsideThePicture)
{
    MotionPlanes m(64, 48);
    std::mt19937 rng(3);
    for (auto& v : m.ref)
        v = static_cast<uint8_t>(rng());
    // The current corner is the reference moved right and down, so the best match lies outside, up and left.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            m.cur[y * 64 + x] = m.ref[std::max(0, y - 3) * 64 + std::max(0, x - 3)];
    // A copy of the table, so that the two replaced slots do not affect other users of the plain
    // form.
    H263Kernels spy = *H263_GetKernels(H263_KERNELS_PLAIN);
    spy.sad16 = SadSpy::Sad;
    spy.sad16Interp = SadSpy::SadInterp;
    H263SearchInput in = m.Input(&spy);
    // Both bases must be set before the search, because the spies subtract them on each call.
    SadSpy::base = m.ref.data();
    SadSpy::interpBase = m.interp.data();
    H263MotionRecord rec;
    H263_SearchMacroblock(in, 0, 0, &rec);
    EXPECT_EQ(SadSpy::lowest, 0);
    EXPECT_EQ(SadSpy::lowestInterp, 0);
    EXPECT_GE(rec.x, 0);
    EXPECT_GE(rec.y, 0);
    EXPECT_GE(rec.hx, 0) << "left and up half-pel candidates collapse to the first";
    EXPECT_GE(rec.hy, 0);
}

TEST(H263MotionTest, DescentStopsAtThePassLimitAndTheRange)
{
    // A ramp moved by 16 both ways: every pass finds a better neighbour, first down, then right.
    MotionPlanes m(96, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            m.ref[y * 96 + x] = static_cast<uint8_t>(x + y);
            // The ramp makes a vector (dx, dy) miss by 32 - dx - dy per sample. Values in the
            // macroblock reach 47 + 47 + 32 = 126, so neither the clamp nor the byte range
            // disturbs this.
            m.cur[y * 96 + x] = static_cast<uint8_t>(std::min(255, x + y + 32));
        }
    H263SearchInput in = m.Input(H263_GetKernels(H263_KERNELS_PLAIN));
    H263MotionRecord rec;
    int passes = 0;
    H263_SearchMacroblock(in, 32, 32, &rec, &passes);
    // One sample per pass: 15 down and 15 right make 30.
    EXPECT_EQ(passes, 30);
    EXPECT_EQ(rec.mode, H263_MB_INTER);
    EXPECT_EQ(rec.x, 15);
    EXPECT_EQ(rec.y, 15);
    EXPECT_EQ(rec.hx, 1) << "the first of the equal half-pel candidates";
    EXPECT_EQ(rec.hy, 0);
    // At (15, 15) each sample is still 2 short. The half sample to the right rounds v and v + 1 up
    // to v + 1, which leaves 1 per sample, or 256 for the macroblock. The diagonal one also gives
    // v + 1, so it ties.
    EXPECT_EQ(rec.sad, 256u);
}

TEST(H263MotionTest, StaticAndFlatMacroblocks)
{
    MotionPlanes m(64, 64);
    std::mt19937 rng(5);
    for (auto& v : m.ref)
        v = static_cast<uint8_t>(rng() % 64 + 100);
    // Copied before Input takes its pointers.
    m.cur = m.ref;
    H263SearchInput in = m.Input(H263_GetKernels(H263_KERNELS_PLAIN));
    H263MotionRecord rec;
    H263_SearchMacroblock(in, 16, 16, &rec);
    EXPECT_EQ(rec.mode, H263_MB_INTER);
    // The OR is 0 only if all four parts are 0, negative values included.
    EXPECT_EQ(rec.x | rec.y | rec.hx | rec.hy, 0) << "the zero vector wins by its bonus";
    EXPECT_EQ(rec.sad, 0u);

    // The reference lies between 100 and 163, so a flat 30 misses by at least 70 per sample, or
    // 17920 in all, while the block does not differ from its own mean at all. Intra has to win.
    for (int y = 16; y < 32; ++y)
        std::memset(&m.cur[y * 64 + 16], 30, 16);
    H263_SearchMacroblock(in, 16, 16, &rec);
    EXPECT_EQ(rec.mode, H263_MB_INTRA);
    EXPECT_EQ(rec.x | rec.y | rec.hx | rec.hy, 0);
}

TEST(H263MotionTest, MedianPredictorAndBorders)
{
    CH263MotionGrid grid;
    // Resize takes columns first, while At and Predictor take the row first. Entry (1, 1) is not
    // set below and counts as a zero vector.
    ASSERT_TRUE(grid.Resize(3, 2));
    auto set = [&](int r, int c, int x, int y, int hx, int hy, int mode) {
        H263MotionRecord& rec = grid.At(r, c);
        // The record keeps whole and half steps apart, and the predictor works in half samples: 2
        // * x + hx. So (2, 2) with half steps (1, -1) becomes (5, 3).
        rec.x = x;
        rec.y = y;
        rec.hx = hx;
        rec.hy = hy;
        rec.mode = mode;
    };
    set(0, 0, 1, 0, 0, 0, H263_MB_INTER); // (2, 0)
    set(0, 1, 3, 2, 0, 0, H263_MB_INTER); // (6, 4)
    set(0, 2, -1, 4, 0, 0, H263_MB_INTER); // (-2, 8)
    set(1, 0, 2, 2, 1, -1, H263_MB_INTER); // (5, 3)
    int px, py;
    grid.Predictor(1, 1, &px, &py);
    EXPECT_EQ(px, 5); // median(5, 6, -2)
    EXPECT_EQ(py, 4); // median(3, 4, 8)
    // If the neighbours above counted as zero here, the median of 2, 0 and 0 would be 0; the 2
    // shows that the left vector stands in for them.
    grid.Predictor(0, 1, &px, &py);
    EXPECT_EQ(px, 2) << "first row: all three are the left one";
    EXPECT_EQ(py, 0);
    // An up-right neighbour outside the picture counts as zero: median(0, -2, 0) and median(0, 8,
    // 0) are both 0.
    grid.Predictor(1, 2, &px, &py); // left (0 intra? no: (1,1) zero), up (-2, 8), up-right outside
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    // An outside left neighbour is zero as well: median(0, 2, 6) is 2 and median(0, 0, 4) is 0.
    grid.Predictor(1, 0, &px, &py); // left outside, up (2, 0), up-right (6, 4)
    EXPECT_EQ(px, 2);
    EXPECT_EQ(py, 0);
    set(0, 1, 3, 2, 0, 0, H263_MB_INTRA);
    // The record still holds a vector, but the intra mode makes it count as zero; with (6, 4) the
    // result would again be (5, 4).
    grid.Predictor(1, 1, &px, &py); // (5, 3), intra (0, 0), (-2, 8)
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 3);
}

TEST(H263MotionTest, ChromaVectorsAndPrediction)
{
    // Both sides are in half samples of their own plane. Luma 5 is 2.5 luma or 1.25 chroma
    // samples, and any quarter goes to the half: 1.5, so 3. Negative vectors mirror this.
    const int cases[][2] = {{0, 0},   {1, 1},   {2, 1},   {3, 1},   {4, 2},   {5, 3},   {6, 3},  {8, 4},
                            {-1, -1}, {-2, -1}, {-3, -1}, {-4, -2}, {-5, -3}, {-6, -3}, {-7, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(H263_ChromaVector(c[0]), c[1]) << c[0];

    std::vector<uint8_t> plane(32 * 32 + 64);
    for (int i = 0; i < 32 * 32; ++i)
        plane[i] = static_cast<uint8_t>(i * 7);
    uint8_t pred[64];
    // Luma (6, 2) half-pels: chroma (3, 1): one and a half sample right, half a sample down.
    H263_PredictChroma(plane.data(), 64, 16, 16, 6, 2, pred);
    // The luma width of 64 means a chroma pitch of 32, and the macroblock at (16, 16) starts at
    // chroma (8, 8). The extra 1 is the whole sample of the one and a half.
    const uint8_t* p = plane.data() + 8 * 32 + 8 + 1;
    EXPECT_EQ(pred[0], (p[0] + p[1] + p[32] + p[33] + 2) >> 2);
    H263_PredictChroma(plane.data(), 64, 16, 16, 4, 0, pred);
    // Luma 4 is one whole chroma sample, so nothing is averaged. Entry 9 is row 1, column 1 of the
    // 8-wide block: plane row 9, column 8 + 1 + 1 = 10.
    EXPECT_EQ(pred[9], plane[9 * 32 + 10]);
    H263_PredictChroma(plane.data(), 64, 16, 16, 0, -2, pred);
    // Half a sample up lies between rows 7 and 8.
    EXPECT_EQ(pred[0], (plane[7 * 32 + 8] + plane[8 * 32 + 8] + 1) >> 1);
}

// Every sample of the 2x interpolation, as the half-sample planes and the reference give it, against the rule: the
// mean of the two or four neighbours rounded up, the last column and row repeating their own samples.
TEST(H263MotionTest, InterpolationFollowsTheHalfSampleRule)
{
    const int w = 48, h = 32;
    std::mt19937 rng(4);
    std::vector<uint8_t> ref(w * h + 64);
    for (auto& v : ref)
        v = static_cast<uint8_t>(rng());
    // Clamping repeats the edge: in the last column both neighbours are the same a, and (a + a +
    // 1) >> 1 is a again.
    auto p = [&](int x, int y) { return static_cast<int>(ref[std::min(y, h - 1) * w + std::min(x, w - 1)]); };
    for (const H263Kernels* k : H263TestForms()) {
        // Filled with a fixed pattern, so that a sample the kernel fails to write stands out
        // instead of passing as a zero.
        std::vector<uint8_t> interp(w * h * 4 + 64, 0xA5);
        k->interpolate(ref.data(), w, h, interp.data(), w * h);
        for (int y2 = 0; y2 < 2 * h; ++y2)
            for (int x2 = 0; x2 < 2 * w; ++x2) {
                int x = x2 / 2, y = y2 / 2, expected;
                if (x2 % 2 == 0 && y2 % 2 == 0)
                    expected = p(x, y);
                else if (y2 % 2 == 0)
                    expected = (p(x, y) + p(x + 1, y) + 1) >> 1;
                else if (x2 % 2 == 0)
                    expected = (p(x, y) + p(x, y + 1) + 1) >> 1;
                else
                    expected = (p(x, y) + p(x + 1, y) + p(x, y + 1) + p(x + 1, y + 1) + 2) >> 2;
                ASSERT_EQ(*H263_HalfPelBlock(ref.data(), interp.data(), w, h, x2, y2), expected)
                    << "I(" << x2 << ", " << y2 << ")";
            }
    }
}

TEST(H263MotionTest, SearchKernelsOfEveryFormAgree)
{
    const int w = 176, h = 144;
    std::mt19937 rng(9);
    std::vector<uint8_t> ref(w * h + 64), cur(w * h + 64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Stays between 68 and 196, so the cast never wraps and the texture remains smooth
            // enough for a search to follow.
            ref[y * w + x] = static_cast<uint8_t>(128 + 60 * std::sin(x / 7.0) * std::cos(y / 5.0) + rng() % 9);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cur[y * w + x] = ref[std::min(h - 1, y + 2) * w + std::min(w - 1, x + 3)];
    // Cuts the content 3 samples right and 2 down out of the reference, so most macroblocks have a
    // clear match at (3, 2).
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    std::vector<uint8_t> interpPlain(w * h * 4 + 64);
    plain->interpolate(ref.data(), w, h, interpPlain.data(), w * h);
    for (const H263Kernels* k : H263TestForms()) {
        std::vector<uint8_t> interp(w * h * 4 + 64);
        k->interpolate(ref.data(), w, h, interp.data(), w * h);
        // Three half-sample planes of w * h bytes each; the last quarter of the buffer is not
        // compared.
        ASSERT_EQ(0, std::memcmp(interp.data(), interpPlain.data(), w * h * 3));
        uint8_t mb[256];
        for (int i = 0; i < 256; ++i)
            mb[i] = static_cast<uint8_t>(rng());
        EXPECT_EQ(k->sum256(mb), plain->sum256(mb));
        for (int n = 0; n < 200; ++n) {
            // x ends at 159 and y at 127, so the block plus the extra column and row for the half
            // sample still fits in the picture.
            int x = static_cast<int>(rng() % (w - 16)), y = static_cast<int>(rng() % (h - 16));
            uint32_t limit = rng() % 40000;
            uint32_t a = k->sad16(mb, ref.data() + y * w + x, w, limit);
            uint32_t b = plain->sad16(mb, ref.data() + y * w + x, w, limit);
            // A kernel may stop early once it is past the limit, so the forms have to agree on the
            // sum only up to there. Beyond it they need only agree that it was exceeded.
            if (b <= limit)
                EXPECT_EQ(a, b);
            else
                EXPECT_GT(a, limit);
            const uint8_t* base = H263_HalfPelBlock(ref.data(), interp.data(), w, h, 2 * x + 1, 2 * y + 1);
            // The largest possible sum is 256 * 255 = 65280, so this limit is never reached and
            // the full sums are compared.
            EXPECT_EQ(k->sad16Interp(mb, base, w, 65536), plain->sad16Interp(mb, base, w, 65536));
            // With a limit, every form is exact up to it and above it beyond.
            a = k->sad16Interp(mb, base, w, limit);
            b = plain->sad16Interp(mb, base, w, limit);
            if (b <= limit)
                EXPECT_EQ(a, b);
            else
                EXPECT_GT(a, limit);
            int flat = static_cast<int>(rng() % 256);
            a = k->sad16Flat(mb, flat, limit);
            b = plain->sad16Flat(mb, flat, limit);
            if (b <= limit)
                EXPECT_EQ(a, b);
            else
                EXPECT_GT(a, limit);
            // Predictions at a pitch wider than the block leave the bytes between its rows alone.
            uint8_t pa[16 * 24], pb[16 * 24];
            std::memset(pa, 7, sizeof(pa));
            std::memset(pb, 7, sizeof(pb));
            k->predictLuma(base, w, pa, 24);
            plain->predictLuma(base, w, pb, 24);
            // Comparing the whole buffer includes the 8 bytes after each 16-byte row, which must
            // still hold the 7.
            EXPECT_EQ(0, std::memcmp(pa, pb, sizeof(pa)));
            const uint8_t* chroma = ref.data() + (y / 2) * w + x / 2;
            // The two low bits of o switch the two half-step flags, so 0 copies whole samples and
            // 3 averages both ways.
            for (int o = 0; o < 4; ++o) {
                k->predictChroma(chroma, w, (o & 1) != 0, (o & 2) != 0, pa, 12);
                plain->predictChroma(chroma, w, (o & 1) != 0, (o & 2) != 0, pb, 12);
                EXPECT_EQ(0, std::memcmp(pa, pb, 8 * 12)) << "chroma half steps " << o;
            }
        }
        // Each form searches over its own interpolation, as it would in the encoder.
        H263SearchInput in{k, cur.data(), ref.data(), interp.data(), w, h, 15};
        H263SearchInput inPlain{plain, cur.data(), ref.data(), interpPlain.data(), w, h, 15};
        for (int y = 0; y < h; y += 16)
            for (int x = 0; x < w; x += 16) {
                H263MotionRecord a, b;
                H263_SearchMacroblock(in, x, y, &a);
                H263_SearchMacroblock(inPlain, x, y, &b);
                // Forms may return different numbers above a limit, so equal records also show
                // that such a number neither decides a vector nor ends up in sad.
                EXPECT_EQ(std::tie(a.x, a.y, a.hx, a.hy, a.sad, a.mode), std::tie(b.x, b.y, b.hx, b.hy, b.sad, b.mode));
            }
    }
}
