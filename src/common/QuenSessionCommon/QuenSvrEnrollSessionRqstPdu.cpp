#include "QuenSvrEnrollSessionRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrEnrollSessionRqstPdu::CQuenSvrEnrollSessionRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_SESSION_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_dwEnrollFlag(0)
{}

CQuenSvrEnrollSessionRqstPdu::CQuenSvrEnrollSessionRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           const CSessionKey& aSessionKey,
                                                           const CSessRosterInfo& aRosterInfo, DWORD aEnrollFlag)
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_SESSION_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_RosterInfo(aRosterInfo), m_dwEnrollFlag(aEnrollFlag)
{}

CQuenSvrEnrollSessionRqstPdu::~CQuenSvrEnrollSessionRqstPdu() {}

int CQuenSvrEnrollSessionRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    writer.PutRecord(m_RosterInfo);
    writer.Put(m_dwEnrollFlag);
    return writer.Result();
}

int CQuenSvrEnrollSessionRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetSessionKey(m_SessionKey);
    reader.GetRecord(m_RosterInfo);
    reader.Get(m_dwEnrollFlag);
    return reader.Result();
}

DWORD CQuenSvrEnrollSessionRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 8 + m_RosterInfo.GetLength();
}
