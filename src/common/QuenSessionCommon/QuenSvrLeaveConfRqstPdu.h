#pragma once
// Leave-conference request (type 13, client to server): closed (non-zero: the leaver closes the
// whole conference) and the reason.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrLeaveConfRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrLeaveConfRqstPdu();
    CQuenSvrLeaveConfRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aClosed, int aReason);
    ~CQuenSvrLeaveConfRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    int IsClosed() const { return m_nClosed; }
    int GetReason() const { return m_nReason; }

private:
    int m_nClosed;
    int m_nReason;
};
