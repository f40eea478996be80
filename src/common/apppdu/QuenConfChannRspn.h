#pragma once
// Channel response (type 12): channel type byte, then the channel records with their 16-bit count.
// 4 + 13 per record. Ownership of the records as in CQuenConfChannRqst. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenChannInfo.h"
#include "QuenConfChannList.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfChannRspn : public CQuenConfPduBase
{
public:
    CQuenConfChannRspn() : CQuenConfPduBase(QUEN_CONF_CHANN_RSPN), m_byChanType(0) {}
    CQuenConfChannRspn(BYTE aChanType, CQuenChannInfo* aRecords, WORD aCount)
        : CQuenConfPduBase(QUEN_CONF_CHANN_RSPN), m_byChanType(aChanType), m_Records(aRecords, aCount)
    {}

    // 0, or 10001 when a write failed or a record's identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    // 0, 10001 when a read failed or the count passes the end, 10007 when the records cannot be allocated.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 2 + m_Records.GetLength(); }

    BYTE GetChanType() const { return m_byChanType; }
    WORD GetInfoNum() const { return m_Records.GetInfoNum(); }
    // 0 with record aIndex copied into aInfo, or 10001 when the index is not below the count.
    int GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const;

private:
    BYTE m_byChanType;
    CQuenConfChannList m_Records;
};
