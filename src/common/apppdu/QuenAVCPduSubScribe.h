#pragma once
// Video subscription (type 17, video session): source id, subscribe flag (i32). 17 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduSubScribe : public CQuenAVCPduBase
{
public:
    CQuenAVCPduSubScribe() : CQuenAVCPduBase(QUEN_AVC_SUBSCRIBE), m_nSubscribe(0) {}
    CQuenAVCPduSubScribe(const CQuenSID& aSrc, int aSubscribe)
        : CQuenAVCPduBase(QUEN_AVC_SUBSCRIBE), m_SrcId(aSrc), m_nSubscribe(aSubscribe)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 17; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    int IsSubScribe() const { return m_nSubscribe; }

private:
    CQuenSID m_SrcId;
    int m_nSubscribe;
};
