#pragma once
// Session user status update (type 118, both directions): the participant, old and new status.
// Body and codec: CQuenSvrUpdateUserValuePdu.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrUpdateUserValuePdu.h"

class QSC_EXPORT CQuenSvrUpdateSessUserStatusPdu : public CQuenSvrUpdateUserValuePdu
{
public:
    CQuenSvrUpdateSessUserStatusPdu();
    CQuenSvrUpdateSessUserStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID,
                                    DWORD aOldStatus, DWORD aNewStatus);
    ~CQuenSvrUpdateSessUserStatusPdu() override;

    DWORD GetOldStatus() const { return m_dwOldValue; }
    DWORD GetNewStatus() const { return m_dwNewValue; }
};
