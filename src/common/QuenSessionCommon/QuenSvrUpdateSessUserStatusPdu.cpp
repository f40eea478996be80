#include "QuenSvrUpdateSessUserStatusPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateSessUserStatusPdu::CQuenSvrUpdateSessUserStatusPdu()
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_SESS_USER_STATUS, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
        , m_dwOldStatus(0)
        , m_dwNewStatus(0)
{
}

CQuenSvrUpdateSessUserStatusPdu::CQuenSvrUpdateSessUserStatusPdu(
    const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus)
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_SESS_USER_STATUS, aSrc, aDst, 1, DATA_PRIORITY_HIGH)
        , m_UpdatedID(aUpdatedID)
        , m_dwOldStatus(aOldStatus)
        , m_dwNewStatus(aNewStatus)
{
}

CQuenSvrUpdateSessUserStatusPdu::~CQuenSvrUpdateSessUserStatusPdu()
{
}

int CQuenSvrUpdateSessUserStatusPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_UpdatedID);
    writer.Put(m_dwOldStatus);
    writer.Put(m_dwNewStatus);
    return writer.Result();
}

int CQuenSvrUpdateSessUserStatusPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_UpdatedID);
    reader.Get(m_dwOldStatus);
    reader.Get(m_dwNewStatus);
    return reader.Result();
}

DWORD CQuenSvrUpdateSessUserStatusPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 20;
}
