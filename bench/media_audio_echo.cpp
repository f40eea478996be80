// The record chain's echo canceller (the engine's far-end queue before speexdsp's canceller, then the engine's
// preprocessor with the canceller attached) on an acoustic loopback: far-end speech played and heard back at half
// gain 40 ms later, with a silent near end and with a near-end talker (double talk). Beside it raw speexdsp given
// the far end played in the same 10 ms (and, second argument 1, the far end delayed as the echo is), and webrtc's
// audio processing (echo canceller and noise suppression) told the 40 ms delay. Counters: ERLE in dB after the first
// two seconds (mean, lowest and highest over the rooms), µs per 10 ms frame. Then noise suppression
// alone on speech under white noise (5 dB SNR): the gain in segmental SNR of ours and of webrtc's.
//
// The speech comes from espeak-ng and sox (media_audio_speech.h), sox in its repeatable mode, since its
// dither is otherwise seeded from the time, and the canceller in double talk is sensitive to the far end's lowest bit
// (one dither against another moved its ERLE by up to 10 dB). For that reason each figure is the mean over several
// rooms, each with its own room noise and its own dither of the far end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
}

#include "SpeexEchoQueue.h"
#include "SpeexPreprocessor.h"
#include "media_audio_speech.h"
#include "webrtc/modules/audio_processing/include/audio_processing.h"
#include "webrtc/modules/interface/module_common_types.h"

namespace {

constexpr int kRate = 16000;
constexpr int kFrame = 160;
constexpr int kDelayFrames = 4; // 40 ms
constexpr float kEchoGain = 0.5f;
constexpr size_t kSettle = 200; // frames (2 s) before ERLE counts

std::vector<int16_t> Speak(const char* aVoice, const char* aText)
{
    return BenchSpeech(aVoice, aText, kRate, kFrame);
}

struct Loopback
{
    std::vector<int16_t> far;
    std::vector<int16_t> echo;
    std::vector<int16_t> talker; // near-end speech, zeros when silent
    std::vector<int16_t> near; // echo + talker + a little room noise
    size_t Frames() const { return far.size() / kFrame; }
};

constexpr int kRooms = 6; // room noises, each its own seed

const Loopback& Scene(bool aDoubleTalk, int aRoom = 0)
{
    static Loopback scenes[2][kRooms];
    static bool made[2][kRooms] = {};
    Loopback& scene = scenes[aDoubleTalk][aRoom];
    if (made[aDoubleTalk][aRoom])
        return scene;
    made[aDoubleTalk][aRoom] = true;
    static const std::vector<int16_t> far =
        Speak("en", "The quarterly figures are ready. Please look at the second page before our meeting, and "
                    "tell me whether the numbers for the northern region look right to you. We should also talk "
                    "about the travel budget and the new schedule for the spring.");
    static const std::vector<int16_t> talker =
        Speak("en+f3", "I have read them already. The northern numbers look a little low, but I think the "
                       "schedule is fine as it is.");
    std::mt19937 noise(static_cast<unsigned>(7 + aRoom));
    // Each room but the first hears the far end with a dither of its own in the lowest bit.
    std::uniform_int_distribution<int> dither(aRoom == 0 ? 0 : -1, aRoom == 0 ? 0 : 1);
    scene.far.resize(far.size());
    for (size_t i = 0; i < far.size(); ++i)
        scene.far[i] = static_cast<int16_t>(std::clamp(far[i] + dither(noise), -32768, 32767));
    scene.echo.assign(far.size(), 0);
    for (size_t i = kDelayFrames * kFrame; i < far.size(); ++i)
        scene.echo[i] = static_cast<int16_t>(kEchoGain * scene.far[i - kDelayFrames * kFrame]);
    scene.talker.assign(far.size(), 0);
    if (aDoubleTalk) {
        // The near talker starts after the canceller settled, at a third of the far end's loudness.
        size_t start = kSettle * kFrame;
        for (size_t i = 0; i < talker.size() && start + i < far.size(); ++i)
            scene.talker[start + i] = static_cast<int16_t>((talker[i] + dither(noise)) / 3);
    }
    std::uniform_int_distribution<int> room(-30, 30);
    scene.near.resize(far.size());
    for (size_t i = 0; i < far.size(); ++i)
        scene.near[i] = static_cast<int16_t>(std::clamp(scene.echo[i] + scene.talker[i] + room(noise), -32768, 32767));
    return scene;
}

// ERLE over the settled part: the echo's energy against what is left of it, in the 10 ms frames where the near
// talker pauses (in double talk the canceller must keep going there without diverging).
double Erle(const Loopback& aScene, const std::vector<int16_t>& aOut)
{
    double echo = 0, left = 0;
    for (size_t at = kSettle * kFrame; at + kFrame <= aOut.size(); at += kFrame) {
        double talk = 0;
        for (size_t i = at; i < at + kFrame; ++i)
            talk += std::abs(aScene.talker[i]);
        if (talk > 0)
            continue;
        for (size_t i = at; i < at + kFrame; ++i) {
            echo += static_cast<double>(aScene.echo[i]) * aScene.echo[i];
            left += static_cast<double>(aOut[i]) * aOut[i];
        }
    }
    return left > 0 ? 10 * std::log10(echo / left) : 99;
}

void Report(benchmark::State& aState, size_t aFrames, double aErle)
{
    aState.counters["ERLE_dB"] = aErle;
    aState.counters["us_per_10ms"] =
        benchmark::Counter(static_cast<double>(aFrames) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Configure(SpeexPreprocessState* aState)
{
    // Voice detection stays off, as speexdsp starts.
    int on = 1;
    int off = 0;
    speex_preprocess_ctl(aState, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(aState, SPEEX_PREPROCESS_SET_AGC, &off);
}

// Runs aCancel (scene, output) over the scene of every room: the mean ERLE and its spread.
template <class F>
void EachRoom(benchmark::State& aState, F&& aCancel)
{
    const bool doubleTalk = aState.range(0) != 0;
    if (Scene(doubleTalk).far.empty()) {
        aState.SkipWithError("espeak-ng and sox are needed");
        return;
    }
    // The rooms are made and the outputs sized before timing (each canceller writes every frame), so that the
    // first benchmark to run is not charged with them.
    std::vector<int16_t> out[kRooms];
    for (int room = 0; room < kRooms; ++room)
        out[room].assign(Scene(doubleTalk, room).near.size(), 0);
    for (auto _ : aState) {
        for (int room = 0; room < kRooms; ++room)
            aCancel(Scene(doubleTalk, room), out[room]);
    }
    double sum = 0;
    double low = 99;
    double high = -99;
    for (int room = 0; room < kRooms; ++room) {
        const double erle = Erle(Scene(doubleTalk, room), out[room]);
        sum += erle;
        low = std::min(low, erle);
        high = std::max(high, erle);
    }
    Report(aState, Scene(doubleTalk).Frames() * kRooms, sum / kRooms);
    aState.counters["ERLE_min_dB"] = low;
    aState.counters["ERLE_max_dB"] = high;
}

// Second argument: which of a period's two frames reaches the record thread first; the engine takes them in the
// order they come. 0: the played far end, so the queue pairs each capture frame with the far end 30 ms earlier;
// 1: the captured frame, so the pairing is 40 ms, the echo's own delay.
void Echo_Ours(benchmark::State& aState)
{
    const bool captureFirst = aState.range(1) != 0;
    EachRoom(aState, [captureFirst](const Loopback& aScene, std::vector<int16_t>& aOut) {
        SpeexPreprocessor* pre = SpeexPreprocessor::Create(kFrame, kRate);
        SpeexEchoQueue* echo = nullptr;
        pre->Control(SE_PREPROCESS_CREATE_ECHO, &echo);
        int on = 1;
        int off = 0;
        pre->Control(SPEEX_PREPROCESS_SET_DENOISE, &on);
        pre->Control(SPEEX_PREPROCESS_SET_AGC, &off);
        for (size_t f = 0; f < aScene.Frames(); ++f) {
            const size_t at = f * kFrame;
            if (!captureFirst)
                echo->Push(aScene.far.data() + at);
            int16_t* frame = aOut.data() + at;
            if (echo->Cancel(aScene.near.data() + at, frame) == 0)
                std::memcpy(frame, aScene.near.data() + at, kFrame * 2);
            pre->Run(frame, nullptr);
            if (captureFirst)
                echo->Push(aScene.far.data() + at);
        }
        delete pre;
    });
}

void Echo_RawSpeexdsp(benchmark::State& aState)
{
    const bool delayed = aState.range(1) != 0;
    EachRoom(aState, [delayed](const Loopback& aScene, std::vector<int16_t>& aOut) {
        SpeexEchoState* echo = speex_echo_state_init(kFrame, kRate * 256 / 1000);
        int rate = kRate;
        speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        SpeexPreprocessState* pre = speex_preprocess_state_init(kFrame, kRate);
        speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
        Configure(pre);
        static const std::vector<int16_t> kSilence(kFrame, 0);
        for (size_t f = 0; f < aScene.Frames(); ++f) {
            const size_t at = f * kFrame;
            // Delayed: the far end as the echo carries it, 40 ms late (zeros before it starts).
            const int16_t* farFrame = aScene.far.data() + at;
            if (delayed)
                farFrame = f < kDelayFrames ? kSilence.data() : aScene.far.data() + at - kDelayFrames * kFrame;
            speex_echo_cancellation(echo, aScene.near.data() + at, farFrame, aOut.data() + at);
            speex_preprocess_run(pre, aOut.data() + at);
        }
        speex_preprocess_state_destroy(pre);
        speex_echo_state_destroy(echo);
    });
}

void Frame(webrtc::AudioFrame& aFrame, const int16_t* aSamples)
{
    aFrame.sample_rate_hz_ = kRate;
    aFrame.num_channels_ = 1;
    aFrame.samples_per_channel_ = kFrame;
    std::memcpy(aFrame.data_, aSamples, kFrame * 2);
}

void Echo_Webrtc(benchmark::State& aState)
{
    EachRoom(aState, [](const Loopback& aScene, std::vector<int16_t>& aOut) {
        std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
        apm->echo_cancellation()->enable_drift_compensation(false);
        apm->echo_cancellation()->Enable(true);
        apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
        apm->noise_suppression()->Enable(true);
        webrtc::AudioFrame far;
        webrtc::AudioFrame near;
        for (size_t f = 0; f < aScene.Frames(); ++f) {
            const size_t at = f * kFrame;
            Frame(far, aScene.far.data() + at);
            apm->ProcessReverseStream(&far);
            Frame(near, aScene.near.data() + at);
            apm->set_stream_delay_ms(40);
            apm->ProcessStream(&near);
            std::memcpy(aOut.data() + at, near.data_, kFrame * 2);
        }
    });
}

// Segmental SNR (10 ms segments, each held to -10 .. 35 dB) of aSignal against the clean speech, over the segments
// where the speech is heard, at the lag (0 .. 30 ms) that fits best.
double SegmentalSnr(const std::vector<int16_t>& aClean, const std::vector<int16_t>& aSignal)
{
    double best = -100;
    for (size_t lag = 0; lag <= 480; lag += 16) {
        double sum = 0;
        int segments = 0;
        for (size_t at = 0; at + kFrame + lag <= aSignal.size(); at += kFrame) {
            double speech = 0, error = 0;
            for (size_t i = 0; i < kFrame; ++i) {
                double s = aClean[at + i];
                double e = aSignal[at + i + lag] - s;
                speech += s * s;
                error += e * e;
            }
            if (speech < kFrame * 300.0 * 300.0)
                continue;
            sum += std::clamp(10 * std::log10(speech / std::max(error, 1.0)), -10.0, 35.0);
            ++segments;
        }
        if (segments)
            best = std::max(best, sum / segments);
    }
    return best;
}

struct NoisySpeech
{
    std::vector<int16_t> clean;
    std::vector<int16_t> noisy;
    double noisySnr = 0;
};

const NoisySpeech& Noisy()
{
    static NoisySpeech scene;
    static bool made = false;
    if (made)
        return scene;
    made = true;
    scene.clean = Scene(false).far;
    double power = 0;
    for (int16_t s : scene.clean)
        power += static_cast<double>(s) * s;
    power /= std::max<size_t>(scene.clean.size(), 1);
    double noiseRms = std::sqrt(power / std::pow(10.0, 0.5)); // 5 dB
    std::mt19937 random(11);
    std::normal_distribution<double> white(0.0, noiseRms);
    scene.noisy.resize(scene.clean.size());
    for (size_t i = 0; i < scene.clean.size(); ++i)
        scene.noisy[i] = static_cast<int16_t>(std::clamp(scene.clean[i] + white(random), -32768.0, 32767.0));
    scene.noisySnr = SegmentalSnr(scene.clean, scene.noisy);
    return scene;
}

void Denoise_Ours(benchmark::State& aState)
{
    const NoisySpeech& scene = Noisy();
    if (scene.clean.empty()) {
        aState.SkipWithError("espeak-ng and sox are needed");
        return;
    }
    std::vector<int16_t> out;
    for (auto _ : aState) {
        out = scene.noisy;
        SpeexPreprocessor* pre = SpeexPreprocessor::Create(kFrame, kRate);
        int on = 1;
        int off = 0;
        pre->Control(SPEEX_PREPROCESS_SET_DENOISE, &on);
        pre->Control(SPEEX_PREPROCESS_SET_AGC, &off);
        for (size_t at = 0; at + kFrame <= out.size(); at += kFrame)
            pre->Run(out.data() + at, nullptr);
        delete pre;
    }
    aState.counters["segSNR_gain_dB"] = SegmentalSnr(scene.clean, out) - scene.noisySnr;
    Report(aState, out.size() / kFrame, 0);
    aState.counters.erase("ERLE_dB");
}

void Denoise_Webrtc(benchmark::State& aState)
{
    const NoisySpeech& scene = Noisy();
    if (scene.clean.empty()) {
        aState.SkipWithError("espeak-ng and sox are needed");
        return;
    }
    std::vector<int16_t> out(scene.noisy.size());
    for (auto _ : aState) {
        std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
        apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
        apm->noise_suppression()->Enable(true);
        webrtc::AudioFrame frame;
        for (size_t at = 0; at + kFrame <= out.size(); at += kFrame) {
            Frame(frame, scene.noisy.data() + at);
            apm->ProcessStream(&frame);
            std::memcpy(out.data() + at, frame.data_, kFrame * 2);
        }
    }
    aState.counters["segSNR_gain_dB"] = SegmentalSnr(scene.clean, out) - scene.noisySnr;
    Report(aState, out.size() / kFrame, 0);
    aState.counters.erase("ERLE_dB");
}

} // namespace

// First argument: 0 silent near end, 1 double talk.
BENCHMARK(Echo_Ours)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Echo_RawSpeexdsp)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Echo_Webrtc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_Webrtc)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
