#include "QuenSvrSessionCreateIndicatePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrSessionCreateIndicatePdu::CQuenSvrSessionCreateIndicatePdu()
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_INDICATE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrSessionCreateIndicatePdu::CQuenSvrSessionCreateIndicatePdu(
    const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aSessTopServerID, const CQuenSID& aSessCreatorID,
    const CSessionKey& aSessionKey, const CKwString& aUserData, const CQuenSID& aDefaultChannelAll,
    const CQuenSID& aDefaultChannelAllUser, const CQuenSID& aDefaultChannelAllLocalPort)
    : CQuenSvrPduBase(QUEN_PDU_SESSION_CREATE_INDICATE, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_SessTopServerID(aSessTopServerID), m_SessCreatorID(aSessCreatorID), m_strUserData(aUserData),
      m_DefaultChannelAll(aDefaultChannelAll), m_DefaultChannelAllUser(aDefaultChannelAllUser),
      m_DefaultChannelAllLocalPort(aDefaultChannelAllLocalPort)
{}

CQuenSvrSessionCreateIndicatePdu::~CQuenSvrSessionCreateIndicatePdu() {}

int CQuenSvrSessionCreateIndicatePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    writer.PutRecord(m_SessTopServerID);
    writer.PutRecord(m_SessCreatorID);
    writer.PutString(m_strUserData);
    writer.PutRecord(m_DefaultChannelAll);
    writer.PutRecord(m_DefaultChannelAllUser);
    writer.PutRecord(m_DefaultChannelAllLocalPort);
    return writer.Result();
}

int CQuenSvrSessionCreateIndicatePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetSessionKey(m_SessionKey);
    reader.GetRecord(m_SessTopServerID);
    reader.GetRecord(m_SessCreatorID);
    reader.GetString(m_strUserData);
    reader.GetRecord(m_DefaultChannelAll);
    reader.GetRecord(m_DefaultChannelAllUser);
    reader.GetRecord(m_DefaultChannelAllLocalPort);
    return reader.Result();
}

DWORD CQuenSvrSessionCreateIndicatePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 66 + static_cast<DWORD>(m_strUserData.length());
}
