#pragma once
// The video encoder object of a codec type, set up for bottom-up RGB32 frames of one size and rate.
#include <vector>

#include "IAsfRecorder.h"
#include "KwDmo.h"

class CVideoEncoder
{
public:
    struct Output
    {
        std::vector<BYTE> m_bytes;
        bool m_key;
    };

    explicit CVideoEncoder(_CodecType aType);
    ~CVideoEncoder();
    CVideoEncoder(const CVideoEncoder&) = delete;
    CVideoEncoder& operator=(const CVideoEncoder&) = delete;

    static int IsCodecAvailable(_CodecType aType);
    bool Create(DWORD aWidth, DWORD aHeight, DWORD aFrameRate);
    void Destroy();
    // One frame of exactly InputSize() bytes; the packets it gave in aOutputs.
    bool Encode(const BYTE* aFrame, DWORD aLength, std::vector<Output>* aOutputs);
    DWORD InputSize() const { return m_inputSize; }
    const std::vector<BYTE>& CodecData() const { return m_codecData; }

private:
    bool SetOutputType(DWORD aWidth, DWORD aHeight, REFERENCE_TIME aFrameTime);

    _CodecType m_type;
    CLSID m_class{};
    GUID m_subtype{};
    IMediaObject* m_dmo = nullptr;
    IMediaBuffer* m_in = nullptr;
    IMediaBuffer* m_out = nullptr;
    DWORD m_inputSize = 0;
    std::vector<BYTE> m_codecData;
};
