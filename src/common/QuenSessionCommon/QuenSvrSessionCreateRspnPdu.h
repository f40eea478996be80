#pragma once
// Session-create response (type 31, server to client): session key and result. The session-close
// request (32) and the session-closed indication (33) have the same body, the value being the close reason.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "SessionKey.h"

class QSC_EXPORT CQuenSvrSessionCreateRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrSessionCreateRspnPdu();
    CQuenSvrSessionCreateRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 int aResult);
    ~CQuenSvrSessionCreateRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionKey() const { return m_SessionKey; }
    int GetResult() const { return m_nResult; }

protected:
    explicit CQuenSvrSessionCreateRspnPdu(WORD aType);
    CQuenSvrSessionCreateRspnPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 int aResult);

private:
    CSessionKey m_SessionKey;
    int m_nResult;
};

// Session-close request (type 32, client to server); GetResult is the close reason.
class QSC_EXPORT CQuenSvrSessionClosedRqstPdu : public CQuenSvrSessionCreateRspnPdu
{
public:
    CQuenSvrSessionClosedRqstPdu() : CQuenSvrSessionCreateRspnPdu(QUEN_PDU_SESSION_CLOSED_RQST) {}
    CQuenSvrSessionClosedRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 int aResult)
        : CQuenSvrSessionCreateRspnPdu(QUEN_PDU_SESSION_CLOSED_RQST, aSrc, aDst, aSessionKey, aResult)
    {}
};

// Session-closed indication (type 33, server to client); GetResult is the close reason.
class QSC_EXPORT CQuenSvrSessionClosedIndicatePdu : public CQuenSvrSessionCreateRspnPdu
{
public:
    CQuenSvrSessionClosedIndicatePdu() : CQuenSvrSessionCreateRspnPdu(QUEN_PDU_SESSION_CLOSED_INDICATE) {}
    CQuenSvrSessionClosedIndicatePdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                     int aResult)
        : CQuenSvrSessionCreateRspnPdu(QUEN_PDU_SESSION_CLOSED_INDICATE, aSrc, aDst, aSessionKey, aResult)
    {}
};
