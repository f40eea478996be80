#pragma once
// H.323 video indication (type 27, video session): source id, destination id, video channel id,
// subscribed flag (i32). 41 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoH323Indication : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoH323Indication() : CQuenAVCPduBase(QUEN_AVC_VIDEO_H323_INDICATION), m_nSubed(0) {}
    CQuenAVCPduVideoH323Indication(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aVideoChannel,
                                   int aSubscribed)
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_H323_INDICATION), m_SrcId(aSrc), m_DestId(aDst),
          m_VideoChannelId(aVideoChannel), m_nSubed(aSubscribed)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 41; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetDestId() const { return m_DestId; }
    const CQuenSID& GetVideoChannelId() const { return m_VideoChannelId; }
    int bSubed() const { return m_nSubed; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_DestId;
    CQuenSID m_VideoChannelId;
    int m_nSubed;
};
