/*
 * Replays simulated network traces through the jitter buffer on a 10 ms clock and judges the
 * result by counters. A trace model yields packets with arrival times; on every tick the loop
 * hands in the packets that are due, takes out one block and then reads the statistics, in that
 * order. The totals are compared at the end with limits that grow with the number of packets the
 * trace lost.
 */
#include "JitterBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "AudioDecoder.h"
#include "G711.h"
#include "JitterTraceModels.h"

namespace {

// 160 samples are 20 ms at the 8000 Hz the buffer is set up with, so one packet supplies two
// output blocks of 80.
constexpr int kTraceFrame = 160;

// The tone's phase comes from the timestamp, so consecutive packets join into one wave of 57
// samples a period and a gap or a stretch stands out. The peak of 6000 plus noise of deviation 300
// stays far below the 16-bit limit.
std::vector<uint8_t> TracePacket(uint16_t aSequence, uint32_t aTimestamp, std::mt19937& aRandom)
{
    std::vector<uint8_t> packet = TraceRtpHead(aSequence, aTimestamp);
    std::vector<int16_t> pcm(kTraceFrame);
    std::normal_distribution<double> noise(0, 300);
    for (int i = 0; i < kTraceFrame; ++i)
        pcm[static_cast<size_t>(i)] =
            static_cast<int16_t>(6000 * std::sin(2 * 3.14159265358979 * (aTimestamp + i) / 57.0) + noise(aRandom));
    std::vector<uint8_t> bytes(kTraceFrame);
    G711_EncodeULaw(bytes.data(), pcm.data(), kTraceFrame);
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    return packet;
}

class JitterTrace : public ::testing::TestWithParam<NetworkModel>
{};

TEST_P(JitterTrace, PlaysEveryBlockWithBoundedDelay)
{
    const NetworkModel& model = GetParam();
    const int packets = 500;
    const NetworkTrace trace = MakeNetworkTrace(model, packets, TracePacket);
    const std::vector<TraceArrival>& arrivals = trace.arrivals;
    const int lost = trace.lost;

    JbInstance* jb = nullptr;
    ASSERT_EQ(0, JbCreate(&jb));
    const JbDecoder ulaw{&g_ULawDecoderPlugin, ULawDecoder_Instance()};
    ASSERT_EQ(0, JbInitCodec(jb, &ulaw, 8000, 0));
    size_t next = 0;
    int quiet = 0;
    int expanded = 0;
    int accelerated = 0;
    int decisions = 0;
    int counted = 0;
    int maxStored = 0;
    // Two calls for each 20 ms packet, plus 60 calls (600 ms) for packets that arrive late: 1060
    // in all.
    const int calls = packets * 2 + 60;
    for (int call = 0; call < calls; ++call) {
        const double now = call * 10.0;
        while (next < arrivals.size() && arrivals[next].atMs <= now) {
            const std::vector<uint8_t>& p = arrivals[next].packet;
            // A packet goes in on the first tick at or after its arrival, stamped with that tick
            // in 16 units a millisecond: one due at 23 ms enters at 30 ms as 480.
            JbRecIn(jb, p.data(), static_cast<int>(p.size()), static_cast<uint32_t>(now * 16));
            ++next;
        }
        int16_t block[160];
        int length = 0;
        ASSERT_EQ(0, JbRecOut(jb, block, &length, nullptr));
        ASSERT_EQ(80, length) << call;
        JbStatistics stats{};
        JbGetStatistics(jb, &stats);
        maxStored = std::max(maxStored, stats.storedPackets);
        // Leaves out the first 21 calls, while the buffer fills, and the time after the last
        // arrival, when running dry is expected.
        const bool flowing = call > 20 && next < arrivals.size();
        // The mode stays readable between decisions, so it is counted only when the decision
        // counter has moved; otherwise one decision spanning two blocks would count twice.
        if (stats.decisions != decisions && flowing) {
            expanded += stats.mode == 1 || stats.mode == 5;
            accelerated += stats.mode == 3 || stats.mode == 6;
            ++counted;
        }
        decisions = stats.decisions;
        if (flowing)
            quiet += JbGetOutputType(jb) == 2;
    }
    JbFree(jb);
    RecordProperty("lost_packets", lost);
    RecordProperty("expansion_share_permille", counted ? expanded * 1000 / counted : 0);
    RecordProperty("acceleration_share_permille", counted ? accelerated * 1000 / counted : 0);
    // Quiet stretches only where the network lost a run of packets: each lost 20 ms covers at most two blocks.
    EXPECT_LE(quiet, 2 * lost + 2 * 30) << model.name;
    // The delay stays bounded: the store never holds a second of sound.
    EXPECT_LE(maxStored, 50) << model.name;
    // Concealment follows loss and late arrival, not steady flow: a lost 20 ms is a few pitch periods.
    EXPECT_LE(expanded, 6 * lost + model.expansionAllowance) << model.name;
}

INSTANTIATE_TEST_SUITE_P(Models, JitterTrace, ::testing::ValuesIn(kJitterTraceModels),
                         [](const ::testing::TestParamInfo<NetworkModel>& aInfo) { return aInfo.param.name; });

} // namespace
