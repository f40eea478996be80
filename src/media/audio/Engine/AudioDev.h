#pragma once
// The engine's one view of the sound devices in use: the input and output device numbers (0 the wave mapper, n the
// wave device n − 1), the device rate, the usable flags, the input-off and output-off switches, and the format
// search for a device that refuses the format asked for. Made on the first engine or manager use; the numbers change
// only while the channels are stopped (host thread), the switches at any time (atomic), read by the channels'
// threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "IAudioDevManager.h"
#include "AudioMixer.h"
#include "KwSoundWave.h"

constexpr int AUDIODEV_KIND_RECORD = 1;
constexpr int AUDIODEV_KIND_PLAYBACK = 2;

class AudioDev
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);

    // Takes a reference, reads the preferred devices and their state; 0.
    int Init();
    // Drops every reference.
    void Close();
    // Drops one reference taken by Init.
    void Release()
    {
        if (m_references > 0)
            --m_references;
    }

    AudioDeviceInfo GetDeviceInfo(int aKind, int aIndex);
    // The devices and the default entry; 0 for an unknown kind.
    int GetDeviceCount(int aKind) const;
    // Numbers outside the list become 0. 0 both usable, 8217 only the input, 8216 only the output, 8207 neither.
    int SetDefaultAudioDevice(int aInput, int aOutput);
    // Whether aInput/aOutput name the devices in use (by function instance on Vista and later, else by number);
    // records the instances of the ones that differ.
    bool InputChanges(int aInput);
    bool OutputChanges(int aOutput);

    BOOL QueryInputFormatSupported(const WAVEFORMATEX& aFormat, int aDeviceId);
    BOOL QueryOutputFormatSupported(const WAVEFORMATEX& aFormat, int aDeviceId);
    // A 16-bit format the device takes, by the rate table; FALSE when none.
    BOOL FindInputFormat(WAVEFORMATEX* aFormat, int aDeviceId);
    BOOL FindOutputFormat(WAVEFORMATEX* aFormat, int aDeviceId);

    int InputNumber() const { return m_input; }
    int OutputNumber() const { return m_output; }
    // For the wave calls: number − 1, or −1 (the mapper) for 0.
    int InputDeviceId() const { return m_input - 1; }
    int OutputDeviceId() const { return m_output - 1; }
    int DeviceRate() const { return m_deviceRate; }
    bool IsInputDeviceOk() const { return m_inputOk; }
    bool IsOutputDeviceOk() const { return m_outputOk; }
    bool InputOff() const { return m_inputOff.load(); }
    bool OutputOff() const { return m_outputOff.load(); }
    void SetInputOff(bool aOff) { m_inputOff.exchange(aOff); }
    void SetOutputOff(bool aOff) { m_outputOff.exchange(aOff); }
    int References() const { return m_references; }
    // The devices' mixer, null when none was found.
    AudioMixer* Mixer() const { return m_mixer; }
    // The factory gave no mixer (no memory), as against a mixer that found no device.
    bool MixerMissing() const { return m_mixerMissing; }

private:
    BOOL FindFormat(bool aCapture, WAVEFORMATEX* aFormat, int aDeviceId);
    bool Changes(bool aCapture, int aNumber, std::u16string& aCurrent, int aCurrentNumber);

    void OpenMixer();

    AudioMixer* m_mixer = nullptr;
    bool m_mixerMissing = false;
    int m_references = 0;
    int m_input = 0;
    int m_output = 0;
    int m_deviceRate = 48000;
    bool m_inputOk = true;
    bool m_outputOk = true;
    std::atomic<bool> m_inputOff{false};
    std::atomic<bool> m_outputOff{false};
    char m_name[MAXPNAMELEN] = {};
    std::u16string m_inputInstance;
    std::u16string m_outputInstance;
};

// The factory of every device object's mixer from now on; null restores the WinMM mixer's.
void AudioDev_SetMixerFactory(AudioMixerFactory aFactory);

// The function instance identifier of a wave device (−1 the mapper); empty when it has none.
std::u16string AudioDev_FunctionInstance(bool aCapture, int aDeviceId);
