#include "QuenSvrQueryUserIdRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrQueryUserIdRqstPdu::CQuenSvrQueryUserIdRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_QUERY_USER_ID_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrQueryUserIdRqstPdu::CQuenSvrQueryUserIdRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                       const CQuenSID& aQueryNodeID)
    : CQuenSvrPduBase(QUEN_PDU_QUERY_USER_ID_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_QueryNodeID(aQueryNodeID)
{}

CQuenSvrQueryUserIdRqstPdu::CQuenSvrQueryUserIdRqstPdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrQueryUserIdRqstPdu::CQuenSvrQueryUserIdRqstPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                       const CQuenSID& aQueryNodeID)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_QueryNodeID(aQueryNodeID)
{}

CQuenSvrQueryUserIdRqstPdu::~CQuenSvrQueryUserIdRqstPdu() {}

int CQuenSvrQueryUserIdRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_QueryNodeID);
    return writer.Result();
}

int CQuenSvrQueryUserIdRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_QueryNodeID);
    return reader.Result();
}

DWORD CQuenSvrQueryUserIdRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 12;
}
