#pragma once
// The audio engine's one interface, in slot order. Reached through the media runtime (GetEngine of type 0); one
// per process. Every operation runs on the host's calling thread; Destroy must not race another call.
#include <cstdint>

#include "ISoundEngineSink.h"

struct SoundEngineInitParam
{
    ISoundEngineSink* sink;
    int32_t codecType;
    int32_t framesPerPacket;
    int32_t bitRateFloor; // 1: codec 42 starts at 15000 bit/s at least
};

// Called by the mixing channel for every 10 ms block; returns the 16-bit samples it wrote.
typedef int (*SoundEnginePcmDataCallback)(void* aUserData, int16_t* aSamples, int aLength);

// Channel identifiers.
constexpr int32_t SOUNDENGINE_RECORD_CHANNEL_ID = 0;
constexpr int32_t SOUNDENGINE_ALL_CHANNEL_ID = -1;
constexpr int32_t SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID = -2;

class ISoundEngine
{
public:
    virtual int Initialize(SoundEngineInitParam aParam) = 0;
    virtual void Destroy() = 0; // the object is gone afterwards
    virtual void SetSink(ISoundEngineSink* aSink) = 0;
    virtual int EnableRawDataIndicate(int aChannel, int aEnable) = 0;
    virtual int EnableRawDataIndicateForUser(uint32_t aUser, int aEnable) = 0;
    virtual int SetRawDataExportRate(int aRate) = 0;
    virtual int SetCodecType(int aType) = 0;
    virtual int GetCodecType() = 0;
    virtual int SetQuality(int aQuality) = 0;
    virtual int SetBitRate(int aBitRate) = 0;
    virtual int GetBitRate() = 0;
    virtual int SetVBR(int aOn) = 0;
    virtual int GetVBR() = 0;
    virtual int SetFramesPerPacket(int aCount) = 0;
    virtual int GetFramesPerPacket() = 0;
    virtual int SetEchoCancellationStatus(int aOn) = 0;
    virtual int GetEchoCancellationStatus() = 0;
    virtual int SetAGCStatus(int aOn) = 0;
    virtual int GetAGCStatus() = 0;
    virtual int SetVADStatus(int aOn) = 0;
    virtual int GetVADStatus() = 0;
    virtual int SetDenoiseStatus(int aOn) = 0;
    virtual int GetDenoiseStatus() = 0;
    virtual int CreateRecordChannel(uint32_t aSsrc) = 0;
    virtual int CreatePlaybackChannel(int* aResult) = 0;
    virtual int CreatePcmDataChannel(SoundEnginePcmDataCallback aCallback, void* aUserData, int aSampleRate,
                                     int* aResult) = 0;
    virtual int DeleteChannel(int aChannel) = 0;
    virtual int DeleteAllChannels() = 0;
    virtual int Start(int aChannel) = 0;
    virtual int Stop(int aChannel) = 0;
    virtual int GetChannelStatus(int aChannel) = 0;
    virtual int ReceivePacket(int aChannel, const uint8_t* aPacket, int aLength) = 0;
    virtual int GetRecordLevel() = 0;
    virtual int GetPlaybackLevel() = 0;
    virtual const char* GetVersion() = 0;

protected:
    ISoundEngine() = default;
    virtual ~ISoundEngine() = default;
};
