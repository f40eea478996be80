#pragma once
// Join-conference response (type 12, server to client): conference id, join result, local node id,
// server id, top server id, then the server addresses (count, and per address port, IP text, 16-bit type).
// Built for sending it refers to the caller's address array (which must outlive it); decoded, it owns its
// array. The source is null; the destination is the local node id.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "TransportAddress.h"

class QSC_EXPORT CQuenSvrJoinConfRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrJoinConfRspnPdu();
    CQuenSvrJoinConfRspnPdu(const CKwString& aConfID, int aJoinResult, const CQuenSID& aLocalNodeId,
                            const CQuenSID& aServerId, const CQuenSID& aTopServerId, WORD aAddressCount,
                            TransportAddress* aAddress);
    ~CQuenSvrJoinConfRspnPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetConfID() const { return m_strConfID; }
    int GetJoinResult() const { return m_nJoinResult; }
    const CQuenSID& GetLocalNodeId() const { return m_LocalNodeId; }
    const CQuenSID& GetServerId() const { return m_ServerId; }
    const CQuenSID& GetTopServerId() const { return m_TopServerId; }
    WORD GetNumAddress() const { return m_DataTransport.GetCount(); }
    // The first entry, or NULL.
    TransportAddress* GetTransportAddress() const { return m_DataTransport.GetEntries(); }

private:
    CKwString m_strConfID;
    int m_nJoinResult;
    CQuenSID m_LocalNodeId;
    CQuenSID m_ServerId;
    CQuenSID m_TopServerId;
    CQuenSvrPduArrayT<TransportAddress> m_DataTransport;
};
