#pragma once
// What the audio device object asks of its mixer, whichever kind the factory made: the WinMM mixer or the endpoint
// volumes of Windows Vista and later. Volumes in percent, -1 while unknown.
#include "KwPlatformTypes.h"

class SoundEngine;

class AudioMixer
{
public:
    virtual ~AudioMixer() = default;
    // Wave-in and wave-out device numbers, -1 the default device; aWindow gets the mixer's change messages.
    virtual BOOL Open(HWND aWindow, int aInputDeviceId, int aOutputDeviceId) = 0;
    virtual void Close() = 0;
    virtual BOOL IsInputOpen() const = 0;
    virtual BOOL IsOutputOpen() const = 0;
    virtual int GetOutputVolume() = 0;
    virtual int GetInputVolume() = 0;
    virtual BOOL SetOutputVolume(int aPercent) = 0;
    virtual BOOL SetInputVolume(int aPercent) = 0;
    virtual int GetMicphoneCount() const = 0;
    // Null for an index without a microphone.
    virtual const char* GetDeviceMicphoneName(int aIndex, int* aSelected) = 0;
    virtual int SelectDefaultMicphone(int aIndex) = 0;
    // The notify window's MM_MIXM_CONTROL_CHANGE and MM_MIXM_LINE_CHANGE, as they came.
    virtual BOOL OnMixerControlChanged(SoundEngine* aEngine, WPARAM aWParam, LPARAM aLParam) = 0;
    virtual BOOL OnMixerLineChanged(SoundEngine* aEngine, WPARAM aWParam, LPARAM aLParam) = 0;
};

// Makes the device object's mixer; null when there is no memory for one.
using AudioMixerFactory = AudioMixer* (*)();
