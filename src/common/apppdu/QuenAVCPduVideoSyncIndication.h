#pragma once
// Video synchronisation (type 28, video session): source id, video user id, first user id, then the
// subscribed, sync, loop and flat flags (i32 each). 53 bytes. Note the order: the constructor takes sync
// before subscribed.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoSyncIndication : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoSyncIndication()
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_SYNC_INDICATION), m_nSubed(0), m_nSync(0), m_nLoop(0), m_nFlat(0)
    {}
    CQuenAVCPduVideoSyncIndication(const CQuenSID& aSrc, const CQuenSID& aVideoUser, const CQuenSID& aFirstUser,
                                   int aSync, int aSubscribed, int aLoop, int aFlat)
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_SYNC_INDICATION), m_SrcId(aSrc), m_VideoUserId(aVideoUser),
          m_FirstUserId(aFirstUser), m_nSubed(aSubscribed), m_nSync(aSync), m_nLoop(aLoop), m_nFlat(aFlat)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 53; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetVideoUserId() const { return m_VideoUserId; }
    const CQuenSID& GetFirstUser() const { return m_FirstUserId; }
    int bSubed() const { return m_nSubed; }
    int bSync() const { return m_nSync; }
    int bLoop() const { return m_nLoop; }
    int bFlat() const { return m_nFlat; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_VideoUserId;
    CQuenSID m_FirstUserId;
    int m_nSubed;
    int m_nSync;
    int m_nLoop;
    int m_nFlat;
};
