#pragma once
// The record channel's encoders behind one shape. An encoder gathers units of its codec's unit samples until it
// holds a packet (frames per packet × unit samples) and then codes the whole packet into the caller's buffer.
// One thread at a time (the record channel's).
#include <cstddef>
#include <cstdint>

// The engine's settings an encoder reads at creation and on reset (control 26); owned by the engine.
struct AudioEncoderSettings
{
    int32_t framesPerPacket = 1;
    int32_t bitRate = -1;
};

// The largest packet any encoder writes, in bytes (three 20 ms G.711 units).
constexpr int kAudioEncoderMaxPacket = 960;

class AudioEncoder
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    virtual ~AudioEncoder() = default;

    // One unit of samples in; the bytes written at aOut (at most kAudioEncoderMaxPacket), 0 while gathering.
    virtual int Encode(const int16_t* aSamples, uint8_t* aOut) = 0;
    // 26 resets; the wide-band encoder passes other requests to the codec and answers with its result.
    virtual int Control(int aRequest, void* aArgument) = 0;

protected:
    AudioEncoder() = default;
};

// 45 A-law, 46 µ-law, 40 G.729 Annex A, 42 the wide-band codec. Null for every other type: 43 has no encoder, and
// 41 and 44 have units (80 samples at 8 kHz, 320 at 32 kHz) that the wide-band encoder's 320-sample frames at
// 16 kHz do not fit. Null on allocation failure too (logged).
AudioEncoder* CreateAudioEncoder(int32_t aType, const AudioEncoderSettings* aSettings);
void DestroyAudioEncoder(AudioEncoder* aEncoder);
