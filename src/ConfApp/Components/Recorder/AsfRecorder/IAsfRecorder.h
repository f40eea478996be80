#pragma once
// The ASF recorder: screen frames and sound into one ASF file, video encoded at a fixed frame rate on the
// multimedia timer's thread, sound captured and encoded on a capture thread of its own (or taken from the caller).
#include "KwPlatformGuid.h"
#include "KwPlatformTypes.h"

#define KWASFRECORDER_EXPORT __attribute__((visibility("default")))

enum _CodecType : int
{
    CODEC_MSS2 = 0, // the Windows Media screen codec
    CODEC_WMV2 = 1, // the Windows Media video codec
};

struct AsfRecordParam
{
    DWORD dwSourceWidth = 1024; // not read by the recorder
    DWORD dwSourceHeight = 768;
    DWORD dwWidth = 1024;
    DWORD dwHeight = 768;
    DWORD dwFrameRate = 5;
    DWORD dwCodecType = CODEC_MSS2;
    DWORD dwChannels = 1;
    DWORD dwSampleRate = 8000;
    DWORD dwBitsPerSample = 8;
    DWORD dwBlocksPerSecond = 8;
    DWORD dwCaptureSound = 1;
    GUID guidCaptureDevice{};
    WCHAR szFileName[260] = {};
};

struct AudioDeviceEntry
{
    GUID guid;
    WCHAR szDescription[260];
};

// The audio encoder's output, block by block.
class IAudioDataSink
{
public:
    virtual void OnAudioData(const BYTE* aData, DWORD aLength, DWORD aTime) = 0;

protected:
    ~IAudioDataSink() = default;
};

class IAsfRecorder
{
public:
    virtual HRESULT Init(const AsfRecordParam* aParam, void* aContext) = 0;
    virtual HRESULT Start() = 0;
    // A bottom-up 32-bit frame of width x height; the last one put is the one the next tick encodes.
    virtual HRESULT PutVideoFrame(const BYTE* aFrame, DWORD aLength) = 0;
    // A PCM block taken to last 100 ms, only while running.
    virtual HRESULT PutAudioData(const BYTE* aData, DWORD aLength) = 0;
    virtual HRESULT Pause(int aPause) = 0;
    virtual HRESULT SetVolume(int bMute, DWORD dwVolume) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT UnInit() = 0;
    virtual HRESULT GetAudioDevices(AudioDeviceEntry* aList, DWORD aCount, DWORD* aFound) = 0;
    virtual HRESULT GetBufferRemain(DWORD* aAudio, DWORD* aVideo) = 0;
    // The writer's result that stopped the recording (a full disk: 4), 0 while every sample was written. The
    // recording stops at the first failure, which is logged once.
    virtual int GetWriteResult() = 0;

protected:
    ~IAsfRecorder() = default;
};

extern "C" {
KWASFRECORDER_EXPORT IAsfRecorder* CreateAsfRecorder();
KWASFRECORDER_EXPORT void DeleteAsfRecorder(IAsfRecorder* aRecorder);
// 1 when the encoder of the codec type can be made, else 0.
KWASFRECORDER_EXPORT int IsCodecAvailable(_CodecType aType);
}
