#pragma once
// Session roster update (type 117, server to client): session key, then a count of CUpdateSessRoster
// entries. Array ownership as for the session-create request.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "SessionKey.h"
#include "UpdateSessRoster.h"

class QSC_EXPORT CQuenSvrUpdateSessRosterPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateSessRosterPdu();
    CQuenSvrUpdateSessRosterPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                WORD aRostersCount, CUpdateSessRoster* aRosters);
    ~CQuenSvrUpdateSessRosterPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionKey() const { return m_SessionKey; }
    WORD GetNumRoster() const { return m_Rosters.GetCount(); }
    // The first entry, or NULL.
    CUpdateSessRoster* GetUpdateRosters() const { return m_Rosters.GetEntries(); }

private:
    CSessionKey m_SessionKey;
    CQuenSvrPduArrayT<CUpdateSessRoster> m_Rosters;
};
