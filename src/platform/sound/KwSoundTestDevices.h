#pragma once
// The test devices: a back end (KwSoundBackend.h) whose devices a test describes, paced by the platform clock
// (KwPlatformClock.h): a running stream moves one period of frames each time the clock passed a period's end, so
// under the manual clock KwPlatformClockAdvance(10) moves exactly 10 ms of sound.
//
// Capture devices record a source: silence, a tone, noise, bursts of a tone with gaps, a function of the frame, or a
// WAVE file (16-bit PCM; the device then takes the file's rate only, and mono or stereo); a loopback adds gain x
// what a playback device played aDelayMs earlier (an acoustic echo path), silence where it played nothing.
// Playback devices discard what they play, or write it to a WAVE file (16-bit PCM of the opened format, what the
// buffers held, without the silence of underruns), finished when the stream closes.
// Plugging and unplugging devices announces them (KwSoundDeviceNotify.h) under KSCATEGORY_AUDIO when asked.
// All calls may come from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KwSoundBackend.h"
#include "KwSoundExport.h"

class CKwSoundMixerModel;

struct KwSoundTestDevice
{
    enum class Source
    {
        Silence,
        Tone, // m_amplitude x sin(2 pi m_frequency t)
        Noise, // uniform in -m_amplitude .. m_amplitude, from m_seed
        Bursts, // the tone for m_burstOnMs, silence for m_burstOffMs, from the start of the stream
        Function, // m_function(frame since the start, rate), the same on every channel
        WaveFile, // m_file, from its start at every waveInStart; at its end silence, or again when m_loop
    };
    std::string m_name;
    bool m_capture = true;
    Source m_source = Source::Silence;
    double m_frequency = 440.0;
    double m_amplitude = 8000.0;
    uint32_t m_seed = 1;
    DWORD m_burstOnMs = 200;
    DWORD m_burstOffMs = 300;
    std::function<int16_t(uint64_t aFrame, DWORD aRate)> m_function;
    std::string m_file; // capture: the WAVE file recorded; playback: the WAVE file written (empty: discarded)
    bool m_loop = false;
    // Loopback: the playback device by name, its gain and delay (a delay of at least one period is exact).
    std::string m_echoOf;
    double m_echoGain = 0.5;
    DWORD m_echoDelayMs = 40;
    // What the device says of itself and takes.
    DWORD m_formats = 0x000FFFFFu; // every WAVE_FORMAT_ bit
    WORD m_channels = 2;
    DWORD m_maxChannels = 0;
    std::u16string m_instanceId; // empty: made from the name
    // PCM 16 bits (8 too), 1 .. m_channels channels, 8000 .. 192000 Hz unless this says otherwise.
    std::function<bool(const WAVEFORMATEX& aFormat)> m_accepts;
    bool m_preferred = false; // the device the mapper stands for (else the first one)
    DWORD m_periodMs = 10;
    std::shared_ptr<CKwSoundMixerModel> m_mixer; // the device's mixer (devices may share one), none when null
};

// The test devices become the back end (KwSoundSetBackend), with no device.
KW_SOUND_EXPORT void KwSoundUseTestDevices();
// Adds a device at the end of its list (a name used again replaces that device in its place); with aAnnounce
// the arrival is sent. False when the test devices are not the back end or the description is not usable (a WAVE
// file that cannot be read, an unknown echo device).
KW_SOUND_EXPORT bool KwSoundTestPlug(const KwSoundTestDevice& aDevice, bool aAnnounce = false);
// Removes the device (its open streams go silent and return no more buffers); with aAnnounce the removal is sent.
KW_SOUND_EXPORT bool KwSoundTestUnplug(const std::string& aName, bool aAnnounce = false);
// Frames a device's streams moved since it was plugged (progress for tests to wait on).
KW_SOUND_EXPORT uint64_t KwSoundTestFrames(const std::string& aName);
// The device's running streams (a test holding the clock waits for one to start before moving it).
KW_SOUND_EXPORT int KwSoundTestStreams(const std::string& aName);
// A playback device's volume as waveOutSetVolume left it.
KW_SOUND_EXPORT DWORD KwSoundTestVolume(const std::string& aName);
