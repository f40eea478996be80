#include "QuenSvrSessionCreateRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrSessionCreateRqstPdu::CQuenSvrSessionCreateRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrSessionCreateRqstPdu::CQuenSvrSessionCreateRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           const CSessionKey& aSessionKey, WORD aResourcesCount,
                                                           CQuenResource* aResources, const CKwString& aUserData)
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_strUserData(aUserData), m_Resources(aResourcesCount, aResources)
{}

CQuenSvrSessionCreateRqstPdu::~CQuenSvrSessionCreateRqstPdu() {}

int CQuenSvrSessionCreateRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    writer.PutString(m_strUserData);
    m_Resources.Encode(writer);
    return writer.Result();
}

int CQuenSvrSessionCreateRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetSessionKey(m_SessionKey);
    reader.GetString(m_strUserData);
    // Smallest entry on the wire: 15 bytes.
    m_Resources.Decode(reader, 15, "m_pResources", "CQuenSvrSessionCreateRqstPdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrSessionCreateRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 6 + static_cast<DWORD>(m_strUserData.length()) + m_Resources.GetLength();
}
