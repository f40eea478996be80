// The engine's jitter buffer beside speexdsp's and a fixed-depth buffer on the same seeded network traces the
// engine's tests play: per model, the share of sent packets never played (lost or late), the mean and the
// 95th-percentile delay from sending to playing a packet, and for the two buffers the time per 10 ms of sound. The
// fixed buffer plays 60 ms past the first arrival, and again at the depth that gives our mean delay on that trace,
// the fair mark for our late loss. Each packet's samples name its sequence. The time is that of playing the whole
// ten-second trace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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

// Packet n is a 100 Hz square wave whose level is the mu-law code n mod kNames, so that a concealment repeats a
// 10 ms pitch period as it would of a voice: a constant repeats at the shortest lag searched, and the playout gave a
// late packet up after one 2.5 ms expansion.
std::vector<uint8_t> NamedPacket(uint16_t aSequence, uint32_t aTimestamp, std::mt19937&)
{
    std::vector<uint8_t> packet = TraceRtpHead(aSequence, aTimestamp);
    const uint8_t code = static_cast<uint8_t>(aSequence % kNames);
    for (int i = 0; i < 160; ++i)
        packet.push_back(i % 80 < 40 ? code : static_cast<uint8_t>(code | 0x80));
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
    int PlayedCount() const
    {
        return static_cast<int>(std::count_if(playedAtMs.begin(), playedAtMs.end(), [](double t) { return t >= 0; }));
    }
    double MeanDelayMs(const NetworkTrace& aTrace) const
    {
        double delay = 0;
        for (const TraceArrival& arrival : aTrace.arrivals)
            if (playedAtMs[static_cast<size_t>(arrival.sequence)] >= 0)
                delay += playedAtMs[static_cast<size_t>(arrival.sequence)] - arrival.sentMs;
        const int played = PlayedCount();
        return played ? delay / played : 0;
    }
    double Percentile95DelayMs(const NetworkTrace& aTrace) const
    {
        std::vector<double> delays;
        for (const TraceArrival& arrival : aTrace.arrivals)
            if (playedAtMs[static_cast<size_t>(arrival.sequence)] >= 0)
                delays.push_back(playedAtMs[static_cast<size_t>(arrival.sequence)] - arrival.sentMs);
        if (delays.empty())
            return 0;
        std::sort(delays.begin(), delays.end());
        return delays[(delays.size() - 1) * 95 / 100];
    }
    void Report(benchmark::State& aState, const NetworkTrace& aTrace) const
    {
        aState.counters["late_lost_pct"] = 100.0 * (kPackets - PlayedCount()) / kPackets;
        aState.counters["net_lost_pct"] = 100.0 * aTrace.lost / kPackets;
        aState.counters["mean_delay_ms"] = MeanDelayMs(aTrace);
        aState.counters["p95_delay_ms"] = Percentile95DelayMs(aTrace);
    }
    // The time per 10 ms of the trace's sound, in ns (shown with the unit "s").
    static void ReportBlockTime(benchmark::State& aState)
    {
        aState.counters["ns_per_10ms"] = benchmark::Counter(
            kPackets * 2 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
};

// Which packets a 10 ms block played: each code that at least a quarter of its samples decode from (either sign), for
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
                if (std::abs(aBlock[i]) == std::abs(m_values[static_cast<size_t>(c)])) {
                    ++votes[static_cast<size_t>(c)];
                    break;
                }
        for (int c = 0; c < kNames; ++c)
            if (votes[static_cast<size_t>(c)] * 4 >= aCount)
                NameCode(c, aNowMs, aPlayout);
    }
    // The packet of code aCode nearest the last one named.
    void NameCode(int aCode, double aNowMs, Playout& aPlayout)
    {
        int sequence = m_last - ((m_last - aCode) % kNames + kNames) % kNames;
        if (m_last - sequence > kNames / 2)
            sequence += kNames;
        if (sequence < 0 || sequence >= kPackets)
            return;
        m_last = std::max(m_last, sequence);
        aPlayout.Played(sequence, aNowMs);
    }

private:
    std::array<int16_t, kNames> m_values{};
    int m_last = 0;
};

// What our buffer hands its decoder is played, but a packet faded in after a loss or cut by a pitch period keeps
// none of its codes in the output; the decoder names it. Such a packet counts from its decoding plus 20 ms, the most
// the sync buffer holds in front of it; one heard at full level counts from the block that names it.
constexpr double kSyncBufferMs = 20;

struct DecodeLog
{
    double nowMs = 0;
    Namer namer;
    Playout decoded;
};

int LoggingDecode(void* aInstance, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    auto* log = static_cast<DecodeLog*>(aInstance);
    if (aLength > 0)
        log->namer.NameCode(aBytes[0], log->nowMs + kSyncBufferMs, log->decoded);
    return g_ULawDecoderPlugin.decode(ULawDecoder_Instance(), aBytes, aLength, aOut, aSpeechType);
}

int LoggingConceal(void*, int16_t* aOut, int aFrames)
{
    return g_ULawDecoderPlugin.conceal(ULawDecoder_Instance(), aOut, aFrames);
}

const AudioDecoderPlugin kLoggingULaw = {LoggingDecode, LoggingConceal, g_ULawDecoderPlugin.check};

bool PlayOurs(const NetworkTrace& aTrace, Playout* aPlayout)
{
    DecodeLog log;
    Namer namer;
    Playout heard;
    JbInstance* jb = nullptr;
    if (JbCreate(&jb) != 0)
        return false;
    const JbDecoder ulaw{&kLoggingULaw, &log};
    JbInitCodec(jb, &ulaw, 8000, 0);
    size_t next = 0;
    for (int call = 0; call < kPackets * 2 + 60; ++call) {
        const double now = call * 10.0;
        log.nowMs = now;
        for (; next < aTrace.arrivals.size() && aTrace.arrivals[next].atMs <= now; ++next) {
            const std::vector<uint8_t>& p = aTrace.arrivals[next].packet;
            JbRecIn(jb, p.data(), static_cast<int>(p.size()), static_cast<uint32_t>(now * 16));
        }
        int16_t block[160];
        int length = 0;
        if (JbRecOut(jb, block, &length, nullptr) == 0)
            namer.Name(block, length, now, heard);
    }
    JbFree(jb);
    *aPlayout = Playout();
    for (size_t n = 0; n < heard.playedAtMs.size(); ++n) {
        const double at = heard.playedAtMs[n] >= 0 ? heard.playedAtMs[n] : log.decoded.playedAtMs[n];
        aPlayout->Played(static_cast<int>(n), at);
    }
    return true;
}

void Ours(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout playout;
    for (auto _ : aState) {
        if (!PlayOurs(trace, &playout)) {
            aState.SkipWithError("JbCreate");
            return;
        }
    }
    playout.Report(aState, trace);
    Playout::ReportBlockTime(aState);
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
    Playout::ReportBlockTime(aState);
}

// Packet n plays aDepthMs after the first arrival plus 20 ms per packet since the first, if it came by then.
Playout PlayFixed(const NetworkTrace& aTrace, double aDepthMs)
{
    Playout playout;
    std::vector<double> arrived(kPackets, -1);
    for (const TraceArrival& arrival : aTrace.arrivals)
        arrived[static_cast<size_t>(arrival.sequence)] = arrival.atMs;
    const TraceArrival& first = aTrace.arrivals.front();
    for (int n = 0; n < kPackets; ++n) {
        const double at = first.atMs + aDepthMs + 20.0 * (n - first.sequence);
        if (arrived[static_cast<size_t>(n)] >= 0 && arrived[static_cast<size_t>(n)] <= at)
            playout.Played(n, at);
    }
    return playout;
}

void FixedDepth(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout playout;
    for (auto _ : aState) {
        playout = PlayFixed(trace, kFixedDepthMs);
        benchmark::DoNotOptimize(playout.playedAtMs.data());
    }
    playout.Report(aState, trace);
}

// The depth whose mean delay is ours, to 0.1 ms: the mean delay grows with the depth.
void FixedAtOurDelay(benchmark::State& aState, const NetworkModel* aModel)
{
    const NetworkTrace& trace = Trace(*aModel);
    Playout ours;
    if (!PlayOurs(trace, &ours)) {
        aState.SkipWithError("JbCreate");
        return;
    }
    const double target = ours.MeanDelayMs(trace);
    Playout playout;
    double depth = 0;
    for (auto _ : aState) {
        double low = 0, high = 1000;
        while (high - low > 0.1) {
            depth = (low + high) / 2;
            playout = PlayFixed(trace, depth);
            (playout.MeanDelayMs(trace) < target ? low : high) = depth;
        }
    }
    playout.Report(aState, trace);
    aState.counters["depth_ms"] = depth;
}

const bool kRegistered = [] {
    for (const NetworkModel& model : kJitterTraceModels) {
        benchmark::RegisterBenchmark((std::string("Jitter_Ours/") + model.name).c_str(), Ours, &model);
        benchmark::RegisterBenchmark((std::string("Jitter_Speexdsp/") + model.name).c_str(), Speex, &model);
        benchmark::RegisterBenchmark((std::string("Jitter_FixedDepth60ms/") + model.name).c_str(), FixedDepth, &model);
        benchmark::RegisterBenchmark((std::string("Jitter_FixedAtOurDelay/") + model.name).c_str(), FixedAtOurDelay,
                                     &model);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
