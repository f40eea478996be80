#pragma once
// The Windows Media video 8 encoder over libavcodec's WMV2 encoder: RGB32 (bottom-up for a positive height, as
// DirectShow lays it out) or I420 frames in, one WMV2 packet a frame out, key frames marked as sync points. Width and
// height must be even. Its codec data (4 bytes) comes through IWMCodecPrivateData.
#include <deque>
#include <vector>

#include "internal/CKwDmoBase.h"
#include "internal/KwDmoAv.h"

class CKwWmv2EncoderDmo : public CKwDmoBase, public IWMCodecPrivateData
{
public:
    static HRESULT Make(IUnknown** aObject);

    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return CKwDmoBase::QueryInterface(aIid, aObject); }
    ULONG AddRef() override { return CKwDmoBase::AddRef(); }
    ULONG Release() override { return CKwDmoBase::Release(); }
    HRESULT SetPartialOutputType(DMO_MEDIA_TYPE* aType) override;
    HRESULT GetPrivateData(BYTE* aData, ULONG* aSize) override;

protected:
    CKwWmv2EncoderDmo();
    HRESULT InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    HRESULT OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType) override;
    bool AcceptsInput(const DMO_MEDIA_TYPE& aType) override;
    bool AcceptsOutput(const DMO_MEDIA_TYPE& aType) override;
    bool TypesChanged() override;
    HRESULT Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime) override;
    void* OtherInterface(REFIID aIid) override;

private:
    KwAvContext m_codec;
    KwAvFrame m_frame;
    KwAvPacket m_packet;
    int m_width = 0;
    int m_height = 0; // as the input type gives it: positive bottom-up for RGB32
    bool m_rgb = true;
    REFERENCE_TIME m_frameTime = 0;
    int64_t m_frames = 0;
    std::deque<REFERENCE_TIME> m_times; // of the frames sent and not yet out, in order
    bool m_havePrivate = false;
    std::vector<BYTE> m_private;
};

// The encoder for an output format, null when libavcodec refuses it.
KwAvContext KwDmoOpenWmv2Encoder(const VIDEOINFOHEADER& aFormat);
