#pragma once
// Session-created indication (type 34, server to every participant): session key, top server id,
// creator id, user data, then the default channels to all, to all users and to all local ports.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "SessionKey.h"

class QSC_EXPORT CQuenSvrSessionCreateIndicatePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrSessionCreateIndicatePdu();
    CQuenSvrSessionCreateIndicatePdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aSessTopServerID,
                                     const CQuenSID& aSessCreatorID, const CSessionKey& aSessionKey,
                                     const CKwString& aUserData, const CQuenSID& aDefaultChannelAll,
                                     const CQuenSID& aDefaultChannelAllUser,
                                     const CQuenSID& aDefaultChannelAllLocalPort);
    ~CQuenSvrSessionCreateIndicatePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionKey() const { return m_SessionKey; }
    const CQuenSID& GetSessTopServerID() const { return m_SessTopServerID; }
    const CQuenSID& GetSessCreatorID() const { return m_SessCreatorID; }
    const CKwString& GetUserData() const { return m_strUserData; }
    const CQuenSID& GetSessionDefaultChannel_All() const { return m_DefaultChannelAll; }
    const CQuenSID& GetSessionDefaultChannel_AllUser() const { return m_DefaultChannelAllUser; }
    const CQuenSID& GetSessionDefaultChannel_AllLocalPort() const { return m_DefaultChannelAllLocalPort; }

private:
    CSessionKey m_SessionKey;
    CQuenSID m_SessTopServerID;
    CQuenSID m_SessCreatorID;
    CKwString m_strUserData;
    CQuenSID m_DefaultChannelAll;
    CQuenSID m_DefaultChannelAllUser;
    CQuenSID m_DefaultChannelAllLocalPort;
};
