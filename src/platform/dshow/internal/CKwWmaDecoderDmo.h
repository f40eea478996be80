#pragma once
// The Windows Media audio decoder over libavcodec's WMA 2 and WMA Pro decoders: compressed blocks in, interleaved
// 16-bit PCM out, as much as the output buffer holds a ProcessOutput.
#include "internal/CKwDmoBase.h"
#include "internal/KwDmoAv.h"

class CKwWmaDecoderDmo : public CKwDmoBase
{
public:
    static HRESULT Make(IUnknown** aObject);

protected:
    CKwWmaDecoderDmo();
    HRESULT InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    HRESULT OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    bool AcceptsInput(const DMO_MEDIA_TYPE& aType) override;
    bool AcceptsOutput(const DMO_MEDIA_TYPE& aType) override;
    bool TypesChanged() override;
    HRESULT Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime) override;
    void OnFlush() override;
    // Decoded sound waiting to be taken, in frames of at most a few thousand samples.
    size_t MaxQueued() const override { return 4096; }

private:
    void QueueFrame(const AVFrame& aFrame, bool aHasTime, REFERENCE_TIME aTime);

    KwAvContext m_codec;
    KwAvFrame m_frame;
    KwAvPacket m_packet;
};

// A decoder for the format (tag 0x161 or 0x162 with its codec data), null when libavcodec refuses it.
KwAvContext KwDmoOpenWmaDecoder(const WAVEFORMATEX& aFormat, const BYTE* aExtra);
