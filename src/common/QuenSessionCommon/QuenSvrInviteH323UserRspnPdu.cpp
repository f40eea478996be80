#include "QuenSvrInviteH323UserRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrInviteH323UserRspnPdu::CQuenSvrInviteH323UserRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_INVITE_H323_USER_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nRetCode(0)
{}

CQuenSvrInviteH323UserRspnPdu::CQuenSvrInviteH323UserRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                             const CKwString& aH323GatewayIP,
                                                             const CKwString& aH323MCUIP,
                                                             const CKwString& aH323UserName, int aRetCode)
    : CQuenSvrPduBase(QUEN_PDU_INVITE_H323_USER_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_strH323GatewayIP(aH323GatewayIP), m_strH323MCUIP(aH323MCUIP), m_strH323UserName(aH323UserName),
      m_nRetCode(aRetCode)
{}

CQuenSvrInviteH323UserRspnPdu::~CQuenSvrInviteH323UserRspnPdu() {}

int CQuenSvrInviteH323UserRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutString(m_strH323GatewayIP);
    writer.PutString(m_strH323MCUIP);
    writer.PutString(m_strH323UserName);
    writer.Put(m_nRetCode);
    return writer.Result();
}

int CQuenSvrInviteH323UserRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetString(m_strH323GatewayIP);
    reader.GetString(m_strH323MCUIP);
    reader.GetString(m_strH323UserName);
    reader.Get(m_nRetCode);
    return reader.Result();
}

DWORD CQuenSvrInviteH323UserRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 10 + static_cast<DWORD>(m_strH323GatewayIP.length()) +
           static_cast<DWORD>(m_strH323MCUIP.length()) + static_cast<DWORD>(m_strH323UserName.length());
}
