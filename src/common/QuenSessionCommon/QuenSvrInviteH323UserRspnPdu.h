#pragma once
// Invite-H.323-user response (type 29, server to client): gateway IP, MCU IP, user name, return code.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrInviteH323UserRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrInviteH323UserRspnPdu();
    CQuenSvrInviteH323UserRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CKwString& aH323GatewayIP,
                                  const CKwString& aH323MCUIP, const CKwString& aH323UserName, int aRetCode);
    ~CQuenSvrInviteH323UserRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetH323GatewayIP() const { return m_strH323GatewayIP; }
    const CKwString& GetH323MCUIP() const { return m_strH323MCUIP; }
    const CKwString& GetH323UserName() const { return m_strH323UserName; }
    int GetRetCode() const { return m_nRetCode; }

private:
    CKwString m_strH323GatewayIP;
    CKwString m_strH323MCUIP;
    CKwString m_strH323UserName;
    int m_nRetCode;
};
