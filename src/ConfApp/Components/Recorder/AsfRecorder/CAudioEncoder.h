#pragma once
// The Windows Media audio encoder object for PCM of given channels, bits and rate; each encoded block goes to the
// sink. With the debug setting on (HKCU "Software\Kw\Recorder", DWORD "DebugWaveCopy"), the PCM is also kept as
// "Recorder.wav" in the user's log folder.
#include <cstdio>
#include <vector>

#include "IAsfRecorder.h"
#include "KwDmo.h"

class CAudioEncoder
{
public:
    explicit CAudioEncoder(IAudioDataSink* aSink);
    ~CAudioEncoder();
    CAudioEncoder(const CAudioEncoder&) = delete;
    CAudioEncoder& operator=(const CAudioEncoder&) = delete;

    bool Create(WORD aChannels, WORD aBits, DWORD aRate);
    void Destroy();
    bool Encode(const BYTE* aData, DWORD aLength, DWORD aTime);
    const WAVEFORMATEX& Format() const { return m_format; }
    const std::vector<BYTE>& CodecData() const { return m_codecData; }

private:
    void OpenWaveCopy(WORD aChannels, WORD aBits, DWORD aRate);
    void CloseWaveCopy();

    IAudioDataSink* m_sink;
    IMediaObject* m_dmo = nullptr;
    IMediaBuffer* m_out = nullptr;
    WAVEFORMATEX m_format{};
    std::vector<BYTE> m_codecData;
    FILE* m_wave = nullptr;
    DWORD m_waveBytes = 0;
};
