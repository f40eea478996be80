/*
 * Fills in the encoding half of IMPAudioCodec; Decode does nothing and reports success. Encoded
 * data leaves through the sink, not through a return value.
 */
#pragma once
// The media player's sound encoder over the Windows Media audio encoder object.
#include <vector>

#include "IMPAudioCodec.h"
#include "KwDmo.h"

class CDMOAudioEncoder : public IMPAudioCodec
{
public:
    explicit CDMOAudioEncoder(IAudioEncoderSink* aSink);
    ~CDMOAudioEncoder() override;

    bool Open(WORD* aFormatTag, WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec, WORD* aBlockAlign,
              DWORD* aAvgBytesPerSec, BYTE** aCodecData, DWORD* aCodecDataLength) override;
    bool Encode(const BYTE* aData, DWORD aLength, LONGLONG aTime) override;
    bool Decode(const BYTE*, DWORD, BYTE**, DWORD*) override { return true; }
    bool Discontinuity() override;
    void Close() override;

private:
    // Borrowed: it is never released here, so it must outlive its use by Encode.
    IAudioEncoderSink* m_sink;
    IMediaObject* m_dmo = nullptr;
    IMediaBuffer* m_output = nullptr;
    WORD m_channels = 0;
    WORD m_bits = 0;
    DWORD m_rate = 0;
    // Backs the codec data pointer that Open hands out.
    std::vector<BYTE> m_codecData;
};
