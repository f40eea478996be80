#pragma once
// Passing the microphone on or back (type 18, voice session): requester id, destination id, pass flag
// (i32). 29 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduPassOrBackMicro : public CQuenAVCPduBase
{
public:
    CQuenAVCPduPassOrBackMicro() : CQuenAVCPduBase(QUEN_AVC_PASS_OR_BACK_MICRO), m_nPass(0) {}
    CQuenAVCPduPassOrBackMicro(const CQuenSID& aRequester, const CQuenSID& aDst, int aPass)
        : CQuenAVCPduBase(QUEN_AVC_PASS_OR_BACK_MICRO), m_RqstId(aRequester), m_DstId(aDst), m_nPass(aPass)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 29; }

    const CQuenSID& GetRqstId() const { return m_RqstId; }
    const CQuenSID& GetDstId() const { return m_DstId; }
    int IsPassMicro() const { return m_nPass; }

private:
    CQuenSID m_RqstId;
    CQuenSID m_DstId;
    int m_nPass;
};
