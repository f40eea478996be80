/*
 * Carries the answer to a bind request: the conference id again, followed by a result number that
 * this class stores and passes on without interpreting it.
 */
#include "QuenSvrUserBindDataChannelRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUserBindDataChannelRspnPdu::CQuenSvrUserBindDataChannelRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nResult(0)
{}

CQuenSvrUserBindDataChannelRspnPdu::CQuenSvrUserBindDataChannelRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                                       const CKwString& aConfID, int aResult)
    : CQuenSvrPduBase(QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_strConfID(aConfID),
      m_nResult(aResult)
{}

CQuenSvrUserBindDataChannelRspnPdu::~CQuenSvrUserBindDataChannelRspnPdu() {}

int CQuenSvrUserBindDataChannelRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutString(m_strConfID);
    writer.Put(m_nResult);
    return writer.Result();
}

int CQuenSvrUserBindDataChannelRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    // The id has a variable length, so the result can be found only after the id has been read.
    reader.GetString(m_strConfID);
    reader.Get(m_nResult);
    return reader.Result();
}

DWORD CQuenSvrUserBindDataChannelRspnPdu::GetLength() const
{
    // The 6 covers the string's 2-byte length field and the 4-byte result. An id of 10 characters
    // therefore adds 6 + 10 = 16 bytes to the head.
    return CQuenSvrPduBase::GetLength() + 6 + static_cast<DWORD>(m_strConfID.length());
}
