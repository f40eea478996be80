// The mixing channel's sum of 16 channels' 10 ms blocks (at 16 and 32 kHz, quiet enough to add up and loud enough
// to be scaled down to full scale), beside the plain sum that clips each sample, as a simple mixer would; and a
// whole 10 ms cycle of 16 received G.711 streams: each jitter buffer's block (a 20 ms packet in every second
// cycle), then the sum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "AudioDecoder.h"
#include "AudioMix.h"
#include "G711.h"
#include "JitterBuffer.h"

namespace {

// Fixes the length of every pointer array below and bounds each loop over channels.
constexpr int kChannels = 16;

// The pointers refer to the heap storage of the inner vectors. Moving a Blocks keeps them valid,
// but a copy would still point into the source's samples.
struct Blocks
{
    std::vector<std::vector<int16_t>> samples;
    const int16_t* pointers[kChannels];
};

// The fixed seed gives both mixers identical input for equal arguments. aPeak must fit in int16_t,
// or the cast below would change the values.
Blocks MakeBlocks(int aSamples, int aPeak)
{
    std::mt19937 random(16);
    std::uniform_int_distribution<int> value(-aPeak, aPeak);
    Blocks blocks;
    blocks.samples.assign(kChannels, std::vector<int16_t>(static_cast<size_t>(aSamples)));
    for (int c = 0; c < kChannels; ++c) {
        for (int16_t& s : blocks.samples[static_cast<size_t>(c)])
            s = static_cast<int16_t>(value(random));
        blocks.pointers[c] = blocks.samples[static_cast<size_t>(c)].data();
    }
    return blocks;
}

void Mix_Ours(benchmark::State& aState)
{
    const int samples = static_cast<int>(aState.range(0));
    const Blocks blocks = MakeBlocks(samples, static_cast<int>(aState.range(1)));
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (auto _ : aState) {
        AudioMix_Blocks(blocks.pointers, kChannels, samples, out.data());
        // Keeps the compiler from dropping the mix, whose output is never read.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void Mix_PlainClipping(benchmark::State& aState)
{
    const int samples = static_cast<int>(aState.range(0));
    const Blocks blocks = MakeBlocks(samples, static_cast<int>(aState.range(1)));
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (auto _ : aState) {
        for (int i = 0; i < samples; ++i) {
            // 32 bits hold the worst case: 16 channels of -32768 add up to -524288.
            int32_t sum = 0;
            for (int c = 0; c < kChannels; ++c)
                sum += blocks.pointers[c][i];
            out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void Mix_SixteenG711Streams(benchmark::State& aState)
{
    JbInstance* jb[kChannels] = {};
    const JbDecoder ulaw{&g_ULawDecoderPlugin, ULawDecoder_Instance()};
    std::vector<int16_t> tone(160);
    // A 40-sample period fits four times into the 160 samples, so consecutive packets join without
    // a phase jump.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(i % 40 < 20 ? 3000 : -3000);
    std::vector<uint8_t> packet(12 + 160);
    G711_EncodeULaw(packet.data() + 12, tone.data(), 160);
    for (int c = 0; c < kChannels; ++c) {
        if (JbCreate(&jb[c]) != 0 || JbInitCodec(jb[c], &ulaw, 8000, 0) != 0) {
            aState.SkipWithError("JbCreate");
            return;
        }
    }
    int16_t blocks[kChannels][80];
    const int16_t* full[kChannels];
    int16_t out[80];
    uint32_t cycle = 0;
    for (auto _ : aState) {
        // A packet holds two 10 ms blocks, so cycle 6 sends sequence 3 with timestamp 480 and
        // cycle 7 only plays.
        if (cycle % 2 == 0) {
            const uint32_t sequence = cycle / 2;
            const uint32_t timestamp = sequence * 160;
            // RTP version 2 without padding, extension or contributing sources; the zero after it
            // is payload type 0, mu-law.
            packet[0] = 0x80;
            packet[1] = 0;
            // Network byte order; the casts keep the low 16 bits, so the sequence wraps after
            // 65535.
            packet[2] = static_cast<uint8_t>(sequence >> 8);
            packet[3] = static_cast<uint8_t>(sequence);
            for (int b = 0; b < 4; ++b)
                packet[static_cast<size_t>(4 + b)] = static_cast<uint8_t>(timestamp >> (24 - 8 * b));
            for (int c = 0; c < kChannels; ++c) {
                // Low byte of the SSRC, giving each channel's stream its own; bytes 8 to 10 stay
                // zero.
                packet[11] = static_cast<uint8_t>(c);
                // The receive time advances 160 per 10 ms cycle, twice as fast as the RTP
                // timestamp's 160 per 20 ms packet.
                JbRecIn(jb[c], packet.data(), static_cast<int>(packet.size()), cycle * 160);
            }
        }
        int count = 0;
        for (int c = 0; c < kChannels; ++c) {
            int length = 0;
            // Only full 80-sample blocks are mixed, packed to the front, so count can be below
            // kChannels.
            if (JbRecOut(jb[c], blocks[c], &length, nullptr) == 0 && length == 80)
                full[count++] = blocks[c];
        }
        AudioMix_Blocks(full, count, 80, out);
        benchmark::DoNotOptimize(out);
        // Runs on across iterations, as the jitter buffers do, so the streams continue and the
        // reported time averages cycles with and without a packet.
        ++cycle;
    }
    for (JbInstance* j : jb)
        JbFree(j);
}

BENCHMARK(Mix_SixteenG711Streams);

// Peaks: 2000 a channel adds up below full scale; 20000 must be scaled.
BENCHMARK(Mix_Ours)->ArgsProduct({{160, 320}, {2000, 20000}});
BENCHMARK(Mix_PlainClipping)->ArgsProduct({{160, 320}, {2000, 20000}});

} // namespace

BENCHMARK_MAIN();
