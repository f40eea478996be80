#include "QuenSvrKickUserOutRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrKickUserOutRqstPdu::CQuenSvrKickUserOutRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_KICK_USER_OUT_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrKickUserOutRqstPdu::CQuenSvrKickUserOutRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                       const CQuenSID& aKickedID)
    : CQuenSvrPduBase(QUEN_PDU_KICK_USER_OUT_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_KickedID(aKickedID)
{}

CQuenSvrKickUserOutRqstPdu::~CQuenSvrKickUserOutRqstPdu() {}

int CQuenSvrKickUserOutRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_KickedID);
    return writer.Result();
}

int CQuenSvrKickUserOutRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_KickedID);
    return reader.Result();
}

DWORD CQuenSvrKickUserOutRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 12;
}
