#pragma once
// Bind-data-channel request (type 113, client to server, on a data connection): conference id.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUserBindDataChannelRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUserBindDataChannelRqstPdu();
    CQuenSvrUserBindDataChannelRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CKwString& aConfID);
    ~CQuenSvrUserBindDataChannelRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetConfID() const { return m_strConfID; }

private:
    CKwString m_strConfID;
};
