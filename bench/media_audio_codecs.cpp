// The audio engine's codec wrappers beside the raw libraries they wrap (bcg729, libspeex in its wide-band mode) on
// the same 20 ms units of a voice-like signal, and G.711 by table beside libavcodec's pcm_alaw encoder and decoder.
// Times are per 20 ms unit; the wrappers should cost what the codecs cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <speex/speex.h>
}

#include "AudioDecoder.h"
#include "AudioEncoder.h"
#include "G711.h"
#include "SoundEngineResults.h"

namespace {

// Two seconds of two tones under a slow swell, at aRate.
std::vector<int16_t> Voice(int aRate)
{
    // 16,000 samples at 8 kHz and 32,000 at 16 kHz, which is 100 units of 20 ms either way.
    std::vector<int16_t> samples(static_cast<size_t>(aRate * 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / aRate;
        // Swings between 0.2 and 1.0 three times a second. With both tones at their peak the
        // sample stays within 6000 * 1.0 * 1.5 = 9000, so the cast to 16 bits cannot overflow.
        double swell = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
        samples[i] =
            static_cast<int16_t>(6000 * swell * (std::sin(2 * M_PI * 330 * t) + 0.5 * std::sin(2 * M_PI * 1170 * t)));
    }
    return samples;
}

const std::vector<int16_t>& Voice8k()
{
    // Made once, on first use, and kept to the end of the program, so the reference that Units
    // holds stays valid. A benchmark that names it before its loop keeps this work out of the
    // timing.
    static const std::vector<int16_t> voice = Voice(8000);
    return voice;
}

const std::vector<int16_t>& Voice16k()
{
    static const std::vector<int16_t> voice = Voice(16000);
    return voice;
}

// Walks the signal unit by unit, wrapping at its end.
struct Units
{
    // Held by reference, so the vector must outlive the walker. It must also hold at least one
    // unit, since wrapping to 0 does not check the length again.
    const std::vector<int16_t>& samples;
    size_t unit;
    size_t at = 0;
    const int16_t* Next()
    {
        // With 160-sample units over 16,000 samples, the 101st call finds 16,000 + 160 past the
        // end and starts again at 0. A tail shorter than a unit would be skipped.
        if (at + unit > samples.size())
            at = 0;
        const int16_t* unitStart = samples.data() + at;
        at += unit;
        return unitStart;
    }
};

// Counts samples, not units, so items per second divided by the sample rate says how many times
// faster than real time the codec runs. The time per iteration remains the time per 20 ms unit.
void Finish(benchmark::State& aState, size_t aUnitSamples)
{
    aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations() * aUnitSamples));
}

void G711_Ours_Encode(benchmark::State& aState)
{
    AudioEncoderSettings settings{1, 8000};
    AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_PCMA, &settings);
    Units units{Voice8k(), 160};
    // Encode is handed no buffer size, so the buffer must have room for the largest packet.
    uint8_t out[kAudioEncoderMaxPacket];
    for (auto _ : aState) {
        benchmark::DoNotOptimize(encoder->Encode(units.Next(), out));
        // Makes the compiler treat the bytes written to out as used, so the stores cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    DestroyAudioEncoder(encoder);
    Finish(aState, 160);
}

void G711_Ours_Decode(benchmark::State& aState)
{
    // A-law takes one byte per sample, so the coded signal has as many bytes as the signal has
    // samples. It is coded ahead of the loop, so only decoding is timed.
    std::vector<uint8_t> coded(Voice8k().size());
    G711_EncodeALaw(coded.data(), Voice8k().data(), static_cast<int>(coded.size()));
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    size_t at = 0;
    for (auto _ : aState) {
        if (at + 160 > coded.size())
            at = 0;
        benchmark::DoNotOptimize(
            g_ALawDecoderPlugin.decode(ALawDecoder_Instance(), coded.data() + at, 160, out.data(), nullptr));
        benchmark::ClobberMemory();
        at += 160;
    }
    Finish(aState, 160);
}

// libavcodec's A-law encoder through its API, one 20 ms frame per call.
void G711_Avcodec_Encode(benchmark::State& aState)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // An encoder is told its input format, rate and channel layout before avcodec_open2, which
    // checks them.
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->sample_rate = 8000;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        aState.SkipWithError("pcm_alaw did not open");
        return;
    }
    AVFrame* frame = av_frame_alloc();
    // The sample count, format and layout must be set before av_frame_get_buffer, which works out
    // the allocation from them: 160 mono samples of 16 bits, 320 bytes.
    frame->nb_samples = 160;
    frame->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&frame->ch_layout, 1);
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    Units units{Voice8k(), 160};
    for (auto _ : aState) {
        // The copy into the frame is part of the measured time, as libavcodec takes its input in a
        // frame of its own. PCM has no delay, so each frame sent gives one packet back.
        std::memcpy(frame->data[0], units.Next(), 320);
        avcodec_send_frame(context, frame);
        avcodec_receive_packet(context, packet);
        benchmark::DoNotOptimize(packet->data);
        // Releases the payload but keeps the packet structure for the next round.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    Finish(aState, 160);
}

void G711_Avcodec_Decode(benchmark::State& aState)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = 8000;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        aState.SkipWithError("pcm_alaw did not open");
        return;
    }
    std::vector<uint8_t> coded(Voice8k().size());
    G711_EncodeALaw(coded.data(), Voice8k().data(), static_cast<int>(coded.size()));
    AVPacket* packet = av_packet_alloc();
    // Allocated once and refilled each round: 160 A-law bytes decode to 160 samples.
    av_new_packet(packet, 160);
    AVFrame* frame = av_frame_alloc();
    size_t at = 0;
    for (auto _ : aState) {
        if (at + 160 > coded.size())
            at = 0;
        std::memcpy(packet->data, coded.data() + at, 160);
        avcodec_send_packet(context, packet);
        // avcodec_receive_frame drops the frame's earlier contents itself, so the loop needs no
        // unref.
        avcodec_receive_frame(context, frame);
        benchmark::DoNotOptimize(frame->data[0]);
        at += 160;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    Finish(aState, 160);
}

void G729_Ours_Encode(benchmark::State& aState)
{
    AudioEncoderSettings settings{1, 8000};
    AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_G729, &settings);
    Units units{Voice8k(), 160};
    uint8_t out[kAudioEncoderMaxPacket];
    for (auto _ : aState)
        benchmark::DoNotOptimize(encoder->Encode(units.Next(), out));
    DestroyAudioEncoder(encoder);
    Finish(aState, 160);
}

void G729_Raw_Encode(benchmark::State& aState)
{
    // The 0 turns voice activity detection off, so each 10 ms frame gives a full 10 bytes. The
    // fixed offsets here and in G729Stream depend on that.
    bcg729EncoderChannelContextStruct* codec = initBcg729EncoderChannel(0);
    Units units{Voice8k(), 160};
    uint8_t out[20];
    for (auto _ : aState) {
        const int16_t* unit = units.Next();
        uint8_t length = 0;
        // G.729 codes 10 ms at a time, so a 20 ms unit takes two calls: samples 0 to 79 fill bytes
        // 0 to 9, and samples 80 to 159 fill bytes 10 to 19. The channel carries state from frame
        // to frame, so the calls must keep this order.
        bcg729Encoder(codec, unit, out, &length);
        bcg729Encoder(codec, unit + 80, out + 10, &length);
        benchmark::DoNotOptimize(out);
    }
    closeBcg729EncoderChannel(codec);
    Finish(aState, 160);
}

// Coded by the raw library for both decode cases, so that wrapper and library decode identical
// bytes.
std::vector<uint8_t> G729Stream()
{
    bcg729EncoderChannelContextStruct* codec = initBcg729EncoderChannel(0);
    // 80 samples of 16 bits become 10 bytes, hence samples / 8: 16,000 samples give 2,000 bytes in
    // 200 frames. The signal must be a whole number of frames, or the last call would read past
    // its end.
    std::vector<uint8_t> stream(Voice8k().size() / 8);
    for (size_t i = 0; i * 80 < Voice8k().size(); ++i) {
        uint8_t length = 0;
        bcg729Encoder(codec, Voice8k().data() + i * 80, stream.data() + i * 10, &length);
    }
    closeBcg729EncoderChannel(codec);
    return stream;
}

void G729_Ours_Decode(benchmark::State& aState)
{
    std::vector<uint8_t> stream = G729Stream();
    void* decoder = nullptr;
    G729Decoder_Create(&decoder);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    size_t at = 0;
    for (auto _ : aState) {
        // 20 bytes are one 20 ms unit, so the stream wraps after 100 units. The decoder is not
        // reset there and carries its state over the join.
        if (at + 20 > stream.size())
            at = 0;
        benchmark::DoNotOptimize(g_G729DecoderPlugin.decode(decoder, stream.data() + at, 20, out.data(), nullptr));
        at += 20;
    }
    G729Decoder_Destroy(decoder);
    Finish(aState, 160);
}

void G729_Raw_Decode(benchmark::State& aState)
{
    std::vector<uint8_t> stream = G729Stream();
    bcg729DecoderChannelContextStruct* codec = initBcg729DecoderChannel();
    int16_t out[160];
    size_t at = 0;
    for (auto _ : aState) {
        if (at + 20 > stream.size())
            at = 0;
        // The three zeros say that the frame was not lost, is not a comfort noise frame and does
        // not come from an RFC 3389 payload, so the normal speech path is measured.
        bcg729Decoder(codec, stream.data() + at, 10, 0, 0, 0, out);
        bcg729Decoder(codec, stream.data() + at + 10, 10, 0, 0, 0, out + 80);
        benchmark::DoNotOptimize(out);
        at += 20;
    }
    closeBcg729DecoderChannel(codec);
    Finish(aState, 160);
}

void WideBand_Ours_Encode(benchmark::State& aState)
{
    AudioEncoderSettings settings{1, 27800};
    AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_VXWC_16K_20MS, &settings);
    // At 16 kHz a 20 ms unit is 320 samples, the frame length of the wide-band mode.
    Units units{Voice16k(), 320};
    uint8_t out[kAudioEncoderMaxPacket];
    for (auto _ : aState)
        benchmark::DoNotOptimize(encoder->Encode(units.Next(), out));
    DestroyAudioEncoder(encoder);
    Finish(aState, 320);
}

void WideBand_Raw_Encode(benchmark::State& aState)
{
    void* codec = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    spx_int32_t rate = 16000;
    speex_encoder_ctl(codec, SPEEX_SET_SAMPLING_RATE, &rate);
    SpeexBits bits;
    speex_bits_init(&bits);
    Units units{Voice16k(), 320};
    float frame[320];
    char out[kAudioEncoderMaxPacket];
    for (auto _ : aState) {
        const int16_t* unit = units.Next();
        // speex_encode takes floats in the 16-bit range, so the samples are converted without
        // scaling. It may also overwrite its input, so the frame is filled anew each round.
        for (int i = 0; i < 320; ++i)
            frame[i] = unit[i];
        // Without the reset each frame's bits would be added after those of the frames before.
        speex_bits_reset(&bits);
        speex_encode(codec, frame, &bits);
        benchmark::DoNotOptimize(speex_bits_write(&bits, out, sizeof(out)));
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(codec);
    Finish(aState, 320);
}

// Packets for both decode cases, coded by the wrapper. Each is stored with the length Encode
// returned, so nothing here assumes a fixed packet size. The 32,000 samples make 100 packets.
std::vector<std::vector<uint8_t>> WideBandPackets()
{
    AudioEncoderSettings settings{1, 27800};
    AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_VXWC_16K_20MS, &settings);
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 0; at + 320 <= Voice16k().size(); at += 320) {
        uint8_t out[kAudioEncoderMaxPacket];
        int length = encoder->Encode(Voice16k().data() + at, out);
        packets.emplace_back(out, out + length);
    }
    DestroyAudioEncoder(encoder);
    return packets;
}

void WideBand_Ours_Decode(benchmark::State& aState)
{
    std::vector<std::vector<uint8_t>> packets = WideBandPackets();
    void* decoder = nullptr;
    WideBandDecoder_Create(&decoder);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    size_t at = 0;
    for (auto _ : aState) {
        // The counter only grows and the remainder wraps it: with 100 packets, round 100 takes
        // packet 0 again.
        const std::vector<uint8_t>& packet = packets[at++ % packets.size()];
        benchmark::DoNotOptimize(g_WideBandDecoderPlugin.decode(decoder, packet.data(), static_cast<int>(packet.size()),
                                                                out.data(), nullptr));
    }
    WideBandDecoder_Destroy(decoder);
    Finish(aState, 320);
}

void WideBand_Raw_Decode(benchmark::State& aState)
{
    std::vector<std::vector<uint8_t>> packets = WideBandPackets();
    void* codec = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    spx_int32_t rate = 16000;
    speex_decoder_ctl(codec, SPEEX_SET_SAMPLING_RATE, &rate);
    SpeexBits bits;
    speex_bits_init(&bits);
    float frame[320];
    int16_t out[320];
    size_t at = 0;
    for (auto _ : aState) {
        const std::vector<uint8_t>& packet = packets[at++ % packets.size()];
        // Replaces the contents of the bit buffer and rewinds it, so no reset is needed as in the
        // encoder.
        speex_bits_read_from(&bits, reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
        speex_decode(codec, &bits, frame);
        // The decoder's floats can go beyond 16 bits, so each is clamped before it is rounded and
        // narrowed: 40000.0 becomes 32767 instead of wrapping to a negative sample. This puts the
        // output in the 16-bit form the wrapper delivers.
        for (int i = 0; i < 320; ++i)
            out[i] = static_cast<int16_t>(std::lround(std::fmax(-32768.0f, std::fmin(32767.0f, frame[i]))));
        benchmark::DoNotOptimize(out);
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(codec);
    Finish(aState, 320);
}

} // namespace

// Registered in pairs, so each wrapper's result is printed directly above that of the library it
// is compared with.
BENCHMARK(G711_Ours_Encode);
BENCHMARK(G711_Avcodec_Encode);
BENCHMARK(G711_Ours_Decode);
BENCHMARK(G711_Avcodec_Decode);
BENCHMARK(G729_Ours_Encode);
BENCHMARK(G729_Raw_Encode);
BENCHMARK(G729_Ours_Decode);
BENCHMARK(G729_Raw_Decode);
BENCHMARK(WideBand_Ours_Encode);
BENCHMARK(WideBand_Raw_Encode);
BENCHMARK(WideBand_Ours_Decode);
BENCHMARK(WideBand_Raw_Decode);

BENCHMARK_MAIN();
