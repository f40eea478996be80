#include "QuenSvrLeaveNotifyPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrLeaveNotifyPdu::CQuenSvrLeaveNotifyPdu()
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_NOTIFY, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nReason(0)
{}

CQuenSvrLeaveNotifyPdu::CQuenSvrLeaveNotifyPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aRequestID,
                                               int aReason)
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_NOTIFY, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_RequestID(aRequestID),
      m_nReason(aReason)
{}

CQuenSvrLeaveNotifyPdu::~CQuenSvrLeaveNotifyPdu() {}

int CQuenSvrLeaveNotifyPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_RequestID);
    writer.Put(m_nReason);
    return writer.Result();
}

int CQuenSvrLeaveNotifyPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_RequestID);
    reader.Get(m_nReason);
    return reader.Result();
}

DWORD CQuenSvrLeaveNotifyPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 16;
}
