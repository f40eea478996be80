#pragma once
// The client side of a reliable-UDP connection: receives the UDP transport from the lower connector, sends the
// sync datagram every second until it is echoed, then the connect request, and reports the outcome once to its
// connector. User data that arrives before the connect response is kept and delivered right after the success.
//
// Thread: as CKwRudpConn.
#include <vector>

#include "rudp/KwRudpConn.h"

class KW_NETWORK_EXPORT CKwRudpConnClient : public CKwRudpConn
{
public:
    CKwRudpConnClient();

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    void HandleConnRespPdu(CKwMessageBlock* aData) override;
    void QueueEarlyData(CKwMessageBlock* aData) override;

    void SetKeepAlive(BOOL aKeepAlive) override { m_bKeepAliveEnabled = aKeepAlive; }
    void SetConnector(CConnConnector* aConnector) override { m_pConnector = aConnector; }
    void CancelHandShake() override;
    void StartConnectTimer(const CKwTimeValue& aTimeout) override;

protected:
    ~CKwRudpConnClient() override;

private:
    void OnHandshakeFailed_i(int aReason) override;
    void DiscardEarlyData_i();

    CConnConnector* m_pConnector;
    std::vector<CKwMessageBlock*> m_EarlyData;
    LONGLONG m_llLastLoggedRtt;
};
