/*
 * Fills in the decoding half of IMPAudioCodec; Encode and Discontinuity do nothing and report
 * success. Open must succeed before Decode, which reuses the same two buffers on each call.
 */
#pragma once
// The media player's sound decoder over the Windows Media audio decoder object (WMA 2 and WMA Pro).
#include "IMPAudioCodec.h"
#include "KwDmo.h"

class CDMOAudioDecoder : public IMPAudioCodec
{
public:
    // Capacity of each buffer in bytes, and so the longest input Decode accepts.
    static constexpr DWORD kBufferSize = 1000000;

    CDMOAudioDecoder() = default;
    ~CDMOAudioDecoder() override;

    bool Open(WORD* aFormatTag, WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec, WORD* aBlockAlign,
              DWORD* aAvgBytesPerSec, BYTE** aCodecData, DWORD* aCodecDataLength) override;
    bool Encode(const BYTE*, DWORD, LONGLONG) override { return true; }
    bool Decode(const BYTE* aData, DWORD aLength, BYTE** aOutput, DWORD* aOutputLength) override;
    bool Discontinuity() override { return true; }
    void Close() override;

private:
    IMediaObject* m_dmo = nullptr;
    IMediaBuffer* m_input = nullptr;
    IMediaBuffer* m_output = nullptr;
    WAVEFORMATEX m_format{};
};
