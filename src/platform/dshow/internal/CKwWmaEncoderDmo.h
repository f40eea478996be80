#pragma once
// The Windows Media audio encoder over libavcodec's WMA 2 encoder: 16-bit PCM in, WMA 2 blocks out, one block a
// ProcessOutput. Its output types are every rate from 8 to 48 kHz, mono and stereo, at two bit rates each.
#include <vector>

#include "internal/CKwDmoBase.h"
#include "internal/KwDmoAv.h"

class CKwWmaEncoderDmo : public CKwDmoBase
{
public:
    static HRESULT Make(IUnknown** aObject);

protected:
    CKwWmaEncoderDmo();
    HRESULT InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    HRESULT OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    bool AcceptsInput(const DMO_MEDIA_TYPE& aType) override;
    bool AcceptsOutput(const DMO_MEDIA_TYPE& aType) override;
    bool TypesChanged() override;
    HRESULT Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime) override;
    void OnDiscontinuity() override;
    void OnFlush() override;
    size_t MaxQueued() const override { return 64; }

private:
    bool EncodeFrame(int aSamples);
    void Drain();

    KwAvContext m_codec;
    KwAvFrame m_frame;
    KwAvPacket m_packet;
    std::vector<std::vector<float>> m_pending; // per channel, not yet a whole frame
    int64_t m_samplesIn = 0; // samples handed to the encoder since the types were set
    int64_t m_baseSample = 0; // m_baseTime is the time of this sample
    REFERENCE_TIME m_baseTime = 0;
};
