#pragma once
// The decoder plug-ins the jitter buffer calls, one per codec family, each with an instance made for it.
// An instance serves one thread at a time.
#include <cstdint>

struct AudioDecoderPlugin
{
    // Samples written at aOut, or -1 (no instance, no output, nothing decodable). aOut holds at least
    // kAudioDecoderMaxSamples samples.
    int (*decode)(void* aInstance, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType);
    // Samples of aFrames concealed frames.
    int (*conceal)(void* aInstance, int16_t* aOut, int aFrames);
    int (*check)(int aFlag); // 0 when aFlag is nonzero, else -1
};

// The most a single decode writes: sixteen wide-band frames.
constexpr int kAudioDecoderMaxFrames = 16;
constexpr int kAudioDecoderMaxSamples = kAudioDecoderMaxFrames * 320;

extern const AudioDecoderPlugin g_WideBandDecoderPlugin;
extern const AudioDecoderPlugin g_G729DecoderPlugin;
extern const AudioDecoderPlugin g_ALawDecoderPlugin;
extern const AudioDecoderPlugin g_ULawDecoderPlugin;

// -1 when memory or the codec fails.
int WideBandDecoder_Create(void** aInstance);
void WideBandDecoder_Destroy(void* aInstance);
int G729Decoder_Create(void** aInstance);
void G729Decoder_Destroy(void* aInstance);
// Token instances (1 and 0): nothing to free.
void* ALawDecoder_Instance();
void* ULawDecoder_Instance();

// One decoded wide-band frame (320 floats) as samples: rounded, or scaled down as a whole when its peak is above
// full scale.
void WideBand_FloatsToSamples(const float* aFrame, int16_t* aOut);

// The wide-band packet's frames: the bit offset of each frame's narrow-band header. Returns the count, or -1 for a
// corrupt stream (bad mode, more than two wide-band layers in a row) or more than aMaxFrames frames.
int WideBand_WalkFrames(const uint8_t* aBytes, int aLength, int* aOffsets, int aMaxFrames);
