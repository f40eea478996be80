#pragma once
// Conference user status update (type 37, both directions): the participant, the old status and the
// new status.
// Body and codec: CQuenSvrUpdateUserValuePdu.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrUpdateUserValuePdu.h"

class QSC_EXPORT CQuenSvrUpdateConfUserStatusPdu : public CQuenSvrUpdateUserValuePdu
{
public:
    CQuenSvrUpdateConfUserStatusPdu();
    CQuenSvrUpdateConfUserStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID,
                                    DWORD aOldStatus, DWORD aNewStatus);
    ~CQuenSvrUpdateConfUserStatusPdu() override;

    DWORD GetOldStatus() const { return m_dwOldValue; }
    DWORD GetNewStatus() const { return m_dwNewValue; }
};
