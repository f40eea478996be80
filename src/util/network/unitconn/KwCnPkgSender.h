#pragma once
// Two thin layers on a byte-stream transport, without handshake: the connection is up as soon as the transport
// below it is.
//
// CPkgSender passes bytes through unchanged both ways and keeps what the transport could not take, offering it
// again when the transport is writable: a send that finds the last one still waiting gets 10013 and the user
// OnSend once it has gone.
//
// CLenPkgConn frames every send as a u32 little-endian length and the payload, and hands every frame received
// to its user as one message, whatever the transport's segmentation. A frame announcing more than the message
// limit ends the connection (OnDisconnect 10009).
//
// Thread: network thread. CLenPkgConn takes its mutex for its options and when it drops its lower transport.
#include "unitconn/KwCnFrameReader.h"
#include "unitconn/KwCnLayerBase.h"

class KW_NETWORK_EXPORT CPkgSender : public CKwCnLayerBase
{
public:
    CPkgSender();

    using CKwCnLayerBase::SendData;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    void OnTimer(CKwTimerWrapper* aId) override { (void)aId; }

    void SetConnector(CConnConnector* aConnector) override { m_pConnector = aConnector; }
    void SetAcceptor(CConnAcceptor* aAcceptor) override;
    void SetServerList(CKwCnServerList* aList) override { m_pServerList = aList; }

protected:
    ~CPkgSender() override;
    // The connector or acceptor below reported: take the transport, or pass the failure on.
    void OnConnectIndication_i(int aReason, IKwTransport* aTrpt);
    int GetType_i(DWORD* aType);

    CKwMessageBlock* m_pHeld;
    CConnConnector* m_pConnector;
    CKwCnServerList* m_pServerList;
    CConnAcceptor* m_pAcceptor;
};

class KW_NETWORK_EXPORT CLenPkgConn : public CPkgSender
{
public:
    CLenPkgConn();

    using CKwCnLayerBase::SendData;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

protected:
    ~CLenPkgConn() override;
    [[nodiscard]] int SendData_i();
    void OnFrame_i(CKwMessageBlock& aPayload);

    CKwMessageBlock* m_pUnsentFrame;
    CKwCnFrameReader m_Reader;
    CKwTransportParameter* m_pRecvPara;
};
