#include "QuenSvrUpdateConfUserStatusPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateConfUserStatusPdu::CQuenSvrUpdateConfUserStatusPdu()
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_USER_STATUS, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
        , m_dwOldStatus(0)
        , m_dwNewStatus(0)
{
}

CQuenSvrUpdateConfUserStatusPdu::CQuenSvrUpdateConfUserStatusPdu(
    const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus)
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_USER_STATUS, aSrc, aDst, 1, DATA_PRIORITY_HIGH)
        , m_UpdatedID(aUpdatedID)
        , m_dwOldStatus(aOldStatus)
        , m_dwNewStatus(aNewStatus)
{
}

CQuenSvrUpdateConfUserStatusPdu::~CQuenSvrUpdateConfUserStatusPdu()
{
}

int CQuenSvrUpdateConfUserStatusPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_UpdatedID);
    writer.Put(m_dwOldStatus);
    writer.Put(m_dwNewStatus);
    return writer.Result();
}

int CQuenSvrUpdateConfUserStatusPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_UpdatedID);
    reader.Get(m_dwOldStatus);
    reader.Get(m_dwNewStatus);
    return reader.Result();
}

DWORD CQuenSvrUpdateConfUserStatusPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 20;
}
