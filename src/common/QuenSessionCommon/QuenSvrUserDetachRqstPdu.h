#pragma once
// Detach-from-session request (type 115, client to server): the reason.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUserDetachRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUserDetachRqstPdu();
    CQuenSvrUserDetachRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aReason);
    ~CQuenSvrUserDetachRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    int GetReason() const { return m_nReason; }

private:
    int m_nReason;
};
