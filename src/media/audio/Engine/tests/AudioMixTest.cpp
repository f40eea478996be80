/*
 * Checks block mixing, where sums that fit pass unchanged and overloads are scaled to full scale,
 * and the renumbering of foreign G.729 streams onto the engine's own sequence and timestamp start.
 */
#include "AudioMix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AudioMix, SumsChannelsAndScalesOverloadsToFullScale)
{
    std::vector<int16_t> full(80), half(80), quiet(80, 100), out(80);
    for (int i = 0; i < 80; ++i) {
        full[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? 32767 : -32767);
        half[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? 10000 : -10000);
    }
    // With no channels the mixer returns false. The array has one null entry because C++ has no
    // zero-length arrays.
    const int16_t* none[1] = {nullptr};
    EXPECT_FALSE(AudioMix_Blocks(none, 0, 80, out.data()));

    const int16_t* one[] = {quiet.data()};
    ASSERT_TRUE(AudioMix_Blocks(one, 1, 80, out.data()));
    EXPECT_EQ(quiet, out);

    // The sum stays in range and must be exact: 10000 + 10000 + 100 = 20100, and -20000 + 100 =
    // -19900.
    const int16_t* fits[] = {half.data(), half.data(), quiet.data()};
    ASSERT_TRUE(AudioMix_Blocks(fits, 3, 80, out.data()));
    EXPECT_EQ(20100, out[1]);
    EXPECT_EQ(-19900, out[0]);

    // Two full-scale channels in phase: the peak is 32767, the shape kept, nothing clipped.
    const int16_t* loud[] = {full.data(), full.data()};
    ASSERT_TRUE(AudioMix_Blocks(loud, 2, 80, out.data()));
    EXPECT_EQ(32767, out[1]);
    EXPECT_EQ(-32767, out[0]);
    // The peak of 42767 is over the range and must come down to 32767.
    const int16_t* mixed[] = {full.data(), half.data()};
    ASSERT_TRUE(AudioMix_Blocks(mixed, 2, 80, out.data()));
    EXPECT_EQ(32767, out[1]);
}

TEST(AudioMix, ForeignG729StreamsAreRenumberedFromTheEnginesStart)
{
    // Keeps state between calls, so their order matters. 20 bytes are 160 samples per packet:
    // sequence 1003 is 3 after 1000, giving 42 + 3 = 45 and 41 + 480. From 65535 to 0 is one step
    // in 16 bits, giving 43.
    G729Renumbering remap;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    // Two frames a packet: 20 bytes.
    remap.Renumber(0xAAAA, 1000, 20, &sequence, &timestamp);
    EXPECT_EQ(42, sequence);
    EXPECT_EQ(41u, timestamp);
    remap.Renumber(0xAAAA, 1001, 20, &sequence, &timestamp);
    EXPECT_EQ(43, sequence);
    EXPECT_EQ(41u + 160, timestamp);
    // A loss keeps the timeline; another stream starts afresh; wrap of the sender's numbers is carried.
    remap.Renumber(0xAAAA, 1003, 20, &sequence, &timestamp);
    EXPECT_EQ(45, sequence);
    EXPECT_EQ(41u + 480, timestamp);
    remap.Renumber(0xBBBB, 65535, 10, &sequence, &timestamp);
    EXPECT_EQ(42, sequence);
    remap.Renumber(0xBBBB, 0, 10, &sequence, &timestamp);
    EXPECT_EQ(43, sequence);
    EXPECT_EQ(41u + 80, timestamp);
}

} // namespace
