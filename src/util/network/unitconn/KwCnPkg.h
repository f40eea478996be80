#pragma once
// The package connection (type word 0x10000000, connection type 2): a connect request and response, then data
// units without acknowledgement over a byte-stream transport. The connecting side sends a round-trip probe every
// keep-alive interval, which the accepting side answers; the accepting side sends a keep-alive unit on an
// interval in which it sent nothing. With keep-alive enabled (bit 0x20000000 of the word) either side gives up
// after 300 seconds without received data (20005).
//
// An accepting package connection that receives a connect request for reliable TCP hands its transport over to
// a new reliable TCP server connection, so one listening port serves both kinds.
//
// Sends go out directly (what the transport cannot take is kept; a further send gets 10013 and OnSend follows),
// or, with option 133, through the send buffer without acknowledgement.
//
// Thread: network thread only.
#include "unitconn/KwCnConn.h"
#include "unitconn/KwCnConnector.h"

class KW_NETWORK_EXPORT CPkgConn : public CKwCnConn
{
public:
    CPkgConn();

    using CKwCnConn::SendData;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;

    // Sends a round-trip probe (direct sending only).
    int SendRtt(DWORD aTick);

protected:
    ~CPkgConn() override;
    int SendKeepAlive() override;
    int SendDisconn(int aReason) override;
    int SendBufferedData() override;
    // Idle handling of a keep-alive tick: TRUE when the connection timed out (the user was told).
    BOOL CheckIdle_i(const char* aWho);

    BOOL m_bPkgNeedBuf;
    BOOL m_bDirectBlocked;
    BOOL m_bIndicated;
};

class CPkgConnClient : public CPkgConn
{
public:
    CPkgConnClient();

    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    void SetConnector(CConnConnector* aConnector) override { m_pConnector = aConnector; }
    void CancelHandShake() override;

protected:
    ~CPkgConnClient() override;
    void OnRecvConnResp(const CKwCnUnit& aResp) override;
    void OnRecvDisconn(WORD aReason) override;
    void OnRecvRtt(DWORD aTick) override;

private:
    // The connect result to the connector's user, once.
    void Indicate_i(int aReason);

    CConnConnector* m_pConnector;
    BOOL m_bRespHandled;
    BOOL m_bConnected;
    BOOL m_bCancelled;
    DWORD m_dwLastRtt;
};

class CPkgConnServer : public CPkgConn
{
public:
    CPkgConnServer();

    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    void SetAcceptor(CConnAcceptor* aAcceptor) override;
    void SetServerList(CKwCnServerList* aList) override { m_pServerList = aList; }

protected:
    ~CPkgConnServer() override;
    void OnRecvConnReq(const CKwCnUnit& aReq) override;
    void OnRecvRtt(DWORD aTick) override;

private:
    void TakeOverByRlb_i(const CKwCnUnit& aReq);
    void LeavePending_i();

    CKwCnServerList* m_pServerList;
    CConnAcceptor* m_pAcceptor;
    CKwTimerWrapper m_ReleaseTimer;
};
