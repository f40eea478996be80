#include "QuenSvrInviteH323UserRqstPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrInviteH323UserRqstPdu::CQuenSvrInviteH323UserRqstPdu()
    : CQuenSvrPduBase(QUEN_PDU_INVITE_H323_USER_RQST, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrInviteH323UserRqstPdu::CQuenSvrInviteH323UserRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                             const CKwString& aH323GatewayIP,
                                                             const CKwString& aH323MCUIP,
                                                             const CKwString& aH323UserName,
                                                             const CKwMessageBlock& aConfParams)
    : CQuenSvrPduBase(QUEN_PDU_INVITE_H323_USER_RQST, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_strH323GatewayIP(aH323GatewayIP), m_strH323MCUIP(aH323MCUIP), m_strH323UserName(aH323UserName),
      m_ConfParams(aConfParams)
{}

CQuenSvrInviteH323UserRqstPdu::~CQuenSvrInviteH323UserRqstPdu() {}

int CQuenSvrInviteH323UserRqstPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutString(m_strH323GatewayIP);
    writer.PutString(m_strH323MCUIP);
    writer.PutString(m_strH323UserName);
    if (writer.IsGood()) {
        writer.Fail(m_ConfParams.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CQuenSvrInviteH323UserRqstPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetString(m_strH323GatewayIP);
    reader.GetString(m_strH323MCUIP);
    reader.GetString(m_strH323UserName);
    m_ConfParams.Release();
    if (!reader.IsGood()) {
        return reader.Result();
    }
    if (aBlock.GetChainedLength() != 0) {
        CKwMessageBlock* pRest = aBlock.DuplicateChained();
        if (pRest == NULL) {
            return KW_ERROR_OUT_OF_MEMORY;
        }
        m_ConfParams.Attach(pRest);
    }
    return KW_OK;
}

DWORD CQuenSvrInviteH323UserRqstPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 6 + static_cast<DWORD>(m_strH323GatewayIP.length()) +
           static_cast<DWORD>(m_strH323MCUIP.length()) + static_cast<DWORD>(m_strH323UserName.length());
}
