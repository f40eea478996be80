/*
 * Carries a single delay in seconds behind the common head, read back by Decode in the order
 * Encode writes it. Result at the end covers the head and the field together.
 */
#include "QuenSvrDelayTimeUpdatePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

// Identifiers are null and the delay is 0 until Decode fills them.
CQuenSvrDelayTimeUpdatePdu::CQuenSvrDelayTimeUpdatePdu()
    : CQuenSvrPduBase(QUEN_PDU_DELAY_TIME_UPDATE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_dwDelaySecond(0)
{}

CQuenSvrDelayTimeUpdatePdu::CQuenSvrDelayTimeUpdatePdu(const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aDelaySecond)
    : CQuenSvrPduBase(QUEN_PDU_DELAY_TIME_UPDATE, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_dwDelaySecond(aDelaySecond)
{}

CQuenSvrDelayTimeUpdatePdu::~CQuenSvrDelayTimeUpdatePdu() {}

int CQuenSvrDelayTimeUpdatePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_dwDelaySecond);
    return writer.Result();
}

int CQuenSvrDelayTimeUpdatePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.Get(m_dwDelaySecond);
    return reader.Result();
}

// The 4 is the delay field, the only one after the head.
DWORD CQuenSvrDelayTimeUpdatePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 4;
}
