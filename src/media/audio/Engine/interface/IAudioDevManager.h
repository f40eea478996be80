#pragma once
// The device manager the runtime hands out for tool id 0x10000, in slot order. Every object holds one reference on
// the audio engine until its Release. Host thread.
#include <cstdint>

struct AudioDeviceInfo
{
    char name[64];
    int kind; // 1 record, 2 playback, 0 for the empty record
    int current;
};

class IAudioDevManager
{
public:
    virtual void Release() = 0;
    virtual int GetDeviceCount(int aKind) = 0;
    virtual AudioDeviceInfo GetDeviceInfo(int aKind, int aIndex) = 0;
    virtual int SetDefaultAudioDevice(int aInput, int aOutput) = 0;
    virtual int GetDeviceMicphoneCount() = 0;
    virtual const char* GetDeviceMicphoneName(int aIndex, int* aSelected) = 0;
    virtual int SelectDefaultMicphone(int aIndex) = 0;
    virtual int SetVolume(int aKind, int aPercent) = 0;
    virtual int GetVolume(int aKind) = 0;
    virtual int SetOption(int aType, int aOn) = 0;

protected:
    IAudioDevManager() = default;
    virtual ~IAudioDevManager() = default;
};
