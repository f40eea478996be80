#pragma once
// What the wave capture and playback share: the owner's sink (an object and its operation, called on the worker
// thread), the header states kept in each header's user word, and the result codes.
#include <cstdint>

#include "KwSoundWave.h"

// Capture: one filled buffer of samples per buffer samples (per channel).
struct AudioCaptureSink
{
    void* owner;
    void (*call)(void* aOwner, const int16_t* aData, int aSamples);
};

// Playback: fill aBuffer; aPlayed is the buffer most recently played (the signal leaving the speaker).
struct AudioPlaybackSink
{
    void* owner;
    void (*call)(void* aOwner, int16_t* aBuffer, const int16_t* aPlayed, int aSamples);
};

constexpr DWORD_PTR AUDIO_HEADER_FREE = 0;
constexpr DWORD_PTR AUDIO_HEADER_PREPARED = 2;
constexpr DWORD_PTR AUDIO_HEADER_QUEUED = 3;

constexpr int AUDIO_STATE_CLOSED = 0;
constexpr int AUDIO_STATE_RUNNING = 1;
constexpr int AUDIO_STATE_OPEN = 2;

constexpr int AUDIO_ERR_NOT_OPEN = 8200;
constexpr int AUDIO_ERR_START = 8201;
constexpr int AUDIO_ERR_NO_SINK = 8202;
constexpr int AUDIO_ERR_NO_FORMAT = 8207;
constexpr int AUDIO_NOT_RUNNING = 8209;
constexpr int AUDIO_RUNNING = 8210;
constexpr int AUDIO_ERR_RESOURCE = 8212;
constexpr int AUDIO_ERR_OPEN = 8214;
constexpr int AUDIO_ERR_PREPARE = 8215;

// How long a worker waits for the device before it looks again.
constexpr DWORD kAudioWaitMs = 300;

// The 16-bit PCM format of the channels and rate.
WAVEFORMATEX AudioWave_Format(int aChannels, int aRate);

// The format to open aDeviceId with (capture or playback): the one asked for when the device takes it, else the
// one the device offers, with the requested channel count at that rate when the device takes that. 0 or 8207.
int AudioWave_ChooseFormat(bool aCapture, int aDeviceId, int aChannels, int aRate, WAVEFORMATEX* aFormat);

// The ring's headers and its one zeroed data block (16-byte aligned from pool 0), header i over bytes i × aBytes. 0,
// or 8212 with aOwner's line; the caller frees both blocks.
int AudioWave_AllocateRing(const char* aOwner, int aDeviceId, int aCount, int aBytes, WAVEHDR** aHeaders, char** aData);
