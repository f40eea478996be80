#pragma once
// What a newcomer receives when it enrols (type 21): after the head, the data type and the attention
// (bytes; the constructor takes the attention first), the data count and a parameter (32 bits each), then
// the info data with its 32-bit length. The info data is a run of complete units one after another (data
// type 1: documents and pages, units 23, 40 and 41; data type 2: annotations, units 24 each followed by its
// annotation object); CDsPduDispatcher walks it. Thread: the unit's user.
#include "DsPduBase.h"
#include "DsPduData.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduEnrollServerInfo : public CDsPduBase
{
public:
    CDsPduEnrollServerInfo()
        : CDsPduBase(DS_PDU_ENROLL_SERVER_INFO), m_byDataType(0), m_byAttention(0), m_dwDataCount(0), m_dwParam(0)
    {}
    CDsPduEnrollServerInfo(BYTE aAttention, BYTE aDataType, DWORD aDataCount, DWORD aParam)
        : CDsPduBase(DS_PDU_ENROLL_SERVER_INFO), m_byDataType(aDataType), m_byAttention(aAttention),
          m_dwDataCount(aDataCount), m_dwParam(aParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE GetDataType() const { return m_byDataType; }
    BYTE GetAttention() const { return m_byAttention; }
    DWORD GetDataCount() const { return m_dwDataCount; }
    DWORD GetParam() const { return m_dwParam; }
    DWORD GetDataLength() const { return m_InfoData.GetLength(); }
    BYTE* GetInfoData() const { return m_InfoData.Get(); }
    // Copies aData (aCopy set) or points at it; what the unit held before is freed first.
    void SetInfoData(const BYTE* aData, DWORD aLength, int aCopy) { m_InfoData.Assign(aData, aLength, aCopy); }

private:
    BYTE m_byDataType;
    BYTE m_byAttention;
    DWORD m_dwDataCount;
    DWORD m_dwParam;
    CDsPduData m_InfoData;
};
