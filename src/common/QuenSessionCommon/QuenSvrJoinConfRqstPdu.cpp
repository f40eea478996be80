#include "QuenSvrJoinConfRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrJoinConfRqstPdu::CQuenSvrJoinConfRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_JOIN_CONF_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrJoinConfRqstPdu::CQuenSvrJoinConfRqstPdu(const CConfDetailInfo& aConfDetailInfo)
    : CQuenSvrPduBase(QUEN_PDU_JOIN_CONF_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH),
      m_ConfDetailInfo(aConfDetailInfo)
{}

CQuenSvrJoinConfRqstPdu::~CQuenSvrJoinConfRqstPdu() {}

int CQuenSvrJoinConfRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_ConfDetailInfo);
    return writer.Result();
}

int CQuenSvrJoinConfRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_ConfDetailInfo);
    return reader.Result();
}

DWORD CQuenSvrJoinConfRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_ConfDetailInfo.GetLength();
}
