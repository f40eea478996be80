#pragma once
// The seam between the WinMM calls (KwSoundWave.h, KwSoundMixer.h) and what makes the sound: a back end lists the
// devices, answers format queries and opens streams that move frames on threads of their own, handing them to the
// stream's host (the wave layer, which keeps the buffers, their flags and the notifications).
//
// Choice: KwSoundSetBackend (tests), else env KW_SOUND_BACKEND read at the first call: "alsa" (the default), "test"
// (the test devices, KwSoundTestDevices.h, none listed until a test adds them) or "none" (no device).
#include <memory>
#include <string>
#include <vector>

#include "KwSoundExport.h"
#include "KwSoundWave.h"

class CKwSoundMixerModel;

// What the wave layer gives a stream. Called on the stream's thread; not from inside the host's own calls.
class IKwSoundStreamHost
{
public:
    virtual ~IKwSoundStreamHost() = default;
    // Capture: aBytes (whole frames of the opened format) came from the device; returns the bytes kept (the rest
    // had no buffer: a stream that can wait for one may wait for Wake).
    virtual size_t Captured(const BYTE* aData, size_t aBytes) = 0;
    // Playback: fills aBytes of aOut from the queued buffers, silence past them; returns the bytes taken from
    // buffers (they come first in aOut).
    virtual size_t Play(BYTE* aOut, size_t aBytes) = 0;
};

class IKwSoundStream
{
public:
    virtual ~IKwSoundStream() = default; // stops first
    // Capture: starts recording. Playback: starts (or goes on) playing.
    [[nodiscard]] virtual MMRESULT Start() = 0;
    // Capture: stops recording. Playback: pauses. When it returns, no call into the host runs or will run.
    virtual void Stop() = 0;
    // A buffer was queued (a stream that waits for one may look again).
    virtual void Wake() {}
};

// One device as the back end lists it.
struct KwSoundDeviceInfo
{
    std::string m_name; // the capabilities' name (cut to MAXPNAMELEN - 1 there)
    std::u16string m_instanceId; // what identifies the device whatever its number
    DWORD m_formats = 0; // WAVE_FORMAT_ bits
    WORD m_channels = 0; // the capabilities' channel count
    DWORD m_maxChannels = 0; // the hardware's largest channel count, 0 unknown (KW_DRV_QUERYMAXCHANNELS)
};

class IKwSoundBackend
{
public:
    virtual ~IKwSoundBackend() = default;
    virtual std::vector<KwSoundDeviceInfo> Devices(bool aCapture) = 0;
    // The device the mapper stands for (index into Devices), -1 when there is none of its own.
    virtual int Preferred(bool aCapture) = 0;
    // The mapper's own entry (its name and formats).
    virtual KwSoundDeviceInfo Mapper(bool aCapture) = 0;
    // aDevice an index of Devices or -1 for the mapper. MMSYSERR_NOERROR, WAVERR_BADFORMAT, MMSYSERR_BADDEVICEID,
    // MMSYSERR_ALLOCATED or MMSYSERR_NODRIVER.
    [[nodiscard]] virtual MMRESULT Query(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat) = 0;
    [[nodiscard]] virtual MMRESULT Open(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat,
                                        IKwSoundStreamHost* aHost, std::unique_ptr<IKwSoundStream>* aStream) = 0;
    // The mixers, and the one that belongs to a wave device (-1 none).
    virtual std::vector<std::shared_ptr<CKwSoundMixerModel>> Mixers() = 0;
    virtual int MixerOf(bool aCapture, int aDevice) = 0;
    // A playback device's volume, low word left, high word right.
    [[nodiscard]] virtual MMRESULT GetVolume(int aDevice, DWORD* aVolume) = 0;
    [[nodiscard]] virtual MMRESULT SetVolume(int aDevice, DWORD aVolume) = 0;
};

// Replaces the back end (open streams keep the one they were opened on); null goes back to the setting's choice.
KW_SOUND_EXPORT void KwSoundSetBackend(std::shared_ptr<IKwSoundBackend> aBackend);
KW_SOUND_EXPORT std::shared_ptr<IKwSoundBackend> KwSoundCurrentBackend();

// Test: the next calls named aCall ("waveInStart", "waveOutWrite", "waveInPrepareHeader", "waveOutUnprepareHeader",
// ... any call of KwSoundWave.h and KwSoundMixer.h) fail with aResult: after aAfter calls that pass, aTimes calls
// fail doing nothing, then they pass again. aTimes 0 clears it. "WIM_DATA" and "WOM_DONE" lose the CALLBACK_EVENT
// signal of returned buffers in the same way (the buffer is still done: a lost event).
KW_SOUND_EXPORT void KwSoundInjectFailure(const char* aCall, MMRESULT aResult, int aTimes, int aAfter = 0);
KW_SOUND_EXPORT void KwSoundClearFailures();
