#pragma once
// Delay-time update (type 27): delay in seconds.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrDelayTimeUpdatePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrDelayTimeUpdatePdu();
    CQuenSvrDelayTimeUpdatePdu(const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aDelaySecond);
    ~CQuenSvrDelayTimeUpdatePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    DWORD GetDelaySecond() const { return m_dwDelaySecond; }

private:
    DWORD m_dwDelaySecond;
};
