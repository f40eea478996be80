#pragma once
// The server side of a reliable-UDP connection, one per UDP peer of a listening side: echoes the sync datagram,
// accepts a well-formed connect request and hands itself to the acceptor's user. It gives a handshake 30 s.
//
// Thread: as CKwRudpConn.
#include <atomic>

#include "unitconn/KwCnConnector.h"
#include "rudp/KwRudpConn.h"

class KW_NETWORK_EXPORT CKwRudpConnServer : public CKwRudpConn
{
public:
    CKwRudpConnServer();

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;

    void HandleConnReqPdu(CKwMessageBlock* aData) override;

    void SetKeepAlive(BOOL aKeepAlive) override { m_bKeepAliveEnabled = aKeepAlive; }
    void SetAcceptor(CConnAcceptor* aAcceptor) override;

    const CKwInetAddr& GetPeerReportedAddr() const { return m_addrPeerReported; }
    static long GetServerCount() { return s_nServerCount.load(); }

protected:
    ~CKwRudpConnServer() override;

private:
    void OnHandshakeFailed_i(int aReason) override;

    CConnAcceptor* m_pAcceptor; // a reference
    CKwInetAddr m_addrPeerReported;
    static std::atomic<long> s_nServerCount;
};

// The acceptor side's sink: reliable-UDP servers are kept in no server list.
class CKwRudpAcceptorSink : public CConnAcceptorSinkT<CKwRudpConnServer>
{
public:
    explicit CKwRudpAcceptorSink(int aKeepAlive) : CConnAcceptorSinkT<CKwRudpConnServer>(aKeepAlive) {}

protected:
    BOOL UsesServerList_i() const override { return FALSE; }
};
