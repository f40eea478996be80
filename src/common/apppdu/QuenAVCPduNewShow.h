#pragma once
// A participant shown or no longer shown (type 21): source id, show id, new show flag (i32). 29 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduNewShow : public CQuenAVCPduBase
{
public:
    CQuenAVCPduNewShow() : CQuenAVCPduBase(QUEN_AVC_NEW_SHOW), m_nNewShow(0) {}
    CQuenAVCPduNewShow(const CQuenSID& aSrc, const CQuenSID& aShow, int aNewShow)
        : CQuenAVCPduBase(QUEN_AVC_NEW_SHOW), m_SrcId(aSrc), m_ShowId(aShow), m_nNewShow(aNewShow)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 29; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetShowId() const { return m_ShowId; }
    int IsNewShow() const { return m_nNewShow; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_ShowId;
    int m_nNewShow;
};
