#pragma once
// Conference user status update (type 37, both directions): the participant, the old status and the
// new status.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUpdateConfUserStatusPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateConfUserStatusPdu();
    CQuenSvrUpdateConfUserStatusPdu(
        const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus);
    ~CQuenSvrUpdateConfUserStatusPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetUpdatedID() const { return m_UpdatedID; }
    DWORD GetOldStatus() const { return m_dwOldStatus; }
    DWORD GetNewStatus() const { return m_dwNewStatus; }

private:
    CQuenSID m_UpdatedID;
    DWORD m_dwOldStatus;
    DWORD m_dwNewStatus;
};
