#pragma once
// Enrol-in-conference response (type 17, server to client): enrol result and enrol flag.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrEnrollConfRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrEnrollConfRspnPdu();
    CQuenSvrEnrollConfRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, int aEnrollResult, DWORD aEnrollFlag);
    ~CQuenSvrEnrollConfRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    int GetEnrollResult() const { return m_nEnrollResult; }
    DWORD GetEnrollFlag() const { return m_dwEnrollFlag; }

private:
    int m_nEnrollResult;
    DWORD m_dwEnrollFlag;
};
