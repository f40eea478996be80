#pragma once
// Invite-H.323-user request (type 28, client to server): gateway IP, MCU IP and user name (strings), then the
// conference parameters: every byte up to the end of the message, carried as an opaque chain.
// The unit owns a duplicate of the parameter chain (bytes shared, not copied). Encode links that chain
// behind the caller's block, so the block refers to bytes the unit owns: send or drop the block before the
// unit goes, and encode a unit once. GetLength does not count the parameters.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenSvrInviteH323UserRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrInviteH323UserRqstPdu();
    CQuenSvrInviteH323UserRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CKwString& aH323GatewayIP,
                                  const CKwString& aH323MCUIP, const CKwString& aH323UserName,
                                  const CKwMessageBlock& aConfParams);
    ~CQuenSvrInviteH323UserRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    // Reads the strings and keeps a duplicate of the block's unread rest as the parameters; the block's read
    // position stays after the user name.
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetH323GatewayIP() const { return m_strH323GatewayIP; }
    const CKwString& GetH323MCUIP() const { return m_strH323MCUIP; }
    const CKwString& GetH323UserName() const { return m_strH323UserName; }
    // The parameter chain (NULL when there are none); it stays the unit's.
    CKwMessageBlock* GetConfParams() const { return m_ConfParams.Get(); }

private:
    CKwString m_strH323GatewayIP;
    CKwString m_strH323MCUIP;
    CKwString m_strH323UserName;
    CQuenSvrPduChain m_ConfParams;
};
