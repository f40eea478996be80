#pragma once
// The host's sink of the audio engine, in slot order. Called from the engine's threads as each slot says; every
// call is guarded (an exception in the host is logged and swallowed).
#include <cstdint>

class ISoundEngineSink
{
public:
    // Record channel's encode thread: one whole outgoing RTP packet and its 16-bit level value.
    virtual void OnRecordedDataIndicate(const uint8_t* aPacket, int aLength, int aLevel) = 0;
    virtual void OnRawDataForChannel(int aChannel, const int16_t* aSamples, int aCount) = 0;
    virtual void OnRawDataForUser(uint32_t aUser, const int16_t* aSamples, int aCount) = 0;
    virtual void OnChannelStarted(int aChannel) = 0;
    virtual void OnChannelStopped(int aChannel) = 0;
    virtual void OnQOSReport_LostRate(uint32_t aSource, float aLossRate, int aPackets) = 0;
    virtual void OnQOSReport_Jitter(uint32_t aSource, int aMaxJitter, int aAverageJitter, int aPackets) = 0;
    // aType 1 the microphone (input), 0 the output.
    virtual void OnSysVolumeChanged(int aType, int aVolume) = 0;
    virtual void OnSysMute(int aType, const char* aLineName, int aMute) = 0;
    virtual void OnSysInputChanged(const char* aLineName) = 0;
    virtual void OnMicBoostOnOff(const char* aControlName, const char* aLineName, int aOn) = 0;

protected:
    ISoundEngineSink() = default;
    virtual ~ISoundEngineSink() = default;
};
