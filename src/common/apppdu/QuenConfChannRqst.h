#pragma once
// Channel request (type 11): channel type, priority type (bytes), then the channel records with their
// 16-bit count. 5 + 13 per record. Built with arguments, the unit refers to the caller's records, which
// must outlive it; decoded, it owns its own. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenChannInfo.h"
#include "QuenConfChannList.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfChannRqst : public CQuenConfPduBase
{
public:
    CQuenConfChannRqst() : CQuenConfPduBase(QUEN_CONF_CHANN_RQST), m_byChanType(0), m_byPriType(0) {}
    CQuenConfChannRqst(BYTE aChanType, BYTE aPriType, CQuenChannInfo* aRecords, WORD aCount)
        : CQuenConfPduBase(QUEN_CONF_CHANN_RQST), m_byChanType(aChanType), m_byPriType(aPriType),
          m_Records(aRecords, aCount)
    {}

    // 0, or 10001 when a write failed or a record's identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    // 0, 10001 when a read failed or the count passes the end, 10007 when the records cannot be allocated.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 3 + m_Records.GetLength(); }

    BYTE GetChanType() const { return m_byChanType; }
    BYTE GetPriType() const { return m_byPriType; }
    WORD GetInfoNum() const { return m_Records.GetInfoNum(); }
    // 0 with record aIndex copied into aInfo, or 10001 when the index is not below the count.
    int GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const;

private:
    BYTE m_byChanType;
    BYTE m_byPriType;
    CQuenConfChannList m_Records;
};
