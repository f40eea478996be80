/*
 * Checks the H.263 transform, quantiser and pixel kernels in the forms that H263TestForms() gives.
 * What a kernel must compute is held against fixed numbers or a DCT in doubles; where forms must
 * agree, they are compared with the table for H263_KERNELS_PLAIN. The transforms work in place on
 * 64 int16_t values, so the tests copy or convert their input before the call. Random input comes
 * from generators with fixed seeds, so a failure repeats. The last two tests join transform and
 * quantiser, since a block may only be left out when quantInter gives no level for it.
 */
#include "H263Kernels.h"

#include <gtest/gtest.h>

#include "H263TestCoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The DCT of the definition, in doubles.
void ReferenceDct(const double* aIn, double* aOut, bool aInverse)
{
    const double pi = 3.14159265358979323846;
    double c[8][8];
    // Row u is the basis function of frequency u, scaled so that the transpose of the matrix is
    // its inverse. A flat block of value v gives a DC of 8 x v: each pass multiplies by 8 x
    // sqrt(0.5) / 2 = 2.83, and 2.83 squared is 8.
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            c[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * pi / 16.0);
    // Rows go into t first, then columns from t to aOut, so aIn is read to its end before aOut is
    // written. The inverse only swaps the indices of c.
    double t[64];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            double s = 0;
            for (int n = 0; n < 8; ++n)
                s += aInverse ? c[n][k] * aIn[8 * r + n] : c[k][n] * aIn[8 * r + n];
            t[8 * r + k] = s;
        }
    for (int col = 0; col < 8; ++col)
        for (int k = 0; k < 8; ++k) {
            double s = 0;
            for (int n = 0; n < 8; ++n)
                s += aInverse ? c[n][k] * t[8 * n + col] : c[k][n] * t[8 * n + col];
            aOut[8 * k + col] = s;
        }
}

// The random generator of the IEEE 1180 procedure: integers in -aLow..aHigh.
struct Ieee1180Random
{
    long randx = 1;
    // Spreads a fraction x, 0 <= x < 1, over the aLow + aHigh + 1 integers of the range. First
    // call with 256, 255: randx becomes 1103527590, x is 0.5139, times 512 is 263.1, cut to 263,
    // and less 256 that gives 7.
    long Next(long aLow, long aHigh)
    {
        randx = (randx * 1103515245 + 12345) & 0xFFFFFFFFL;
        // Drops the top bit of the 32-bit state and the lowest one. The largest value left is one
        // below the divisor, so x stays under 1 and the result cannot pass aHigh.
        long i = randx & 0x7ffffffe;
        double x = static_cast<double>(i) / static_cast<double>(0x7fffffff);
        x *= static_cast<double>(aLow + aHigh + 1);
        return static_cast<long>(x) - aLow;
    }
};

} // namespace

// The level is (|c| - QP / 2) / (2 x QP) cut to an integer, with the sign of c and a limit of 127.
// At QP 6 that is (|c| - 3) / 12: 30 gives 27 / 12 = 2, -40 gives -(37 / 12) = -3, 14 gives 11 /
// 12 = 0, 15 just reaches 1, and 4000 would give 333.
TEST(H263TransformTest, QuantiserExamples)
{
    int16_t coef[64] = {}, levels[64];
    coef[0] = 30;
    coef[1] = 14;
    coef[2] = -11;
    coef[3] = -40;
    coef[4] = 12;
    coef[5] = 4000;
    coef[6] = 15;
    for (const H263Kernels* k : H263TestForms()) {
        EXPECT_NE(k->quantInter(coef, levels, 6), 0);
        EXPECT_EQ(levels[0], 2);
        EXPECT_EQ(levels[1], 0);
        EXPECT_EQ(levels[2], 0);
        EXPECT_EQ(levels[3], -3);
        EXPECT_EQ(levels[4], 0) << "12 reaches 2 x QP, but (12 - 3) / 12 is 0";
        EXPECT_EQ(levels[6], 1);
        EXPECT_EQ(levels[5], 127) << "limited";
        // No magnitude here reaches 15, so the block has no level and the return value must be 0.
        int16_t small[64] = {11, -11, 5};
        EXPECT_EQ(k->quantInter(small, levels, 6), 0);
    }
}

// A flat block has only a DC of 8 x value, and its level is that over 8, kept in 1..254. 255 gives
// 2040 / 8 = 255, limited to 254; 0 is raised to 1; 128 gives 1024 / 8 = 128.
TEST(H263TransformTest, IntraDcAndCbpOfFlatBlocks)
{
    for (const H263Kernels* k : H263TestForms()) {
        for (int value : {255, 0, 128}) {
            int16_t block[64], levels[64];
            for (auto& v : block)
                v = static_cast<int16_t>(value);
            k->fdct(block);
            if (value == 255) {
                EXPECT_EQ(block[0], 2040);
            }
            // Exact zeros are asked for: a stray 1 would vanish in the quantiser below and go
            // unseen there.
            for (int i = 1; i < 64; ++i)
                EXPECT_EQ(block[i], 0);
            EXPECT_EQ(k->quantIntra(block, levels, 10), 0) << "only INTRADC: CBP bit clear";
            EXPECT_EQ(levels[0], value == 255 ? 254 : (value == 0 ? 1 : 128));
        }
    }
    // The division by 8 rounds by adding 4 first: 2036 + 4 would give 255 and is limited, 2035 + 4
    // gives 254 by itself, 12 + 4 gives 2, and 3 + 4 gives 0, which is raised to 1.
    EXPECT_EQ(h263::IntraDc(2036), 254);
    EXPECT_EQ(h263::IntraDc(2035), 254);
    EXPECT_EQ(h263::IntraDc(4), 1);
    EXPECT_EQ(h263::IntraDc(3), 1);
    EXPECT_EQ(h263::IntraDc(-50), 1);
    EXPECT_EQ(h263::IntraDc(12), 2);
}

// A level L other than zero becomes QP x (2 x |L| + 1) with the sign of L, its magnitude less 1
// when QP is even. At QP 10 level 3 gives 10 x 7 - 1 = 69; at QP 11 it gives 11 x 7 = 77.
TEST(H263TransformTest, DequantisationFollowsTheDecoders)
{
    int16_t levels[64] = {}, coef[64];
    levels[0] = 20;
    levels[1] = 3;
    levels[2] = -3;
    levels[3] = 0;
    levels[4] = 1;
    // The last argument 1 makes position 0 an intra DC, 20 x 8 = 160; with 0, as below, it is a
    // level like the others.
    H263_Dequantise(levels, coef, 10, 1);
    EXPECT_EQ(coef[0], 160);
    EXPECT_EQ(coef[1], 69);
    EXPECT_EQ(coef[2], -69);
    EXPECT_EQ(coef[3], 0);
    EXPECT_EQ(coef[4], 29);
    H263_Dequantise(levels, coef, 11, 0);
    EXPECT_EQ(coef[0], 11 * 41);
    EXPECT_EQ(coef[1], 77);
    EXPECT_EQ(coef[2], -77);
}

// Every level a quantiser gives, and words beyond them (the arithmetic is kept in 16 bits), at every QP; the masks
// of non-zero levels of those blocks and of sparse ones.
TEST(H263TransformTest, FormsDequantiseAndMaskAsThePlainOnes)
{
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    std::mt19937 rng(13);
    for (const H263Kernels* k : H263TestForms()) {
        for (int n = 0; n < 500; ++n) {
            int16_t levels[64] = {};
            // Up to eight draws, none when n % 9 is 0, so empty blocks come up too. The mask is
            // checked against levels bit by bit as well, which would show an error that both forms
            // share.
            for (int i = 0; i < n % 9; ++i)
                levels[rng() % 64] = static_cast<int16_t>(rng() % 2 == 0 ? -1 : 1 + rng() % 200);
            uint64_t mask = k->nonZeroMask(levels);
            ASSERT_EQ(mask, plain->nonZeroMask(levels));
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ((mask >> i) & 1, levels[i] != 0 ? 1u : 0u) << "position " << i;
        }
        for (int qp = 1; qp <= 31; ++qp) {
            // Five blocks cover the levels -160..159, past the quantisers' limit of 127. Every
            // fifth position is zero, so any eight neighbours mix zero and non-zero levels.
            for (int base = -160; base < 160; base += 64) {
                int16_t levels[64], a[64], b[64];
                for (int i = 0; i < 64; ++i)
                    levels[i] = static_cast<int16_t>(i % 5 == 0 ? 0 : base + i);
                levels[7] = -32768;
                levels[9] = 32767;
                EXPECT_EQ(k->nonZeroMask(levels), plain->nonZeroMask(levels));
                for (int first = 0; first <= 1; ++first) {
                    // Both outputs start from the same bytes, so a position that one form writes
                    // and the other leaves alone shows as a difference.
                    std::memset(a, 0x55, sizeof a);
                    std::memset(b, 0x55, sizeof b);
                    k->dequantise(levels, a, qp, first);
                    plain->dequantise(levels, b, qp, first);
                    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "qp " << qp << " first " << first;
                }
            }
        }
    }
}

// Puts each coefficient from -2048 to 2047 through both quantisers at each QP. Inter levels must
// be equal. Intra levels may differ by 1 at most, and only at the QPs in known; at the others a
// single mismatch fails.
TEST(H263TransformTest, FormsQuantiseAlikeButTheMmxIntraAtItsKnownQps)
{
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    for (const H263Kernels* k : H263TestForms()) {
        for (int qp = 1; qp <= 31; ++qp) {
            int mismatches = 0;
            for (int base = -2048; base < 2048; base += 64) {
                int16_t coef[64], a[64], b[64];
                for (int i = 0; i < 64; ++i)
                    coef[i] = static_cast<int16_t>(base + i);
                EXPECT_EQ(k->quantInter(coef, a, qp) != 0, plain->quantInter(coef, b, qp) != 0);
                for (int i = 0; i < 64; ++i)
                    EXPECT_EQ(a[i], b[i]) << "inter qp " << qp << " coefficient " << coef[i];
                k->quantIntra(coef, a, qp);
                plain->quantIntra(coef, b, qp);
                // Position 0 takes the intra DC rule instead of the division by QP, so it has to
                // match at the known QPs too.
                EXPECT_EQ(a[0], b[0]);
                for (int i = 1; i < 64; ++i) {
                    if (a[i] != b[i])
                        ++mismatches;
                    EXPECT_LE(std::abs(a[i] - b[i]), 1);
                }
            }
            bool known = qp == 26 || qp == 28 || qp == 30 || qp == 31;
            if (!known) {
                EXPECT_EQ(mismatches, 0) << "intra qp " << qp;
            }
        }
    }
}

// The SIMD inter quantisers took the magnitude of -32768 as negative and gave it level 0 where the plain form gives
// -127.
TEST(H263TransformTest, InterQuantiserFormsQuantiseTheEndsOfTheRangeAsThePlainOne)
{
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    // Even positions hold -32768 up to -32706, odd ones 32766 down to 32704. In 16 bits the
    // negative of -32768 is -32768 again. All lie far beyond the limit: even at QP 31, (32704 -
    // 15) / 62 = 527, so each level is 127 or -127.
    int16_t ends[64];
    for (int i = 0; i < 64; ++i)
        ends[i] = static_cast<int16_t>(i % 2 == 0 ? -32768 + i : 32767 - i);
    for (const H263Kernels* k : H263TestForms()) {
        for (int qp = 1; qp <= 31; ++qp) {
            int16_t a[64], b[64];
            EXPECT_EQ(k->quantInter(ends, a, qp) != 0, plain->quantInter(ends, b, qp) != 0);
            EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << "qp " << qp;
        }
    }
}

TEST(H263TransformTest, ForwardDctIsWithinOneOfTheDefinition)
{
    std::mt19937 rng(7);
    for (const H263Kernels* k : H263TestForms()) {
        for (int n = 0; n < 2000; ++n) {
            int16_t block[64];
            double in[64], out[64];
            for (int i = 0; i < 64; ++i) {
                // The range of a difference of two 8-bit samples. The cast to int comes before the
                // subtraction because rng() is unsigned and would wrap below zero.
                block[i] = static_cast<int16_t>(static_cast<int>(rng() % 511) - 255);
                in[i] = block[i];
            }
            // The reference stays unrounded, so the limit of 1.0 leaves half a step beyond what
            // rounding alone costs.
            ReferenceDct(in, out, false);
            k->fdct(block);
            for (int i = 0; i < 64; ++i)
                ASSERT_LE(std::fabs(block[i] - out[i]), 1.0) << i;
        }
    }
}

// Random samples go through the forward DCT in doubles, and the rounded, limited coefficients then
// go to both the reference inverse and the kernel, so only the error of the inverse is measured.
// Errors are gathered per position over 10000 blocks for each range and sign.
TEST(H263TransformTest, InverseDctPassesTheIeee1180Procedure)
{
    struct Range
    {
        long low, high;
    } ranges[] = {{256, 255}, {5, 5}, {300, 300}};
    const int kBlocks = 10000;
    for (const H263Kernels* k : H263TestForms()) {
        for (const Range& r : ranges) {
            for (int sign : {1, -1}) {
                // Made anew for each run, so the forms get the same blocks, and sign -1 gives the
                // mirrored samples of sign 1.
                Ieee1180Random rnd;
                double err[64] = {}, sq[64] = {};
                int peak = 0;
                for (int n = 0; n < kBlocks; ++n) {
                    double pixels[64], coefD[64], refOut[64];
                    for (int i = 0; i < 64; ++i)
                        pixels[i] = static_cast<double>(sign * rnd.Next(r.low, r.high));
                    ReferenceDct(pixels, coefD, false);
                    int16_t coef[64];
                    double coefR[64];
                    for (int i = 0; i < 64; ++i) {
                        double c = std::nearbyint(coefD[i]);
                        c = c < -2048 ? -2048 : (c > 2047 ? 2047 : c);
                        coef[i] = static_cast<int16_t>(c);
                        coefR[i] = c;
                    }
                    ReferenceDct(coefR, refOut, true);
                    k->idct(coef);
                    for (int i = 0; i < 64; ++i) {
                        double ref = std::nearbyint(refOut[i]);
                        // Samples of the range with 300 can pass these limits, so idct has to
                        // limit its output too, or the peak error would exceed 1.
                        ref = ref < -256 ? -256 : (ref > 255 ? 255 : ref);
                        int e = coef[i] - static_cast<int>(ref);
                        peak = std::max(peak, std::abs(e));
                        err[i] += e;
                        sq[i] += e * e;
                    }
                }
                double totalErr = 0, totalSq = 0, worstMse = 0, worstMean = 0;
                for (int i = 0; i < 64; ++i) {
                    totalErr += err[i];
                    totalSq += sq[i];
                    worstMse = std::max(worstMse, sq[i] / kBlocks);
                    worstMean = std::max(worstMean, std::fabs(err[i]) / kBlocks);
                }
                SCOPED_TRACE(testing::Message() << "range -" << r.low << ".." << r.high << " sign " << sign);
                // With a peak of 1 each squared error is 0 or 1, so the limits count samples: at
                // one position 600 of 10000 blocks may be off (0.06), over the run 12800 of 640000
                // samples (0.02). The signed sums may reach 150 at one position and 960 in all,
                // which catches a drift to one side.
                EXPECT_LE(peak, 1);
                EXPECT_LE(worstMse, 0.06);
                EXPECT_LE(totalSq / (64.0 * kBlocks), 0.02);
                EXPECT_LE(worstMean, 0.015);
                EXPECT_LE(std::fabs(totalErr) / (64.0 * kBlocks), 0.0015);
            }
        }
        int16_t zero[64] = {};
        k->idct(zero);
        for (int16_t v : zero)
            EXPECT_EQ(v, 0);
    }
}

TEST(H263TransformTest, TransformFormsMatchThePlainOnes)
{
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    std::mt19937 rng(11);
    for (const H263Kernels* k : H263TestForms()) {
        for (int n = 0; n < 3000; ++n) {
            int16_t a[64], b[64];
            for (int i = 0; i < 64; ++i)
                a[i] = b[i] = static_cast<int16_t>(static_cast<int>(rng() % 511) - 255);
            // A pair: this block first, another second.
            int16_t first[64], second[64], alone[64];
            // Copied before fdct changes a. The two halves of the pair differ, so a form that
            // swaps or mixes them is found.
            std::memcpy(first, a, sizeof first);
            for (int i = 0; i < 64; ++i)
                second[i] = alone[i] = static_cast<int16_t>(static_cast<int>(rng() % 511) - 255);
            k->fdct2(first, second);
            plain->fdct(alone);
            k->fdct(a);
            plain->fdct(b);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a));
            ASSERT_EQ(0, std::memcmp(first, b, sizeof b)) << "first of a pair";
            ASSERT_EQ(0, std::memcmp(second, alone, sizeof alone)) << "second of a pair";
            // Every third block spans the full -2048..2047, where the sums are largest. second
            // always stays in -100..100, so some pairs join a wide block with a narrow one.
            for (int i = 0; i < 64; ++i)
                a[i] = b[i] = static_cast<int16_t>(n % 3 == 0 ? static_cast<int>(rng() % 4096) - 2048
                                                              : static_cast<int>(rng() % 201) - 100);
            for (int i = 0; i < 64; ++i)
                second[i] = alone[i] = static_cast<int16_t>(static_cast<int>(rng() % 201) - 100);
            std::memcpy(first, a, sizeof first);
            k->idct2(first, second);
            plain->idct(alone);
            k->idct(a);
            plain->idct(b);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a));
            ASSERT_EQ(0, std::memcmp(first, b, sizeof b)) << "first of an inverse pair";
            ASSERT_EQ(0, std::memcmp(second, alone, sizeof alone)) << "second of an inverse pair";
        }
        // Pixel moves: fetch, store with limiting, residual and its addition.
        uint8_t src[8 * 24], pred[8 * 24], dstA[8 * 24], dstB[8 * 24];
        for (int i = 0; i < 8 * 24; ++i) {
            src[i] = static_cast<uint8_t>(rng());
            pred[i] = static_cast<uint8_t>(rng());
        }
        int16_t fa[64], fb[64], ra[64], rb[64];
        // The offsets 1, 2, 3, 5 and 7 used from here on give the kernels pointers without
        // alignment.
        k->fetch8x8(src + 3, 24, fa);
        plain->fetch8x8(src + 3, 24, fb);
        EXPECT_EQ(0, std::memcmp(fa, fb, sizeof fa));
        uint32_t sad = plain->sad8x8(src + 1, 24, pred + 2, 24);
        EXPECT_EQ(k->residual8x8(src + 1, 24, pred + 2, 24, ra), sad);
        EXPECT_EQ(plain->residual8x8(src + 1, 24, pred + 2, 24, rb), sad);
        EXPECT_EQ(0, std::memcmp(ra, rb, sizeof ra));
        // -512..511 carries sums and stored values below 0 and above 255, so both limits come into
        // play.
        for (int i = 0; i < 64; ++i)
            ra[i] = static_cast<int16_t>(static_cast<int>(rng() % 1024) - 512);
        std::memcpy(dstA, pred, sizeof pred);
        std::memcpy(dstB, pred, sizeof pred);
        // The whole buffers are compared afterwards, so a byte written beside the 8 x 8 block
        // counts as a difference.
        k->addClip8x8(ra, dstA + 5, 24);
        plain->addClip8x8(ra, dstB + 5, 24);
        EXPECT_EQ(0, std::memcmp(dstA, dstB, sizeof dstA));
        k->store8x8(ra, dstA + 7, 24);
        plain->store8x8(ra, dstB + 7, 24);
        EXPECT_EQ(0, std::memcmp(dstA, dstB, sizeof dstA));
        EXPECT_EQ(k->sad8x8(src + 1, 24, pred + 2, 24), plain->sad8x8(src + 1, 24, pred + 2, 24));
    }
}

// The encoder leaves out the transform of inter blocks whose residual SAD says every level is zero; a residual at
// that bound, concentrated where the DCT weighs it most, must still quantise to nothing.
TEST(H263TransformTest, ResidualsBelowTheSkipBoundQuantiseToZero)
{
    std::mt19937 rng(5);
    for (const H263Kernels* k : H263TestForms()) {
        for (int qp = 1; qp <= 31; ++qp) {
            // Steps up to the largest SAD that is still declared zero, which relies on the answer
            // staying false once the SAD is too large. A QP at which not even 0 is declared zero
            // has nothing to check.
            uint32_t bound = 0;
            while (H263_InterBlockIsZero(bound + 1, qp))
                ++bound;
            if (!H263_InterBlockIsZero(0, qp))
                continue;
            auto expectZero = [&](const int16_t* aResidual, const char* aWhat) {
                int16_t c[64], levels[64];
                std::memcpy(c, aResidual, sizeof c);
                k->fdct(c);
                EXPECT_EQ(k->quantInter(c, levels, qp), 0) << aWhat << " at qp " << qp;
            };
            // All of it in one sample, of either sign.
            for (int at = 0; at < 64; ++at)
                for (int sign : {1, -1}) {
                    int16_t r[64] = {};
                    r[at] = static_cast<int16_t>(sign * static_cast<int>(std::min<uint32_t>(bound, 255)));
                    expectZero(r, "one sample");
                }
            // Spread as one basis function, and at random.
            for (int n = 0; n < 200; ++n) {
                int16_t r[64] = {};
                int u = static_cast<int>(rng() % 8), v = static_cast<int>(rng() % 8);
                // left is the SAD still to be spent. Even rounds walk the block from its start,
                // odd ones draw positions. A sample gets more where the basis function is large:
                // |w| = 1 takes 8 + 1 = 9, |w| = 0.5 takes 5.
                uint32_t left = bound;
                for (int i = 0; i < 64 && left > 0; ++i) {
                    int pos = n % 2 == 0 ? i : static_cast<int>(rng() % 64);
                    double w = std::cos((2 * (pos % 8) + 1) * u * 3.14159265358979 / 16) *
                               std::cos((2 * (pos / 8) + 1) * v * 3.14159265358979 / 16);
                    int m = std::min<int>(static_cast<int>(left), static_cast<int>(std::lround(std::fabs(w) * 8)) + 1);
                    // Keeps the sample within 255. A position drawn again has the same w and so
                    // the same sign, so the SAD grows by exactly the m taken from left.
                    m = std::min(m, 255 - std::abs(r[pos]));
                    r[pos] = static_cast<int16_t>(r[pos] + (w < 0 ? -m : m));
                    left -= static_cast<uint32_t>(m);
                }
                uint32_t sad = 0;
                for (int16_t x : r)
                    sad += static_cast<uint32_t>(std::abs(x));
                ASSERT_LE(sad, bound);
                expectZero(r, "spread");
            }
        }
    }
}

// The inter pair transform may say a block has no level; that must hold for the plain transform and quantiser, and
// a block it does not rule out gets the plain coefficients. Residuals of one basis function (where the bound of
// the AVX2 form is tight) around each quantiser's threshold, flat ones, and noise of several sizes.
TEST(H263TransformTest, InterPairTransformRulesOutOnlyBlocksWithoutLevels)
{
    const H263Kernels* plain = H263_GetKernels(H263_KERNELS_PLAIN);
    std::mt19937 rng(23);
    const double pi = 3.14159265358979323846;
    auto basis = [&](int16_t* aOut, int aU, int aV, double aAmplitude) {
        for (int i = 0; i < 64; ++i) {
            double w = std::cos((2 * (i % 8) + 1) * aU * pi / 16) * std::cos((2 * (i / 8) + 1) * aV * pi / 16);
            aOut[i] = static_cast<int16_t>(std::clamp(std::lround(aAmplitude * w), -255L, 255L));
        }
    };
    auto noise = [&](int16_t* aOut, int aSize) {
        for (int i = 0; i < 64; ++i)
            aOut[i] = static_cast<int16_t>(static_cast<int>(rng() % (2 * aSize + 1)) - aSize);
    };
    for (const H263Kernels* k : H263TestForms()) {
        int ruledOut = 0, kept = 0;
        for (int qp = 1; qp <= 31; ++qp) {
            // The smallest magnitude that quantInter turns into a level, in integer arithmetic: QP
            // 6 gives 12 + 3 = 15, QP 5 gives 10 + 2 = 12.
            double threshold = 2 * qp + qp / 2;
            for (int n = 0; n < 120; ++n) {
                int16_t blocks[2][64];
                for (auto& b : blocks) {
                    switch (n % 4) {
                    case 0: // one basis function, its coefficient within a few steps of the threshold
                        basis(b, static_cast<int>(rng() % 8), static_cast<int>(rng() % 8),
                              (threshold + static_cast<double>(rng() % 9) - 4) / 2);
                        break;
                    case 1: // flat, the DC coefficient 8 times the value
                        // Adding 7 rounds the division up to the smallest flat value with a level.
                        // At QP 6 that is 22 / 8 = 2, so the block is 2, 1 or 0 and its DC 16, 8
                        // or 0 against the threshold of 15.
                        std::fill(
                            b, b + 64,
                            static_cast<int16_t>((static_cast<int>(threshold) + 7) / 8 - static_cast<int>(rng() % 3)));
                        break;
                    default:
                        noise(b, 1 + static_cast<int>(rng() % (n % 4 == 2 ? 4 : 255)));
                    }
                }
                int16_t a[64], b[64], refA[64], refB[64], levels[64];
                std::memcpy(a, blocks[0], sizeof a);
                std::memcpy(b, blocks[1], sizeof b);
                std::memcpy(refA, blocks[0], sizeof a);
                std::memcpy(refB, blocks[1], sizeof b);
                plain->fdct(refA);
                plain->fdct(refB);
                // Bit i of the result belongs to block i: clear means no level, and then the
                // contents of a or b are not looked at.
                int may = k->fdct2Inter(a, b, qp);
                const int16_t* got[2] = {a, b};
                int16_t* want[2] = {refA, refB};
                for (int i = 0; i < 2; ++i) {
                    if ((may >> i & 1) == 0) {
                        EXPECT_EQ(plain->quantInter(want[i], levels, qp), 0)
                            << "block " << i << " with levels ruled out, qp " << qp << ", case " << n % 4;
                        ++ruledOut;
                    } else {
                        EXPECT_EQ(0, std::memcmp(got[i], want[i], sizeof a)) << "block " << i << ", qp " << qp;
                        ++kept;
                    }
                }
            }
        }
        // Without these counts a form that ruled out every block would pass with no coefficients
        // compared. The AVX2 form must rule out more than 1000 of the 31 x 120 x 2 = 7440 blocks.
        EXPECT_GT(kept, 0);
        // The AVX2 form is the one that rules blocks out.
        if (k == H263_GetKernels(H263_KERNELS_AVX2))
            EXPECT_GT(ruledOut, 1000);
    }
}
