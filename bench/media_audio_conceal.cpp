// The mixing channel's packet-loss concealment beside spandsp's on speech at 8 kHz: runs of 1 to 6 lost 10 ms
// frames (10 to 60 ms), one run every 250 ms. Counters: the SNR in dB over the lost frames and the frame after each
// run (where the good signal is joined again), against the speech that was lost, and µs per 10 ms frame over the
// whole pass. Ours plays good frames a quarter of the longest pitch period late (Delay()), so its output is read
// that much later; spandsp's is not delayed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/plc.h>
}

#include "PlcState.h"
#include "media_audio_speech.h"

namespace {

constexpr int kRate = 8000;
constexpr size_t kFrame = 80;
constexpr size_t kRunEvery = 25; // frames

const std::vector<int16_t>& Speech()
{
    static const std::vector<int16_t> speech = [] {
        std::vector<int16_t> s = BenchSpeech("en",
                                             "The quarterly figures are ready. Please look at the second page before "
                                             "our meeting, and bring the northern numbers with you.",
                                             kRate, kFrame);
        std::vector<int16_t> t = BenchSpeech("en+f3",
                                             "I have read them already. They look a little low, but I think the "
                                             "summer will bring them back.",
                                             kRate, kFrame);
        s.insert(s.end(), t.begin(), t.end());
        return s;
    }();
    return speech;
}

bool Lost(size_t aFrame, size_t aRun)
{
    return aFrame >= kRunEvery && aFrame % kRunEvery < aRun;
}

// Signal to error over each run and the frame after it; aDelay: how late the output plays the input.
double LossSnr(const std::vector<int16_t>& aIn, const std::vector<int16_t>& aOut, size_t aRun, size_t aDelay)
{
    double signal = 0;
    double error = 0;
    for (size_t f = 0; f < aIn.size() / kFrame; ++f) {
        if (!Lost(f, aRun) && !(f > 0 && Lost(f - 1, aRun)))
            continue;
        for (size_t i = f * kFrame; i < (f + 1) * kFrame && i + aDelay < aOut.size(); ++i) {
            const double s = aIn[i];
            const double e = aOut[i + aDelay] - s;
            signal += s * s;
            error += e * e;
        }
    }
    return 10 * std::log10(signal / std::max(error, 1.0));
}

template <class F>
void Conceal(benchmark::State& aState, size_t aDelay, F&& aPass)
{
    const std::vector<int16_t>& in = Speech();
    if (in.empty()) {
        aState.SkipWithError("espeak-ng and sox are needed");
        return;
    }
    const size_t run = static_cast<size_t>(aState.range(0));
    std::vector<int16_t> out(in.size(), 0);
    for (auto _ : aState) {
        aPass(in, out, run);
        benchmark::DoNotOptimize(out.data());
    }
    aState.counters["loss_ms"] = static_cast<double>(run * 10);
    aState.counters["SNR_dB"] = LossSnr(in, out, run, aDelay);
    aState.counters["us_per_10ms"] =
        benchmark::Counter(static_cast<double>(in.size() / kFrame) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Conceal_Ours(benchmark::State& aState)
{
    PlcState probe;
    probe.Init(kRate);
    Conceal(aState, static_cast<size_t>(probe.Delay()),
            [](const std::vector<int16_t>& aIn, std::vector<int16_t>& aOut, size_t aRun) {
                PlcState plc;
                plc.Init(kRate);
                for (size_t f = 0; f < aIn.size() / kFrame; ++f) {
                    int16_t* frame = aOut.data() + f * kFrame;
                    if (Lost(f, aRun)) {
                        plc.Conceal(frame);
                    } else {
                        std::memcpy(frame, aIn.data() + f * kFrame, kFrame * sizeof(int16_t));
                        plc.AddToHistory(frame);
                    }
                }
            });
}

void Conceal_Spandsp(benchmark::State& aState)
{
    Conceal(aState, 0, [](const std::vector<int16_t>& aIn, std::vector<int16_t>& aOut, size_t aRun) {
        plc_state_t* plc = plc_init(nullptr);
        for (size_t f = 0; f < aIn.size() / kFrame; ++f) {
            int16_t* frame = aOut.data() + f * kFrame;
            if (Lost(f, aRun)) {
                plc_fillin(plc, frame, kFrame);
            } else {
                std::memcpy(frame, aIn.data() + f * kFrame, kFrame * sizeof(int16_t));
                plc_rx(plc, frame, kFrame);
            }
        }
        plc_free(plc);
    });
}

BENCHMARK(Conceal_Ours)->DenseRange(1, 6);
BENCHMARK(Conceal_Spandsp)->DenseRange(1, 6);

} // namespace

BENCHMARK_MAIN();
