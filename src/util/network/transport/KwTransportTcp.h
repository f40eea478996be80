#pragma once
// The transport over one connected stream socket.
//
// Created by an acceptor or connector, which installs the connected handle through GetSocket() and hands the
// transport on without a reference; the receiver adds its own and calls Open, which registers the socket with
// the network thread's reactor. Receives into one process-wide buffer lent to the sink for the duration of
// OnReceive, and sends with scatter writes straight from the caller's chain.
//
// Thread: network thread only; the process-wide receive buffer and scatter array rely on it.
#include "KwInetAddr.h"
#include "KwSocket.h"
#include "transport/KwTransportBase.h"

class KW_NETWORK_EXPORT CKwTransportTcp : public CKwTransportBase
{
public:
    explicit CKwTransportTcp(IKwReactor* aReactor);

    // The stream socket; the creator installs the connected handle here before Open.
    CKwSocketStream& GetSocket() { return m_SocketStream; }

    // Bytes the creator already read from the socket (a proxy's reply can share its segment with the peer's
    // first bytes). Set before Open: the sink gets them in its first OnReceive, before anything read later.
    void SetReceivedAhead(const CKwString& aBytes) { m_strAhead = aBytes; }

    // IKwTransport
    using CKwTransportBase::SendData;
    // Takes what the socket accepts now and advances aData's read position past it; with aPara the bytes
    // taken are written to aPara->m_dwHaveSent (whose input value, when not 0, limits the send).
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;

    // IKwEventHandler
    KW_HANDLE GetHandle() const override;
    int OnInput(KW_HANDLE aFd = KW_INVALID_HANDLE) override;
    int OnOutput(KW_HANDLE aFd = KW_INVALID_HANDLE) override;

protected:
    // A connector deletes the transport of a connect it closed, which nobody else ever held.
    template <class UpperType>
    friend class CKwConnectorTcpT;

    ~CKwTransportTcp() override;
    [[nodiscard]] int Open_t() override;
    int Close_t(int aReason) override;

private:
    int Recv_i();

    CKwSocketStream m_SocketStream;
    CKwString m_strAhead;
    BOOL m_bNeedOnSend;
    CKwInetAddr m_addrPeer;
};
