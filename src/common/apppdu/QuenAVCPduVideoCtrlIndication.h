#pragma once
// Video control (type 30, video session): destination id, action (u32). 17 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoCtrlIndication : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoCtrlIndication() : CQuenAVCPduBase(QUEN_AVC_VIDEO_CTRL_INDICATION), m_dwAction(0) {}
    CQuenAVCPduVideoCtrlIndication(const CQuenSID& aDst, DWORD aAction)
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_CTRL_INDICATION), m_DestId(aDst), m_dwAction(aAction)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 17; }

    const CQuenSID& GetDestId() const { return m_DestId; }
    DWORD GetAction() const { return m_dwAction; }

private:
    CQuenSID m_DestId;
    DWORD m_dwAction;
};
