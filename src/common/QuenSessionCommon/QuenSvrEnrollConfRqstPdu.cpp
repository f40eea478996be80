#include "QuenSvrEnrollConfRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrEnrollConfRqstPdu::CQuenSvrEnrollConfRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_CONF_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_dwEnrollFlag(0)
{}

CQuenSvrEnrollConfRqstPdu::CQuenSvrEnrollConfRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aEnrollFlag,
                                                     const CQuenRosterInfo& aRosterInfo)
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_CONF_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_RosterInfo(aRosterInfo),
      m_dwEnrollFlag(aEnrollFlag)
{}

CQuenSvrEnrollConfRqstPdu::~CQuenSvrEnrollConfRqstPdu() {}

int CQuenSvrEnrollConfRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_RosterInfo);
    writer.Put(m_dwEnrollFlag);
    return writer.Result();
}

int CQuenSvrEnrollConfRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_RosterInfo);
    reader.Get(m_dwEnrollFlag);
    return reader.Result();
}

DWORD CQuenSvrEnrollConfRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 4 + m_RosterInfo.GetLength();
}
