#include "QuenSvrEnrollConfRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrEnrollConfRspnPdu::CQuenSvrEnrollConfRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_CONF_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nEnrollResult(0),
      m_dwEnrollFlag(0)
{}

CQuenSvrEnrollConfRspnPdu::CQuenSvrEnrollConfRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aEnrollResult,
                                                     DWORD aEnrollFlag)
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_CONF_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_nEnrollResult(aEnrollResult),
      m_dwEnrollFlag(aEnrollFlag)
{}

CQuenSvrEnrollConfRspnPdu::~CQuenSvrEnrollConfRspnPdu() {}

int CQuenSvrEnrollConfRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_nEnrollResult);
    writer.Put(m_dwEnrollFlag);
    return writer.Result();
}

int CQuenSvrEnrollConfRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.Get(m_nEnrollResult);
    reader.Get(m_dwEnrollFlag);
    return reader.Result();
}

DWORD CQuenSvrEnrollConfRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 8;
}
