#pragma once
// Request to change the audio codec (type 23, voice session): the new codec byte. 2 bytes; 255 until set.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVAudioCodecChangRqst : public CQuenAVCPduBase
{
public:
    CQuenAVAudioCodecChangRqst() : CQuenAVCPduBase(QUEN_AVC_AUDIO_CODEC_CHANGE_RQST), m_byNewCodec(255) {}
    CQuenAVAudioCodecChangRqst(BYTE aNewCodec)
        : CQuenAVCPduBase(QUEN_AVC_AUDIO_CODEC_CHANGE_RQST), m_byNewCodec(aNewCodec)
    {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 2; }

    BYTE GetNewCodec() const { return m_byNewCodec; }

private:
    BYTE m_byNewCodec;
};
