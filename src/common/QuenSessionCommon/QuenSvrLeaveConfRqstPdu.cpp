#include "QuenSvrLeaveConfRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrLeaveConfRqstPdu::CQuenSvrLeaveConfRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nClosed(0),
      m_nReason(0)
{}

CQuenSvrLeaveConfRqstPdu::CQuenSvrLeaveConfRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aClosed, int aReason)
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_nClosed(aClosed),
      m_nReason(aReason)
{}

CQuenSvrLeaveConfRqstPdu::~CQuenSvrLeaveConfRqstPdu() {}

int CQuenSvrLeaveConfRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_nClosed);
    writer.Put(m_nReason);
    return writer.Result();
}

int CQuenSvrLeaveConfRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.Get(m_nClosed);
    reader.Get(m_nReason);
    return reader.Result();
}

DWORD CQuenSvrLeaveConfRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 8;
}
