#include "QuenSvrEnrollSessionRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrEnrollSessionRspnPdu::CQuenSvrEnrollSessionRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_SESSION_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nResult(0)
{}

CQuenSvrEnrollSessionRspnPdu::CQuenSvrEnrollSessionRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           const CSessionKey& aSessionKey, const CQuenSID& aUserID,
                                                           const CQuenSID& aSessServerID,
                                                           const CQuenSID& aSessTopServerID, int aResult)
    : CQuenSvrPduBase(QUEN_PDU_ENROLL_SESSION_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_UserID(aUserID), m_SessServerID(aSessServerID), m_SessTopServerID(aSessTopServerID), m_nResult(aResult)
{}

CQuenSvrEnrollSessionRspnPdu::~CQuenSvrEnrollSessionRspnPdu() {}

int CQuenSvrEnrollSessionRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    writer.PutRecord(m_UserID);
    writer.PutRecord(m_SessServerID);
    writer.PutRecord(m_SessTopServerID);
    writer.Put(m_nResult);
    return writer.Result();
}

int CQuenSvrEnrollSessionRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetSessionKey(m_SessionKey);
    reader.GetRecord(m_UserID);
    reader.GetRecord(m_SessServerID);
    reader.GetRecord(m_SessTopServerID);
    reader.Get(m_nResult);
    return reader.Result();
}

DWORD CQuenSvrEnrollSessionRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 44;
}
