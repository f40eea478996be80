/*
 * Carries the conference id with which a data connection asks to be bound. The id is the whole
 * body, written after the common head by Encode and read back in that order by Decode.
 */
#include "QuenSvrUserBindDataChannelRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUserBindDataChannelRqstPdu::CQuenSvrUserBindDataChannelRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUserBindDataChannelRqstPdu::CQuenSvrUserBindDataChannelRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                                       const CKwString& aConfID)
    : CQuenSvrPduBase(QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_strConfID(aConfID)
{}

CQuenSvrUserBindDataChannelRqstPdu::~CQuenSvrUserBindDataChannelRqstPdu() {}

int CQuenSvrUserBindDataChannelRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutString(m_strConfID);
    return writer.Result();
}

int CQuenSvrUserBindDataChannelRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetString(m_strConfID);
    return reader.Result();
}

DWORD CQuenSvrUserBindDataChannelRqstPdu::GetLength() const
{
    // The 2 is the length field in front of the string. An id of 10 characters adds 2 + 10 = 12
    // bytes to the head, and an empty id still adds 2.
    return CQuenSvrPduBase::GetLength() + 2 + static_cast<DWORD>(m_strConfID.length());
}
