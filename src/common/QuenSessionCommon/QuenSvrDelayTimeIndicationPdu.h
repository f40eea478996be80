#pragma once
// Delay-time indication (type 26, server to client): delay count and delay in seconds.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrDelayTimeIndicationPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrDelayTimeIndicationPdu();
    CQuenSvrDelayTimeIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aDelayCount, DWORD aDelaySecond);
    ~CQuenSvrDelayTimeIndicationPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    DWORD GetDelayCount() const { return m_dwDelayCount; }
    DWORD GetDelaySecond() const { return m_dwDelaySecond; }

private:
    DWORD m_dwDelayCount;
    DWORD m_dwDelaySecond;
};
