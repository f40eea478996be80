// The engine's jitter buffer beside speexdsp's and a fixed-depth buffer (60 ms past the first arrival) on the same
// seeded network traces the engine's tests play. Each packet's samples name its sequence, so what each buffer
// played is read back from its output: per model, the share of sent packets never played (lost or late) and the
// mean delay from sending to playing a packet. The time is that of playing the whole ten-second trace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <speex/speex_jitter.h>
}

#include "AudioDecoder.h"
#include "G711.h"
#include "JitterBuffer.h"
#include "JitterTraceModels.h"

namespace {

constexpr int kPackets = 500;
constexpr int kNames = 112; // mu-law codes 0..111, far from silence and each a sample value of its own
constexpr double kFixedDepthMs = 60;

// Every sample of packet n is the mu-law code n mod kNames.
std::vector<uint8_t> NamedPacket(uint16_t aSequence, uint32_t aTimestamp, std::mt19937&)
{
    std::vector<uint8_t> packet = TraceRtpHead(aSequence, aTimestamp);
    packet.resize(12 + 160, static_cast<uint8_t>(aSequence % kNames));
    return packet;
}

const NetworkTrace& Trace(const NetworkModel& aModel)
{
    static std::vector<NetworkTrace> traces;
    const size_t index = static_cast<size_t>(&aModel - kJitterTraceModels);
    if (traces.empty())
        for (const NetworkModel& model : kJitterTraceModels)
            traces.push_back(MakeNetworkTrace(model, kPackets, NamedPacket));
    return traces[index];
}

// What was played: each packet's first playing time.
struct Playout
{
    std::vector<double> playedAtMs = std::vector<double>(kPackets, -1);
    void Played(int aSequence, double aNowMs)
    {
        if (aSequence >= 0 && aSequence < kPackets && playedAtMs[static_cast<size_t>(aSequence)] < 0)
            playedAtMs[static_cast<size_t>(aSequence)] = aNowMs;
    }
    void Report(benchmark::State& aState, const NetworkTrace& aTrace) const
    {
        std::vector<double> sent(kPackets, 0);
        for (const TraceArrival& arrival : aTrace.arrivals)
            sent[static_cast<size_t>(arrival.sequence)] = arrival.sentMs;
        int played = 0;
        double delay = 0;
        for (size_t n = 0; n < playedAtMs.size(); ++n)
            if (playedAtMs[n] >= 0) {
                ++played;
                delay += playedAtMs[n] - sent[n];
            }
        aState.counters["late_lost_pct"] = 100.0 * (kPackets - played) / kPackets;
        aState.counters["net_lost_pct"] = 100.0 * aTrace.lost / kPackets;
        aState.counters["mean_delay_ms"] = played ? delay / played : 0;
    }
};

// Which packets a 10 ms block played: each code that at least a quarter of its samples decode from, taken for
// the packet of that code nearest the last one named. Stretching may cut a packet to a third of its samples, so
// a packet counts as played with its first such block.
class Namer
{
public:
    Namer()
    {
        std::array<uint8_t, kNames> codes{};
        for (int i = 0; i < kNames; ++i)
            codes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        G711_DecodeULaw(m_values.data(), codes.data(), kNames);
    }
    void Name(const int16_t* aBlock, int aCount, double aNowMs, Playout& aPlayout)
    {
        std::array<int, kNames> votes{};
        for (int i = 0; i < aCount; ++i)
            for (int c = 0; c < kNames; ++c)
                if (aBlock[i] == m_values[static_cast<size_t>(c)]) {
                    ++votes[static_cast<size_t>(c)];
                    break;
                }
        for (int c = 0; c < kNames; ++c) {
            if (votes[static_cast<size_t>(c)] * 4 < aCount)
                continue;
            int sequence = m_last - ((m_last - c) % kNames + kNames) % kNames;
            if (m_last - sequence > kNames / 2)
                sequence += kNames;
            if (sequence < 0 || sequence >= kPackets)
                continue;
            m_last = std::max(m_last, sequence);
            aPlayout.Played(sequence, aNowMs);
        }
    }

private:
    std::array<int16_t, kNames> m_values{};
    int m_last = 0;
};

void Ours(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout playout;
    for (auto _ : aState) {
        playout = Playout();
        Namer namer;
        JbInstance* jb = nullptr;
        if (JbCreate(&jb) != 0) {
            aState.SkipWithError("JbCreate");
            return;
        }
        const JbDecoder ulaw{&g_ULawDecoderPlugin, ULawDecoder_Instance()};
        JbInitCodec(jb, &ulaw, 8000, 0);
        size_t next = 0;
        for (int call = 0; call < kPackets * 2 + 60; ++call) {
            const double now = call * 10.0;
            for (; next < trace.arrivals.size() && trace.arrivals[next].atMs <= now; ++next) {
                const std::vector<uint8_t>& p = trace.arrivals[next].packet;
                JbRecIn(jb, p.data(), static_cast<int>(p.size()), static_cast<uint32_t>(now * 16));
            }
            int16_t block[160];
            int length = 0;
            if (JbRecOut(jb, block, &length, nullptr) == 0)
                namer.Name(block, length, now, playout);
        }
        JbFree(jb);
    }
    playout.Report(aState, trace);
}

void Speex(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout playout;
    for (auto _ : aState) {
        playout = Playout();
        JitterBuffer* jb = jitter_buffer_init(160);
        size_t next = 0;
        for (int call = 0; call < kPackets + 30; ++call) {
            const double now = call * 20.0;
            for (; next < trace.arrivals.size() && trace.arrivals[next].atMs <= now; ++next) {
                const TraceArrival& arrival = trace.arrivals[next];
                JitterBufferPacket packet{};
                packet.data = reinterpret_cast<char*>(const_cast<uint8_t*>(arrival.packet.data()) + 12);
                packet.len = 160;
                packet.timestamp = static_cast<spx_uint32_t>(arrival.sequence * 160);
                packet.span = 160;
                packet.sequence = static_cast<spx_uint16_t>(arrival.sequence);
                jitter_buffer_put(jb, &packet);
            }
            char data[160];
            JitterBufferPacket out{};
            out.data = data;
            out.len = sizeof(data);
            spx_int32_t offset = 0;
            if (jitter_buffer_get(jb, &out, 160, &offset) == JITTER_BUFFER_OK)
                playout.Played(static_cast<int>(out.timestamp / 160), now);
            jitter_buffer_tick(jb);
        }
        jitter_buffer_destroy(jb);
    }
    playout.Report(aState, trace);
}

// Packet n plays kFixedDepthMs after the first arrival plus 20 ms per packet since the first, if it came by then.
void FixedDepth(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout playout;
    for (auto _ : aState) {
        playout = Playout();
        std::vector<double> arrived(kPackets, -1);
        for (const TraceArrival& arrival : trace.arrivals)
            arrived[static_cast<size_t>(arrival.sequence)] = arrival.atMs;
        const TraceArrival& first = trace.arrivals.front();
        for (int n = 0; n < kPackets; ++n) {
            const double at = first.atMs + kFixedDepthMs + 20.0 * (n - first.sequence);
            if (arrived[static_cast<size_t>(n)] >= 0 && arrived[static_cast<size_t>(n)] <= at)
                playout.Played(n, at);
        }
        benchmark::DoNotOptimize(playout.playedAtMs.data());
    }
    playout.Report(aState, trace);
}

const bool kRegistered = [] {
    for (const NetworkModel& model : kJitterTraceModels) {
        benchmark::RegisterBenchmark((std::string("Jitter_Ours/") + model.name).c_str(), Ours, &model);
        benchmark::RegisterBenchmark((std::string("Jitter_Speexdsp/") + model.name).c_str(), Speex, &model);
        benchmark::RegisterBenchmark((std::string("Jitter_FixedDepth60ms/") + model.name).c_str(), FixedDepth, &model);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
