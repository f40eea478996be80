#pragma once
// Role update (type 22, both directions): the participant, the old role and the new role.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUpdateRolePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateRolePdu();
    CQuenSvrUpdateRolePdu(
        const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldRole, DWORD aNewRole);
    ~CQuenSvrUpdateRolePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetUpdatedID() const { return m_UpdatedID; }
    DWORD GetOldRole() const { return m_dwOldRole; }
    DWORD GetNewRole() const { return m_dwNewRole; }

private:
    CQuenSID m_UpdatedID;
    DWORD m_dwOldRole;
    DWORD m_dwNewRole;
};
