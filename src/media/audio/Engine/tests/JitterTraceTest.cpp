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

namespace {

constexpr int kTraceFrame = 160;

struct NetworkModel
{
    const char* name;
    double goodToBad; // Gilbert-Elliott transitions per packet
    double badToGood;
    double lossInBad;
    double meanDelayMs;
    double spreadMs; // Gaussian sigma, or the Pareto scale when pareto
    bool pareto;
    double spikeChance; // a delay spike of 300 ms
    double drift; // sender clock rate against ours
    int expansionAllowance; // for late arrivals
};

struct TraceArrival
{
    double atMs;
    std::vector<uint8_t> packet;
};

std::vector<uint8_t> TracePacket(uint16_t aSequence, uint32_t aTimestamp, std::mt19937& aRandom)
{
    std::vector<uint8_t> packet = {0x80,
                                   0,
                                   static_cast<uint8_t>(aSequence >> 8),
                                   static_cast<uint8_t>(aSequence),
                                   static_cast<uint8_t>(aTimestamp >> 24),
                                   static_cast<uint8_t>(aTimestamp >> 16),
                                   static_cast<uint8_t>(aTimestamp >> 8),
                                   static_cast<uint8_t>(aTimestamp),
                                   1,
                                   2,
                                   3,
                                   4};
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
    std::mt19937 random(20261227);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> gauss(0, 1);

    // Ten seconds of 20 ms packets through the network.
    std::vector<TraceArrival> arrivals;
    bool bad = false;
    int lost = 0;
    const int packets = 500;
    for (int n = 0; n < packets; ++n) {
        bad = bad ? uniform(random) >= model.badToGood : uniform(random) < model.goodToBad;
        const double lossChance = bad ? model.lossInBad : 0.002;
        std::vector<uint8_t> packet =
            TracePacket(static_cast<uint16_t>(n), static_cast<uint32_t>(n * kTraceFrame), random);
        if (uniform(random) < lossChance) {
            ++lost;
            continue;
        }
        double delay = model.meanDelayMs;
        if (model.pareto)
            delay += model.spreadMs * (std::pow(1 - uniform(random), -1.0 / 2.5) - 1);
        else
            delay += model.spreadMs * gauss(random);
        if (uniform(random) < model.spikeChance)
            delay += 300;
        arrivals.push_back({n * 20.0 * model.drift + std::max(0.0, delay), std::move(packet)});
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const TraceArrival& a, const TraceArrival& b) { return a.atMs < b.atMs; });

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
    const int calls = packets * 2 + 60;
    for (int call = 0; call < calls; ++call) {
        const double now = call * 10.0;
        while (next < arrivals.size() && arrivals[next].atMs <= now) {
            const std::vector<uint8_t>& p = arrivals[next].packet;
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
        const bool flowing = call > 20 && next < arrivals.size();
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

const NetworkModel kTraceModels[] = {
    {"clean", 0.0, 1.0, 0.0, 40, 2, false, 0.0, 1.0, 0},
    {"gauss_jitter", 0.01, 0.5, 0.3, 60, 15, false, 0.0, 1.0, 100},
    {"pareto_bursty", 0.03, 0.3, 0.6, 40, 8, true, 0.0, 1.0, 100},
    {"spikes", 0.0, 1.0, 0.0, 50, 5, false, 0.02, 1.0, 100},
    {"sender_fast", 0.0, 1.0, 0.0, 50, 5, false, 0.0, 0.995, 10},
    {"sender_slow", 0.0, 1.0, 0.0, 50, 5, false, 0.0, 1.005, 40},
};

INSTANTIATE_TEST_SUITE_P(Models, JitterTrace, ::testing::ValuesIn(kTraceModels),
                         [](const ::testing::TestParamInfo<NetworkModel>& aInfo) { return aInfo.param.name; });

} // namespace
