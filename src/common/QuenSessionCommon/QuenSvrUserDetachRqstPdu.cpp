/*
 * Carries the reason for leaving a session as a single integer behind the common head. The reason
 * is stored and returned as it came, with no range check, and is 0 in a default-constructed unit.
 */
#include "QuenSvrUserDetachRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUserDetachRqstPdu::CQuenSvrUserDetachRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_USER_DETACH_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nReason(0)
{}

CQuenSvrUserDetachRqstPdu::CQuenSvrUserDetachRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aReason)
    : CQuenSvrPduBase(QUEN_PDU_USER_DETACH_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_nReason(aReason)
{}

CQuenSvrUserDetachRqstPdu::~CQuenSvrUserDetachRqstPdu() {}

int CQuenSvrUserDetachRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_nReason);
    return writer.Result();
}

int CQuenSvrUserDetachRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.Get(m_nReason);
    return reader.Result();
}

DWORD CQuenSvrUserDetachRqstPdu::GetLength() const
{
    // The reason is the only body field and takes 4 bytes, so the length does not depend on its
    // value.
    return CQuenSvrPduBase::GetLength() + 4;
}
