#pragma once
// The endpoint-volume mixer of Windows Vista and later: the render and capture endpoints of the engine's wave
// devices (by their function-instance ids), volumes in percent with the microphone held to 5 .. 95, and the changes
// others make told to the engine as system volume and mute reports. Changes made here carry this mixer's own event
// context and are not reported back. Open and the volume calls run on one thread at a time; the change callbacks
// run on the endpoints' notification thread.
#include <cstddef>
#include <string>

#include "AudioMixer.h"
#include "KwPlatformTypes.h"
#include "KwSoundEndpoints.h"

class Mixer_Vista final : public AudioMixer
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    Mixer_Vista() = default;
    ~Mixer_Vista() override;
    Mixer_Vista(const Mixer_Vista&) = delete;
    Mixer_Vista& operator=(const Mixer_Vista&) = delete;

    // Wave-in and wave-out device numbers, -1 the default endpoint. 1 when both endpoints are open, else 0 (every
    // failure but an endpoint that matches no id is logged).
    BOOL Open(HWND aWindow, int aInputDeviceId, int aOutputDeviceId) override;
    void Close() override;
    BOOL IsInputOpen() const override { return m_inputVolume != nullptr; }
    BOOL IsOutputOpen() const override { return m_outputVolume != nullptr; }
    // Percent, -1 while closed.
    int GetOutputVolume() override;
    int GetInputVolume() override;
    BOOL SetOutputVolume(int aPercent) override;
    // Held to 5 .. 95 percent.
    BOOL SetInputVolume(int aPercent) override;
    // Endpoints have no microphone lines.
    int GetMicphoneCount() const override { return 0; }
    const char* GetDeviceMicphoneName(int, int*) override { return nullptr; }
    int SelectDefaultMicphone(int) override { return 8215; }
    BOOL OnMixerControlChanged(SoundEngine*, WPARAM, LPARAM) override { return 1; }
    BOOL OnMixerLineChanged(SoundEngine*, WPARAM, LPARAM) override { return 1; }

private:
    class Callback;

    bool OpenEndpoint(bool aCapture, int aDeviceId, const std::u16string& aId, IMMDevice** aDevice, std::string* aName);
    static int Percent(IAudioEndpointVolume* aVolume);
    BOOL SetPercent(IAudioEndpointVolume* aVolume, int aPercent);

    IMMDeviceEnumerator* m_enumerator = nullptr;
    IMMDevice* m_outputDevice = nullptr;
    IMMDevice* m_inputDevice = nullptr;
    IAudioEndpointVolume* m_outputVolume = nullptr;
    IAudioEndpointVolume* m_inputVolume = nullptr;
    Callback* m_outputCallback = nullptr;
    Callback* m_inputCallback = nullptr;
    GUID m_context{};
};
