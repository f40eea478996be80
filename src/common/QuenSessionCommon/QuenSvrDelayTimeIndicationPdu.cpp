/*
 * Carries a delay count and a delay in seconds behind the common head. Encode and Decode must keep
 * the same field order: both values are bare 32-bit words, so a swap would not be noticed. The
 * result is asked for once, after the last field.
 */
#include "QuenSvrDelayTimeIndicationPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrDelayTimeIndicationPdu::CQuenSvrDelayTimeIndicationPdu()
    : CQuenSvrPduBase(QUEN_PDU_DELAY_TIME_INDICATION, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_dwDelayCount(0),
      m_dwDelaySecond(0)
{}

CQuenSvrDelayTimeIndicationPdu::CQuenSvrDelayTimeIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                               DWORD aDelayCount, DWORD aDelaySecond)
    : CQuenSvrPduBase(QUEN_PDU_DELAY_TIME_INDICATION, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_dwDelayCount(aDelayCount),
      m_dwDelaySecond(aDelaySecond)
{}

CQuenSvrDelayTimeIndicationPdu::~CQuenSvrDelayTimeIndicationPdu() {}

int CQuenSvrDelayTimeIndicationPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.Put(m_dwDelayCount);
    writer.Put(m_dwDelaySecond);
    return writer.Result();
}

// The fields may be partly changed after a failure, so use the getters only after KW_OK.
int CQuenSvrDelayTimeIndicationPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.Get(m_dwDelayCount);
    reader.Get(m_dwDelaySecond);
    return reader.Result();
}

// The 8 is two 4-byte fields; it must follow Encode when fields change.
DWORD CQuenSvrDelayTimeIndicationPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 8;
}
