#pragma once
// Role update (type 22, both directions): the participant, the old role and the new role.
// Body and codec: CQuenSvrUpdateUserValuePdu.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrUpdateUserValuePdu.h"

class QSC_EXPORT CQuenSvrUpdateRolePdu : public CQuenSvrUpdateUserValuePdu
{
public:
    CQuenSvrUpdateRolePdu();
    CQuenSvrUpdateRolePdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldRole,
                          DWORD aNewRole);
    ~CQuenSvrUpdateRolePdu() override;

    DWORD GetOldRole() const { return m_dwOldValue; }
    DWORD GetNewRole() const { return m_dwNewValue; }
};
