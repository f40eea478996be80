#pragma once
// Listens on a local TCP address and hands every accepted connection, as a new CKwTransportTcp without a
// reference for the sink, to the sink's OnConnectIndication (reason 0 only; a failed accept is logged and
// dropped). A sink that keeps the connection takes a reference and calls Open. When the process is out of
// descriptors or buffers the listener is left alone for a short while (the waiting connections would make it
// readable at once, for ever), and the episode is logged once.
//
// Thread: network thread only.
#include "transport/KwAcceptorBase.h"
#include "KwSocket.h"
#include "KwTimerWrapper.h"

class CKwAcceptorTcp : public CKwAcceptorBase, public IKwEventHandler, public CKwTimerWrapperSink
{
public:
    CKwAcceptorTcp();

    // 10003 while listening, 10008 for a null sink, 20001 when the socket cannot be opened, bound or set
    // listening (the acceptor is then idle again), or the reactor's code.
    [[nodiscard]] int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen) override;
    // 0 also when not listening.
    int StopListen(int aReason) override;

    KW_HANDLE GetHandle() const override;
    int OnInput(KW_HANDLE aFd = KW_INVALID_HANDLE) override;
    int OnClose(KW_HANDLE aFd, MASK aMask) override;

    // The back-off's end: the listener is read again.
    void OnTimer(CKwTimerWrapper* aId) override;

protected:
    ~CKwAcceptorTcp() override;

private:
    CKwSocketStream m_Socket;
    CKwTimerWrapper m_BackOffTimer;
    BOOL m_bOutOfResources; // an episode of failed accepts is under way (logged at its start and end)
};
