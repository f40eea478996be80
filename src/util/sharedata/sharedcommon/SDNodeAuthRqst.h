#pragma once
// Peer authentication request (type 21): the type, the requesting node (12), the group it belongs to (id string,
// type 1, name string, peer-to-peer flag 4), the address at which it accepts peers (IP string, port 2, transport
// type 1; an empty IP when it accepts none) and its capability value (4). 32 bytes plus the group id, the group
// name and the IP text. Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDInterface.h"
#include "SDPduBase.h"
#include "TransportAddress.h"

class SD_EXPORT CSDNodeAuthRqst : public CSDPduBase
{
public:
    CSDNodeAuthRqst();
    CSDNodeAuthRqst(const CQuenSID& aNodeID, const CSDGroupInfo& aGroup, const TransportAddress& aLocalAddress,
                    DWORD aCapability);
    ~CSDNodeAuthRqst() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetNodeID() const { return m_nodeID; }
    const CSDGroupInfo& GetGroupInfo() const { return m_group; }
    const TransportAddress& GetLocalAddress() const { return m_localAddress; }
    DWORD GetCapability() const { return m_dwCapability; }
    // The group allows direct exchange and the requester announced an address for it.
    BOOL IsSupportP2P() const { return m_group.m_p2p != 0 && !m_localAddress.strIP.empty(); }

private:
    CQuenSID m_nodeID;
    CSDGroupInfo m_group;
    TransportAddress m_localAddress;
    DWORD m_dwCapability;
};
