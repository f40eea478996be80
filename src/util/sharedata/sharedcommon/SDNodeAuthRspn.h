#pragma once
// Peer authentication response (type 22): the type, the answering node (12), the group's id (string), the result
// (4, signed; 0 accepts the requester) and the address from which the answering node sees the requester (IP string,
// port 2, transport type 1). 25 bytes plus the group id and the IP text. Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"
#include "TransportAddress.h"

class SD_EXPORT CSDNodeAuthRspn : public CSDPduBase
{
public:
    CSDNodeAuthRspn();
    CSDNodeAuthRspn(const CQuenSID& aNodeID, const CKwString& aGroupID, int aResult,
                    const TransportAddress& aExternalAddress);
    ~CSDNodeAuthRspn() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetNodeID() const { return m_nodeID; }
    const CKwString& GetGroupID() const { return m_groupID; }
    int GetResult() const { return m_nResult; }
    const TransportAddress& GetExternalAddress() const { return m_externalAddress; }

private:
    CQuenSID m_nodeID;
    CKwString m_groupID;
    int m_nResult;
    TransportAddress m_externalAddress;
};
