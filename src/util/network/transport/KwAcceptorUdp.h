#pragma once
// Listens for UDP peers on a local address through the endpoint of that address: the first datagram of every
// new peer makes a CKwTransportUdp that is indicated to the sink (without a reference for the sink); the
// datagram then goes to that transport's sink if the receiver opened it during the indication. Stopping
// disconnects the transports the acceptor made; transports connected on the same endpoint stay.
//
// Thread: network thread only.
#include "transport/KwAcceptorBase.h"
#include "KwInetAddr.h"
#include "KwUtilClasses.h"

class CKwUdpEndpointManager;

class CKwUdpAcceptor : public CKwAcceptorBase
{
public:
    CKwUdpAcceptor();

    [[nodiscard]] int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen) override;
    // 0 in every case; the reason is not used.
    int StopListen(int aReason) override;

    // The address the endpoint is bound to while listening (its port is known after a listen on port 0).
    const CKwInetAddr& GetListenAddr() const { return m_addrListen; }

protected:
    ~CKwUdpAcceptor() override;

private:
    CKwStopFlag m_StopFlag;
    CKwUdpEndpointManager* m_pEndpointManager;
    CKwInetAddr m_addrListen;
};
