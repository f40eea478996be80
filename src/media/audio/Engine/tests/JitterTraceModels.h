#pragma once
// Seeded network traces of 20 ms packets: Gilbert-Elliott loss, Gaussian or Pareto delay, delay spikes and a sender
// clock that runs fast or slow. The jitter buffer's tests and its bench play the same traces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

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

inline const NetworkModel kJitterTraceModels[] = {
    {"clean", 0.0, 1.0, 0.0, 40, 2, false, 0.0, 1.0, 0},
    {"gauss_jitter", 0.01, 0.5, 0.3, 60, 15, false, 0.0, 1.0, 100},
    {"pareto_bursty", 0.03, 0.3, 0.6, 40, 8, true, 0.0, 1.0, 100},
    {"spikes", 0.0, 1.0, 0.0, 50, 5, false, 0.02, 1.0, 100},
    {"sender_fast", 0.0, 1.0, 0.0, 50, 5, false, 0.0, 0.995, 10},
    {"sender_slow", 0.0, 1.0, 0.0, 50, 5, false, 0.0, 1.005, 40},
};

// The 12-byte RTP head of a trace packet: payload type 0 (mu-law), source 0x01020304.
inline std::vector<uint8_t> TraceRtpHead(uint16_t aSequence, uint32_t aTimestamp)
{
    return {0x80,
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
}

struct TraceArrival
{
    double atMs;
    int sequence;
    double sentMs;
    std::vector<uint8_t> packet;
};

struct NetworkTrace
{
    std::vector<TraceArrival> arrivals; // in order of arrival
    int lost = 0;
};

// aPackets packets of 160 samples, sequence n at timestamp 160 n, made by aPacket from the trace's random source.
inline NetworkTrace
MakeNetworkTrace(const NetworkModel& aModel, int aPackets,
                 const std::function<std::vector<uint8_t>(uint16_t, uint32_t, std::mt19937&)>& aPacket)
{
    std::mt19937 random(20261227);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> gauss(0, 1);
    NetworkTrace trace;
    bool bad = false;
    for (int n = 0; n < aPackets; ++n) {
        bad = bad ? uniform(random) >= aModel.badToGood : uniform(random) < aModel.goodToBad;
        const double lossChance = bad ? aModel.lossInBad : 0.002;
        std::vector<uint8_t> packet = aPacket(static_cast<uint16_t>(n), static_cast<uint32_t>(n * 160), random);
        if (uniform(random) < lossChance) {
            ++trace.lost;
            continue;
        }
        double delay = aModel.meanDelayMs;
        if (aModel.pareto)
            delay += aModel.spreadMs * (std::pow(1 - uniform(random), -1.0 / 2.5) - 1);
        else
            delay += aModel.spreadMs * gauss(random);
        if (uniform(random) < aModel.spikeChance)
            delay += 300;
        const double sent = n * 20.0 * aModel.drift;
        trace.arrivals.push_back({sent + std::max(0.0, delay), n, sent, std::move(packet)});
    }
    std::stable_sort(trace.arrivals.begin(), trace.arrivals.end(),
                     [](const TraceArrival& a, const TraceArrival& b) { return a.atMs < b.atMs; });
    return trace;
}
