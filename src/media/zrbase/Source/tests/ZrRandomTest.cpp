/*
 * Compares the generator with independent sources: std::mt19937 for single seeds and Python for
 * seed arrays. The draws have to match number by number, so each test keeps both sides at the same
 * place in the sequence. Copies, ranges and doubles are then checked on top of the plain 32-bit
 * draws, including how many draws they use up.
 */
#include "ZrRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestTool.h"

namespace {

// Lets unique_ptr release a generator through the library's own function.
struct RandomFree
{
    void operator()(ZrRandom* aRandom) const { Zr_DestroyRandom(aRandom); }
};
using Random = std::unique_ptr<ZrRandom, RandomFree>;

TEST(ZrRandomTest, SeedGivesTheReferenceSequence)
{
    for (const uint32_t seed : {5489u, 0u, 1u, 0xFFFFFFFFu, 19650218u}) {
        SCOPED_TRACE(seed);
        Random random(Zr_CreateRandomWithSeed(seed));
        ASSERT_NE(random, nullptr);
        std::mt19937 reference(seed);
        if (seed == 5489) {
            EXPECT_EQ(Zr_RandomInt(random.get()), 3499211612u);
            // Skips the value just checked, so that both sides stand at the second draw.
            reference();
        }
        // The state holds 624 words, so 2000 draws go beyond 3 * 624 = 1872.
        for (int i = 0; i < 2000; ++i) { // past three regenerations
            ASSERT_EQ(Zr_RandomInt(random.get()), reference()) << i;
        }
        // Reseeding starts the sequence again.
        Zr_SetSeedToRandom(random.get(), seed);
        EXPECT_EQ(Zr_RandomInt(random.get()), std::mt19937(seed)());
    }
}

// Seeding with an array is what Python's generator does with an integer seed: its 32-bit words, lowest first.
TEST(ZrRandomTest, SeedArrayMatchesAnIndependentGenerator)
{
    const uint32_t four[] = {0x123, 0x234, 0x345, 0x456};
    Random random(Zr_CreateRandomWithSeedsArray(four, 4));
    ASSERT_NE(random, nullptr);
    // The first output published with the reference generator for this key, checked before Python
    // is needed.
    EXPECT_EQ(Zr_RandomInt(random.get()), 1067595299u);

    KW_TEST_REQUIRE_TOOL("python3");
    std::vector<std::vector<uint32_t>> keys = {{0x123, 0x234, 0x345, 0x456}, {7}, {0xDEADBEEF, 1}};
    std::vector<uint32_t> longKey(700); // longer than the state: the state is mixed with every word
    for (size_t i = 0; i < longKey.size(); ++i) {
        longKey[i] = static_cast<uint32_t>(i * 2654435761u + 1);
    }
    keys.push_back(longKey);
    for (const std::vector<uint32_t>& key : keys) {
        SCOPED_TRACE(key.size());
        std::ostringstream seed;
        // Builds a Python expression that joins the words into one integer: {0xDEADBEEF, 1} gives
        // 0|(3735928559<<0)|(1<<32). The last word of a key must not be 0, because Python takes
        // the key length from the size of the integer and would see a shorter key.
        seed << "0";
        for (size_t i = 0; i < key.size(); ++i) {
            seed << "|(" << key[i] << "<<" << 32 * i << ")";
        }
        const KwTestCommandResult python =
            KwTestRunCommand({"python3", "-c",
                              "import random;r=random.Random(" + seed.str() +
                                  ");print(\" \".join(str(r.getrandbits(32)) for _ in range(1300)))"});
        ASSERT_EQ(python.status, 0);
        std::istringstream expected(python.output);
        Random mine(Zr_CreateRandomWithSeedsArray(key.data(), static_cast<uint32_t>(key.size())));
        Random copy(nullptr);
        uint32_t want = 0;
        for (int i = 0; expected >> want; ++i) {
            // The copy is taken after 700 draws, in the middle of the second block of 624. The
            // original then draws on to 1300, which must not move the copy.
            if (i == 700) {
                copy.reset(Zr_CopyRandom(mine.get()));
            }
            ASSERT_EQ(Zr_RandomInt(mine.get()), want) << i;
        }
        // A copy goes on exactly where its original stood.
        Zr_SetSeedsArrayToRandom(mine.get(), key.data(), static_cast<uint32_t>(key.size()));
        // Brings the restarted original back to the place where the copy was taken.
        for (int i = 0; i < 700; ++i) {
            Zr_RandomInt(mine.get());
        }
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(Zr_RandomInt(copy.get()), Zr_RandomInt(mine.get())) << i;
        }
    }
}

TEST(ZrRandomTest, RangesAreUniformWithoutDrawingForAnEmptyOne)
{
    Random random(Zr_CreateRandomWithSeed(42));
    // Shares the state before the empty range is asked for; equal next draws then prove that no
    // number was used up.
    Random twin(Zr_CopyRandom(random.get()));
    EXPECT_EQ(Zr_RandomIntRange(random.get(), 5, 5), 5u);
    EXPECT_EQ(Zr_RandomInt(random.get()), Zr_RandomInt(twin.get())) << "the empty range drew nothing";

    struct Case
    {
        uint32_t low;
        uint32_t high;
    } cases[] = {{0, 1}, {0, 2}, {10, 13}, {0, 0xFFFFFFFFu}, {0x80000000u, 0xFFFFFFFFu}, {100, 0x80000101u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
        // The high end is exclusive, so value - low has to stay below the span. The last case has
        // a span just above 2^31, which fits only once into the 32-bit range.
        const uint32_t span = c.high - c.low;
        for (int i = 0; i < 20000; ++i) {
            const uint32_t value = Zr_RandomIntRange(random.get(), c.low, c.high);
            ASSERT_GE(value - c.low, 0u);
            ASSERT_LT(value - c.low, span);
        }
    }
    // A high below the low wraps around: [0xFFFFFFF0, 2^32) then [0, 0x10).
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The span wraps to 0x10 - 0xFFFFFFF0 = 0x20, so 32 values are possible, 16 on each side
        // of zero.
        const uint32_t value = Zr_RandomIntRange(random.get(), 0xFFFFFFF0u, 0x10);
        ASSERT_TRUE(value >= 0xFFFFFFF0u || value < 0x10) << value;
        sawLow |= value < 0x10;
        sawHigh |= value >= 0xFFFFFFF0u;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Three values, each about a third of the time: the rejection keeps the low one from being favoured.
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) {
        ++counts[Zr_RandomIntRange(random.get(), 0, 3)];
    }
    for (const int count : counts) {
        // The standard deviation is about 82, so 500 is some six of them, and the fixed seed makes
        // the counts the same in each run.
        EXPECT_NEAR(count, 10000, 500);
    }
}

TEST(ZrRandomTest, DoublesComeFromTwoDrawsBelowOne)
{
    Random random(Zr_CreateRandomWithSeed(7));
    std::mt19937 reference(7);
    for (int i = 0; i < 5000; ++i) {
        // Two separate statements fix the order of the draws; inside one expression the compiler
        // could swap them.
        const uint32_t a = reference();
        const uint32_t b = reference();
        const double expect =
            static_cast<double>((b + a / 4294967296.0L) / 4294967296.0L); // the first draw is the low part
        const double value = Zr_RandomDouble(random.get());
        ASSERT_EQ(value, expect) << i;
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST(ZrRandomTest, DefaultSeedDraws)
{
    Random a(Zr_CreateDefaultRandom());
    ASSERT_NE(a, nullptr);
    // The default seed is not known here, so the test asks only that ten draws are not all zero.
    uint32_t all = 0;
    for (int i = 0; i < 10; ++i) {
        all |= Zr_RandomInt(a.get());
    }
    EXPECT_NE(all, 0u);
}

} // namespace
