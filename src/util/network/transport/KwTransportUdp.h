#pragma once
// One UDP peer as a transport. It owns no socket: it sends through its endpoint's socket and is fed by the
// endpoint, which demultiplexes datagrams by sender. SendData takes the whole chain as one datagram or nothing,
// and leaves the chain's read position and the parameter record as they were; 10013 means the datagram was
// not sent and no OnSend follows.
//
// Thread: network thread only.
#include "KwInetAddr.h"
#include "transport/KwTransportBase.h"

class CKwUdpEndpoint;

class CKwTransportUdp : public CKwTransportBase
{
public:
    CKwTransportUdp(IKwReactor* aReactor, CKwUdpEndpoint* aEndpoint, const CKwInetAddr& aPeer, BOOL aCreatedByAcceptor);

    using CKwTransportBase::SendData;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;

    // For the endpoint.
    const CKwInetAddr& GetPeerAddr() const { return m_addrPeer; }
    BOOL IsCreatedByAcceptor() const { return m_bCreatedByAcceptor; }
    // The endpoint is closing for good: the transport answers 20003 from now on.
    void DetachEndpoint() { m_pEndpoint = NULL; }
    // Delivers one received datagram to the sink.
    void OnReceiveDatagram(CKwMessageBlock& aData);
    // The tick (ms) of the last datagram received, or of the creation.
    LONGLONG GetLastReceiveTick() const { return m_llLastRecvTick; }

protected:
    ~CKwTransportUdp() override;
    // At once when released off its thread, which has stopped then (see the endpoint's references).
    void OnReferenceDestroy() override;
    [[nodiscard]] int Open_t() override;
    int Close_t(int aReason) override;

private:
    CKwUdpEndpoint* m_pEndpoint;
    CKwInetAddr m_addrPeer;
    BOOL m_bCreatedByAcceptor;
    LONGLONG m_llLastRecvTick;
};
