// The voice engine's 10 ms paths beside what they wrap, each pair in the same run: the audio engine's back end
// (a recorded packet out to the transport, a received packet in) through IVoiceEngine and its sink beside the audio
// engine and the transport called directly; the voice kit's send-and-play step beside the same codec (Speex wide
// band) called directly on the same 20 ms frames.
#include <benchmark/benchmark.h>

#include <speex/speex.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DravoToolkit.h"
#include "ISoundEngine.h"
#include "KwSoundEngine.h"
#include "KwSoundTestDevices.h"
#include "KwVoiceEngineManager.h"
#include "KwVoiceKit.h"
#include "KwVoiceKitControl.h"

namespace {

class NullTransport : public IVETransport
{
public:
    int SendPacket(int, const void* aData, int aLength, uint32_t) override
    {
        benchmark::DoNotOptimize(aData);
        m_bytes += static_cast<uint64_t>(aLength);
        return 0;
    }
    uint64_t m_bytes = 0;
};

std::vector<int16_t> Voice()
{
    std::vector<int16_t> samples(32000);
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / 16000;
        samples[i] = static_cast<int16_t>(6000 * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) *
                                          (std::sin(2 * M_PI * 330 * t) + 0.5 * std::sin(2 * M_PI * 1170 * t)));
    }
    return samples;
}

// One running audio engine behind the manager, its playback on a test device.
struct AudioBackEnd
{
    AudioBackEnd()
    {
        setenv("KW_QUENAV_INI", "build/tmp-home/quenav.ini", 0);
        KwSoundUseTestDevices();
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        KwSoundTestPlug(speaker);
        manager.SetTransport(&transport);
        manager.IVEInit(CODEC_ENGINE_VXWC, nullptr);
        channel = manager.IVECreatePlayChannel();
        manager.IVEStartPlayout(channel);
        manager.IVESetPlayStatus(0);
        manager.SoundEngine()->OnChannelStarted(0);
        engine = static_cast<ISoundEngine*>(GetDravoToolkit()->GetEngine(0));
    }
    // A packet of the engine's own format: 60 bytes of data behind the 4-byte head.
    std::vector<uint8_t> Packet(uint16_t aSequence)
    {
        std::vector<uint8_t> packet(12 + 4 + 60, 0x5A);
        packet[0] = 0x80;
        packet[1] = 42;
        packet[2] = static_cast<uint8_t>(aSequence >> 8);
        packet[3] = static_cast<uint8_t>(aSequence);
        uint32_t timestamp = aSequence * 320u;
        for (int i = 0; i < 4; ++i)
            packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
        packet[11] = 7;
        packet[12] = 0x10;
        packet[13] = 60;
        packet[14] = packet[15] = 0;
        return packet;
    }
    NullTransport transport;
    CKwVoiceEngineManager manager;
    int channel = -1;
    ISoundEngine* engine = nullptr;
};

AudioBackEnd& Audio()
{
    static AudioBackEnd* audio = new AudioBackEnd;
    return *audio;
}

void Audio_Receive_Interface(benchmark::State& aState)
{
    AudioBackEnd& audio = Audio();
    uint16_t sequence = 0;
    for (auto _ : aState) {
        std::vector<uint8_t> packet = audio.Packet(sequence++);
        benchmark::DoNotOptimize(
            audio.manager.IVEReceivedRTPPacket(-1, packet.data(), static_cast<int>(packet.size())));
    }
}
BENCHMARK(Audio_Receive_Interface);

void Audio_Receive_EngineDirect(benchmark::State& aState)
{
    AudioBackEnd& audio = Audio();
    uint16_t sequence = 0;
    for (auto _ : aState) {
        std::vector<uint8_t> packet = audio.Packet(sequence++);
        benchmark::DoNotOptimize(audio.engine->ReceivePacket(-1, packet.data(), static_cast<int>(packet.size())));
    }
}
BENCHMARK(Audio_Receive_EngineDirect);

// A recorded packet and the 10 ms of record and playback PCM that go with it.
void Audio_Send_Interface(benchmark::State& aState)
{
    AudioBackEnd& audio = Audio();
    std::vector<uint8_t> packet = audio.Packet(1);
    std::vector<int16_t> voice = Voice();
    CKwSoundEngine* sound = audio.manager.SoundEngine();
    size_t at = 0;
    for (auto _ : aState) {
        sound->OnRecordedDataIndicate(packet.data(), static_cast<int>(packet.size()), 10);
        sound->OnRawDataForChannel(0, voice.data() + at, 160);
        sound->OnRawDataForChannel(-2, voice.data() + at, 160);
        at = (at + 160) % (voice.size() - 160);
    }
}
BENCHMARK(Audio_Send_Interface);

void Audio_Send_TransportDirect(benchmark::State& aState)
{
    AudioBackEnd& audio = Audio();
    std::vector<uint8_t> packet = audio.Packet(1);
    std::vector<int16_t> voice = Voice();
    size_t at = 0;
    int16_t mixed[160];
    for (auto _ : aState) {
        audio.transport.SendPacket(0, packet.data(), static_cast<int>(packet.size()), 10);
        const int16_t* block = voice.data() + at;
        for (int i = 0; i < 160; ++i)
            mixed[i] = static_cast<int16_t>(std::clamp(block[i] + block[i], -32768, 32767));
        audio.transport.SendPacket(-1, mixed, 320, 0);
        at = (at + 160) % (voice.size() - 160);
    }
}
BENCHMARK(Audio_Send_TransportDirect);

// The kit's step: 10 ms captured, encoded every 20 ms, handed back in and decoded, played.
class LoopTransport : public GIPSVE_Transport
{
public:
    void SendPacket(int, const void* aData, int aLength) override
    {
        (void)CKwVoiceKit::Instance().GIPSVE_ReceivedRTPPacket(m_peer, aData, aLength);
    }
    int m_peer = -1;
};

void Kit_Step(benchmark::State& aState)
{
    CKwVoiceKit& kit = CKwVoiceKit::Instance();
    KwVoiceKitUseDevices(false);
    kit.GIPSVE_Init();
    int sender = kit.GIPSVE_CreateChannel();
    int player = kit.GIPSVE_CreateChannel();
    LoopTransport transport;
    transport.m_peer = player;
    kit.GIPSVE_SetSendTransport(sender, &transport);
    kit.GIPSVE_StartSend(sender);
    kit.GIPSVE_StartPlayout(player);
    std::vector<int16_t> voice = Voice();
    int16_t out[160];
    size_t at = 0;
    for (auto _ : aState) {
        KwVoiceKitStep(voice.data() + at, out);
        benchmark::DoNotOptimize(out);
        at = (at + 160) % (voice.size() - 160);
    }
    kit.GIPSVE_DeleteChannel(sender);
    kit.GIPSVE_DeleteChannel(player);
}
BENCHMARK(Kit_Step);

// The same work on the codec alone: half an encode and half a decode of a 20-ms frame each 10 ms.
void Kit_CodecDirect(benchmark::State& aState)
{
    const SpeexMode* mode = speex_lib_get_mode(SPEEX_MODEID_WB);
    void* encoder = speex_encoder_init(mode);
    void* decoder = speex_decoder_init(mode);
    spx_int32_t rate = 15000;
    speex_encoder_ctl(encoder, SPEEX_SET_BITRATE, &rate);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<int16_t> voice = Voice();
    char payload[200];
    spx_int16_t frame[320];
    spx_int16_t decoded[320];
    size_t at = 0;
    bool odd = false;
    for (auto _ : aState) {
        if (odd) {
            std::memcpy(frame, voice.data() + at, sizeof(frame));
            speex_bits_reset(&bits);
            speex_encode_int(encoder, frame, &bits);
            int bytes = speex_bits_write(&bits, payload, sizeof(payload));
            speex_bits_read_from(&bits, payload, bytes);
            speex_decode_int(decoder, &bits, decoded);
            benchmark::DoNotOptimize(decoded);
            at = (at + 320) % (voice.size() - 320);
        }
        odd = !odd;
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    speex_decoder_destroy(decoder);
}
BENCHMARK(Kit_CodecDirect);

} // namespace

BENCHMARK_MAIN();
