#pragma once
// Roster count (type 15): the total number of attendees (u16). 3 bytes. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenconfRostNum : public CQuenConfPduBase
{
public:
    CQuenconfRostNum() : CQuenConfPduBase(QUEN_CONF_ROSTER_NUMBER), m_wTotalNum(0) {}
    explicit CQuenconfRostNum(WORD aTotalNum) : CQuenConfPduBase(QUEN_CONF_ROSTER_NUMBER), m_wTotalNum(aTotalNum) {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 3; }

    WORD GeTtotalNum() const { return m_wTotalNum; }

private:
    WORD m_wTotalNum;
};
