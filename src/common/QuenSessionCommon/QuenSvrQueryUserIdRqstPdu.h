#pragma once
// Query-user-id request (type 120, client to server; the response 121 has the same body): the node
// whose user id is wanted.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrQueryUserIdRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrQueryUserIdRqstPdu();
    CQuenSvrQueryUserIdRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aQueryNodeID);
    ~CQuenSvrQueryUserIdRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetQueryNodeID() const { return m_QueryNodeID; }

protected:
    explicit CQuenSvrQueryUserIdRqstPdu(WORD aType);
    CQuenSvrQueryUserIdRqstPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aQueryNodeID);

private:
    CQuenSID m_QueryNodeID;
};

// Query-user-id response (type 121, server to client).
class QSC_EXPORT CQuenSvrQueryUserIdRspnPdu : public CQuenSvrQueryUserIdRqstPdu
{
public:
    CQuenSvrQueryUserIdRspnPdu() : CQuenSvrQueryUserIdRqstPdu(QUEN_PDU_QUERY_USER_ID_RSPN) {}
    CQuenSvrQueryUserIdRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aQueryNodeID)
        : CQuenSvrQueryUserIdRqstPdu(QUEN_PDU_QUERY_USER_ID_RSPN, aSrc, aDst, aQueryNodeID)
    {}
};
