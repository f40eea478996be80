#pragma once
// Reliable TCP: a unit connection (type word 0x74000000, connection type 1) that survives the loss of its TCP
// transport. Data units are numbered and kept until the peer acknowledges them (acknowledged mode, buffer
// length 8192), so after a new transport's handshake each side tells the other how much it received and both
// send the rest again: nothing sent before the loss is lost or duplicated.
//
// CRlbConnTCPClient redials on its own after a loss: 3 seconds after it, and again 3 seconds after each failed
// dial, giving up (OnDisconnect to its user) on a dial that fails more than 30 seconds after the first loss or
// a loss reported more than 40 seconds after it. A disconnect unit from the server, an idle time-out (300 s
// without received data) and the reasons 20004, 20005, 20006 and 20012 end it without a redial.
//
// CRlbConnTCPServer gets a channel (1 to 65535, drawn at random) from the acceptor's server list when its client
// asks for a new connection, and keeps the connection for 30 seconds after its transport is lost. A connect
// request that names the channel takes it back: the old connection takes the new transport over. A resume is
// accepted only from the IP address the connection was first made from and with a count that fits what the
// server sent; a refused one ends only the connection that asked, never the one it names.
//
// Thread: network thread only.
#include "unitconn/KwCnConn.h"
#include "unitconn/KwCnConnector.h"

class CRlbConnTCPClient : public CKwCnConn
{
public:
    explicit CRlbConnTCPClient(DWORD aBufLen = 8192);

    using CKwCnConn::SendData;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    // From the lower connector, for the first dial and every redial.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    // Takes the lower connector (a reference) and a copy of the peer address for its redials.
    void SetConnector(CConnConnector* aConnector) override;
    void CancelHandShake() override;

    // Drops the transport and dials again.
    virtual void Reconnect();

protected:
    ~CRlbConnTCPClient() override;
    void OnRecvConnResp(const CKwCnUnit& aResp) override;
    void OnRecvDisconn(WORD aReason) override;

private:
    // The first connect result goes to the user of the connector (once).
    void IndicateFirst_i(int aReason);
    // The connection is finished: the user is told and nothing is redialled any more.
    void GiveUp_i(int aReason);

    CConnConnector* m_pConnector;
    IKwConnector* m_pLowerConnector;
    CKwInetAddr m_addrPeer;
    BOOL m_bReconnAllowed;
    BOOL m_bCancelled;
    BOOL m_bRedialing;
    LONGLONG m_llReconnStart;
    CKwTimerWrapper m_ReconnTimer;
    CKwTimerWrapper m_BandwidthTimer;
};

class CRlbConnTCPServer : public CKwCnConn
{
public:
    explicit CRlbConnTCPServer(DWORD aBufLen = 8192);

    using CKwCnConn::SendData;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    // From the acceptor (or a package server handing its transport over).
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    void SetAcceptor(CConnAcceptor* aAcceptor) override;
    void SetServerList(CKwCnServerList* aList) override { m_pServerList = aList; }
    void SetChannel(WORD aChannel) { m_wChannel = aChannel; }

    // A package server asked for reliable TCP hands over its transport, the decoded request and the bytes that
    // came behind it (aRest may be NULL; it stays the caller's).
    void TakeOver(IKwTransport* aTrpt, const CKwCnUnit& aReq, CKwMessageBlock* aRest);
    // Run on the old connection of a channel: it carries on over aNew's transport.
    void Attach(CRlbConnTCPServer* aNew);

protected:
    ~CRlbConnTCPServer() override;
    void OnRecvConnReq(const CKwCnUnit& aReq) override;

private:
    // Ends the connection for its user: status 1, the reason to the sink, the channel freed.
    void End_i(int aReason);
    void RemoveFromList_i();
    void LeavePending_i();
    // The IP address (network order) of the lower transport's peer; 0 when unknown.
    DWORD PeerIp_i();

    CKwCnServerList* m_pServerList;
    CConnAcceptor* m_pAcceptor;
    CKwTimerWrapper m_WaitTimer;
    CKwTimerWrapper m_BandwidthTimer;
    DWORD m_dwPeerIp; // where the connection was made from: only that address may resume it
};
