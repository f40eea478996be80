#pragma once
// Leave notification (type 15, server to client): who asked for the leave, and the reason.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrLeaveNotifyPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrLeaveNotifyPdu();
    CQuenSvrLeaveNotifyPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aRequestID, int aReason);
    ~CQuenSvrLeaveNotifyPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetRequestID() const { return m_RequestID; }
    int GetReason() const { return m_nReason; }

private:
    CQuenSID m_RequestID;
    int m_nReason;
};
