#include "QuenSvrSessionCreateRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrSessionCreateRspnPdu::CQuenSvrSessionCreateRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nResult(0)
{}

CQuenSvrSessionCreateRspnPdu::CQuenSvrSessionCreateRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           const CSessionKey& aSessionKey, int aResult)
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_nResult(aResult)
{}

CQuenSvrSessionCreateRspnPdu::CQuenSvrSessionCreateRspnPdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nResult(0)
{}

CQuenSvrSessionCreateRspnPdu::CQuenSvrSessionCreateRspnPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           const CSessionKey& aSessionKey, int aResult)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey), m_nResult(aResult)
{}

CQuenSvrSessionCreateRspnPdu::~CQuenSvrSessionCreateRspnPdu() {}

int CQuenSvrSessionCreateRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    writer.Put(m_nResult);
    return writer.Result();
}

int CQuenSvrSessionCreateRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetSessionKey(m_SessionKey);
    reader.Get(m_nResult);
    return reader.Result();
}

DWORD CQuenSvrSessionCreateRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 8;
}
