#pragma once
// Bind-data-channel response (type 114, server to client): conference id and result.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUserBindDataChannelRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUserBindDataChannelRspnPdu();
    CQuenSvrUserBindDataChannelRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CKwString& aConfID,
                                       int aResult);
    ~CQuenSvrUserBindDataChannelRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetConfID() const { return m_strConfID; }
    int GetResult() const { return m_nResult; }

private:
    CKwString m_strConfID;
    int m_nResult;
};
