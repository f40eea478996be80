#pragma once
// A peer of a client group: a participant that holds blocks and serves them from its own local server. Made from
// a holder's address item (it connects at once, authenticates, and sends a pull request for each retrieve it was
// given once the peer accepted it), on a transport the local server accepted, or on an existing sender. Also the
// base of the server seen as a peer.
//
// Holds a reference to itself (through its CSharedClient part) from construction until Destory. Every live one
// counts toward the service's peer-user cap.
//
// Thread: the conference thread, for every call and the connector's callback; single-thread count.
#include <list>

#include "CliRetrieve.h"
#include "transport/KwDetectionConnector.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "SDExport.h"
#include "SDUser.h"

class CSDCliGroup;

// The time-out given to each connection candidate of a peer, in seconds.
constexpr long SD_CONNECT_TIMEOUT_S = 3;

class SD_EXPORT CSDCliUser : public CSDUser, public CSharedClient, public IKwAcceptorConnectorSink
{
public:
    explicit CSDCliUser(IKwTransport* aTrpt);
    explicit CSDCliUser(ISDOnSend* aSend);
    // Connects to the holder at once.
    CSDCliUser(CSDCliGroup* aGroup, const SDDataAddressItem& aPeerAddr);
    ~CSDCliUser() override;

    // 0; 10001 for a transport type other than TCP, UDP and reliable UDP (nothing is tried).
    int ConnectUser();
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    int HandleNodeAuthRqst(CSDNodeAuthRqst* aPdu) override;
    int HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu) override;
    // The server names holders of a block: each becomes a peer user and an owner of the block, then the group
    // hears 10010 so the retrieve chooses again.
    int HandleDataInfoNotify(CSDDataInfoNotify* aPdu) override;
    void Destory() override;

    // Keeps the retrieve and asks for it once the peer accepted this node; 0, 10008 for NULL.
    virtual int RetrieveaBlock(CliRetrieve* aRetrieve);
    // Forgets every entry of the retrieve; aAbort: a pull abort goes to the peer.
    virtual void DropRetrieve(CliRetrieve* aRetrieve, BOOL aAbort);

    const std::list<CKwComAutoPtr<CliRetrieve>>& GetRetrieves() const { return m_retrieves; }
    CSDCliGroup* GetCliGroup() const { return m_cligroup.Get(); }
    void SetP2P(BOOL aP2P) { m_bP2P = aP2P; }

    // Peer users alive in the process.
    static WORD GetAliveCount() { return s_alive; }

protected:
    // The pull request of one retrieve: 10015 unless authenticated.
    int RequestRetrieve(CliRetrieve* aRetrieve);
    // After either side of the authentication succeeded: the peer exchanges blocks, pending pulls go out.
    void OnAuthenticated();

    CKwComAutoPtr<IKwDetectionConnector> m_connector;
    CKwAutoPtr<CSDCliGroup> m_cligroup;
    std::list<CKwComAutoPtr<CliRetrieve>> m_retrieves;
    // The node the address item named; the answer to the authentication must come from it.
    CQuenSID m_expectedNode;

private:
    static WORD s_alive;
};
