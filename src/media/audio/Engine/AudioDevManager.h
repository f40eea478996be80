/*
 * Declares the pool-allocated implementation of IAudioDevManager and the option numbers it
 * understands; a holder ends its use with Release, which also deletes the object.
 */
#pragma once
#include <cstddef>
// The device manager object: no state of its own, every operation works on the process-wide AudioDev.
#include "IAudioDevManager.h"

// SetOption accepts this number and the next one; any other changes nothing and returns 0.
constexpr int AUDIODEV_OPTION_INPUT_OFF = 4;
constexpr int AUDIODEV_OPTION_OUTPUT_OFF = 5;

class AudioDevManager final : public IAudioDevManager
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    AudioDevManager() = default;

    void Release() override;
    int GetDeviceCount(int aKind) override;
    AudioDeviceInfo GetDeviceInfo(int aKind, int aIndex) override;
    int SetDefaultAudioDevice(int aInput, int aOutput) override;
    int GetDeviceMicphoneCount() override;
    const char* GetDeviceMicphoneName(int aIndex, int* aSelected) override;
    int SelectDefaultMicphone(int aIndex) override;
    int SetVolume(int aKind, int aPercent) override;
    int GetVolume(int aKind) override;
    int SetOption(int aType, int aOn) override;
};
