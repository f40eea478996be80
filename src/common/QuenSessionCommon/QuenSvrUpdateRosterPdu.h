#pragma once
// Roster update list (type 20, both directions): a count, then CUpdateRoster entries. Array
// ownership as for the resource update.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "UpdateRoster.h"

class QSC_EXPORT CQuenSvrUpdateRosterPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateRosterPdu();
    CQuenSvrUpdateRosterPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aRostersCount, CUpdateRoster* aRosters);
    ~CQuenSvrUpdateRosterPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    WORD GetNumRoster() const { return m_Rosters.GetCount(); }
    // The first entry, or NULL.
    CUpdateRoster* GetUpdateRosters() const { return m_Rosters.GetEntries(); }

private:
    CQuenSvrPduArrayT<CUpdateRoster> m_Rosters;
};
