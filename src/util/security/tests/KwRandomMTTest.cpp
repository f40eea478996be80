#include "KwRandomMT.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "KwTestChild.h"

namespace {

// An independent MT19937 started from the state that seedMT makes: the standard library's engine reads a state of
// 624 words and a position of 624, so its next draw regenerates the state first, as reloadMT does.
std::mt19937 Reference(uint32_t aSeed)
{
    std::stringstream state;
    uint32_t x = aSeed | 1u;
    for (int i = 0; i < 624; ++i) {
        state << x << ' ';
        x *= 69069u;
    }
    state << 624;
    std::mt19937 engine;
    state >> engine;
    return engine;
}

} // namespace

TEST(KwRandomMTTest, MatchesAnIndependentMt19937FromTheSameSeeding)
{
    for (uint32_t seed : {4357u, 1u, 4u, 0xFFFFFFFFu, 123456789u}) {
        std::mt19937 reference = Reference(seed);
        seedMT(seed);
        // Past the first regeneration, so the twist of a used-up state is covered too.
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(randomMT(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(KwRandomMTTest, KnownOutputsAndOddSeeding)
{
    const struct
    {
        uint32_t seed;
        uint32_t first[3];
    } cases[] = {{4357, {3510405877u, 4290933890u, 2191955339u}},
                 {4, {530851887u, 220897967u, 3943286695u}},
                 {5, {530851887u, 220897967u, 3943286695u}}};
    for (const auto& c : cases) {
        seedMT(c.seed);
        for (uint32_t expected : c.first)
            EXPECT_EQ(randomMT(), expected) << c.seed;
    }
}

TEST(KwRandomMTTest, ReloadReturnsTheFirstWordOfTheNewState)
{
    std::mt19937 reference = Reference(77);
    seedMT(77);
    EXPECT_EQ(reloadMT(), reference());
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(randomMT(), reference()) << i;
}

TEST(KwRandomMTTest, FractionsStayBelowOne)
{
    seedMT(9);
    std::mt19937 reference = Reference(9);
    for (int i = 0; i < 2000; ++i) {
        const double value = frandomMT();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ASSERT_EQ(value, reference() / 4294967296.0);
    }
}

// Run in a child process: a generator never seeded draws as if seeded with 4357.
TEST(KwRandomMTTest, DISABLED_UnseededChild)
{
    const uint32_t first = randomMT();
    seedMT(4357);
    _exit(first == randomMT() ? 0 : 1);
}

TEST(KwRandomMTTest, FirstDrawWithoutSeedUsesTheDefaultSeed)
{
    EXPECT_EQ(KwTestRunChild("KwRandomMTTest.DISABLED_UnseededChild", "KW_UNUSED", "1"), 0);
}

// Run in a child process: reloadMT on a generator never seeded seeds it first.
TEST(KwRandomMTTest, DISABLED_UnseededReloadChild)
{
    const uint32_t first = reloadMT();
    _exit(first == 3510405877u ? 0 : 1);
}

TEST(KwRandomMTTest, ReloadWithoutSeedUsesTheDefaultSeed)
{
    EXPECT_EQ(KwTestRunChild("KwRandomMTTest.DISABLED_UnseededReloadChild", "KW_UNUSED", "1"), 0);
}
