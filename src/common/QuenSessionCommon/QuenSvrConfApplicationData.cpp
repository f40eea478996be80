#include "QuenSvrConfApplicationData.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData()
        : CQuenSvrConfApplicationData(QUEN_PDU_CONF_APPLICATION_DATA)
{
}

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(
    const CQuenSID& aSrc, const CQuenSID& aDst, DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData)
        : CQuenSvrConfApplicationData(QUEN_PDU_CONF_APPLICATION_DATA, aSrc, aDst, aPriority, aDataFlag, aData)
{
}

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(WORD aType)
        : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{
}

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
    DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData)
        : CQuenSvrPduBase(aType, aSrc, aDst, aDataFlag, aPriority)
        , m_Data(aData)
{
}

CQuenSvrConfApplicationData::~CQuenSvrConfApplicationData()
{
}

int CQuenSvrConfApplicationData::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    if (writer.IsGood()) {
        writer.Fail(m_Data.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CQuenSvrConfApplicationData::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    m_Data.Release();
    if (!reader.IsGood()) {
        return reader.Result();
    }
    // Every unread byte moves to a chain of the unit's own; NULL when nothing is left.
    m_Data.Attach(aBlock.Disjoint(0));
    return KW_OK;
}

DWORD CQuenSvrConfApplicationData::GetLength() const
{
    return CQuenSvrPduBase::GetLength();
}
