#pragma once
// Enrol-in-session response (type 112, server to client): session key, the participant's user id in
// the session, the session's server id and top server id, result.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "SessionKey.h"

class QSC_EXPORT CQuenSvrEnrollSessionRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrEnrollSessionRspnPdu();
    CQuenSvrEnrollSessionRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 const CQuenSID& aUserID, const CQuenSID& aSessServerID,
                                 const CQuenSID& aSessTopServerID, int aResult);
    ~CQuenSvrEnrollSessionRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionKey() const { return m_SessionKey; }
    const CQuenSID& GetUserID() const { return m_UserID; }
    const CQuenSID& GetSessServerID() const { return m_SessServerID; }
    const CQuenSID& GetSessTopServerID() const { return m_SessTopServerID; }
    int GetResult() const { return m_nResult; }

private:
    CSessionKey m_SessionKey;
    CQuenSID m_UserID;
    CQuenSID m_SessServerID;
    CQuenSID m_SessTopServerID;
    int m_nResult;
};
