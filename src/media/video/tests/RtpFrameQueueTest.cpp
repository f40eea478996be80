#include "RtpFrameQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<uint8_t> Payload(uint32_t aLength, uint8_t aSeed)
{
    std::vector<uint8_t> b(aLength);
    for (uint32_t i = 0; i < aLength; ++i)
        b[i] = static_cast<uint8_t>(aSeed + i * 7);
    return b;
}
} // namespace

TEST(RtpFrameQueueTest, PoolChainsBlocksAndReadsThemBack)
{
    CRTPBlockPool pool(0, 3);
    EXPECT_EQ(pool.TotalBlocks(), 15u);
    EXPECT_EQ(CRTPBlockPool(1, 3).TotalBlocks(), 1152u);
    CRTPFrameNode node;
    std::vector<uint8_t> in = Payload(2500, 3);
    ASSERT_TRUE(pool.Allocate(&node, 2500));
    EXPECT_EQ(node.blockCount, 3u);
    EXPECT_EQ(pool.Write(&node, in.data(), 2500), 2500u);
    EXPECT_EQ(pool.DataLength(&node), 2500u);
    EXPECT_EQ(pool.FreeBytes(), 12u * 1022);
    std::vector<uint8_t> out(2500);
    EXPECT_EQ(pool.Read(&node, out.data(), 2500), 2500u);
    EXPECT_EQ(out, in);
    std::vector<uint8_t> small(1500, 0xEE);
    EXPECT_EQ(pool.Read(&node, small.data(), 1100), 1100u) << "never past the caller's buffer";
    EXPECT_EQ(small[1100], 0xEE);
    pool.Release(&node);
    EXPECT_EQ(pool.InUse(), 0u);
    EXPECT_EQ(node.head, nullptr);
}

TEST(RtpFrameQueueTest, TakesInSequenceOrderKeepingDuplicates)
{
    CRTPFrameQueue q;
    const uint32_t seqs[] = {5, 3, 4, 4, 70000};
    uint8_t tag = 0;
    for (uint32_t s : seqs) {
        std::vector<uint8_t> p = Payload(10 + tag, tag);
        ASSERT_TRUE(q.Insert(p.data(), static_cast<uint32_t>(p.size()), 0xAA, 96, s * 90, s, 0x1234, 0, 1));
        ++tag;
    }
    EXPECT_EQ(q.Count(), 5u);
    EXPECT_EQ(q.ReadySize(0xBB), 0u) << "another SSRC";
    std::vector<uint32_t> order;
    std::vector<uint32_t> sizes;
    uint8_t buffer[2000];
    for (;;) {
        uint32_t ready = q.ReadySize(0xAA);
        uint32_t length = sizeof buffer;
        uint8_t pt = 0, marker = 9;
        uint32_t seq = 0, ts = 0, ext = 0;
        if (!q.Take(0xAA, buffer, &length, &pt, &seq, &ts, &ext, &marker))
            break;
        EXPECT_EQ(length, ready);
        EXPECT_EQ(pt, 96);
        EXPECT_EQ(ts, seq * 90);
        EXPECT_EQ(ext, 0x1234u);
        EXPECT_EQ(marker, 0);
        order.push_back(seq);
        sizes.push_back(length);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 4, 4, 5, 70000}));
    EXPECT_EQ(sizes, (std::vector<uint32_t>{11, 12, 13, 10, 14})) << "the later duplicate behind the earlier";
    EXPECT_EQ(q.Pool().InUse(), 0u);
}

TEST(RtpFrameQueueTest, RefusesWhenFullOrForAnotherSource)
{
    CRTPFrameQueue q;
    std::vector<uint8_t> block = Payload(1022, 1);
    for (uint32_t i = 0; i < 15; ++i)
        ASSERT_TRUE(q.Insert(block.data(), 1022, 7, 96, 0, i, 0, 0, 1)) << i;
    EXPECT_FALSE(q.Insert(block.data(), 1022, 7, 96, 0, 15, 0, 0, 1)) << "a 16th block";
    EXPECT_EQ(q.Count(), 15u);
    uint32_t length = 1022;
    uint8_t out[1022];
    ASSERT_TRUE(q.Take(7, out, &length, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(q.Insert(block.data(), 1022, 8, 96, 0, 15, 0, 0, 1)) << "the queue holds SSRC 7";
    EXPECT_TRUE(q.Insert(block.data(), 1022, 7, 96, 0, 15, 0, 0, 1));
    q.Clear(8);
    EXPECT_EQ(q.Count(), 15u) << "not the current SSRC";
    q.Clear(7);
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.Pool().InUse(), 0u);
    EXPECT_TRUE(q.Insert(block.data(), 100, 8, 96, 0, 1, 0, 0, 1)) << "the SSRC is free again";
    EXPECT_FALSE(q.Take(7, out, &length, nullptr, nullptr, nullptr, nullptr, nullptr));

    // An empty payload queues an empty node, discarded when the low end is read.
    ASSERT_TRUE(q.Insert(nullptr, 0, 8, 96, 0, 0, 0, 0, 1));
    EXPECT_EQ(q.Count(), 2u);
    EXPECT_EQ(q.ReadySize(8), 100u);
    EXPECT_EQ(q.Count(), 1u);

    q.SetTimestampRate(0.000001);
    EXPECT_EQ(q.TimestampRate(), 1.0);
    q.SetTimestampRate(90.0);
    EXPECT_EQ(q.TimestampRate(), 90.0);
}
