#pragma once
// One connection attempt of the provider: the outcome of the detection connector that tries the candidates of
// one address list. On success it wraps the winning transport, sends the selector, teaches the provider its
// local IP from the first TCP connection, and tells the caller's sink, once. A cancelled attempt reports nothing.
//
// Thread: the provider's; single-thread count.
#include "IConnProvider.h"
#include "transport/KwDetectionConnector.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"

class CKwIMConnProvider;

class CKwIMConnector : public IKwAcceptorConnectorSink, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Takes a reference on aConnector. aAddr: the last address of the attempt's list.
    CKwIMConnector(CKwIMConnProvider* aProvider, IKwDetectionConnector* aConnector, IConnProviderSink* aSink,
                   int aEventType, const CKwInetAddr& aAddr);
    ~CKwIMConnector() override;

    // Gives the attempt up: no outcome reaches the sink afterwards.
    void Cancel();

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    IConnProviderSink* GetSink() const { return m_pSink; }
    const CKwInetAddr& GetAddress() const { return m_Address; }
    int GetEventType() const { return m_nEventType; }
    BOOL IsIndicated() const { return m_bIndicated; }

private:
    CKwIMConnector(const CKwIMConnector&) = delete;
    CKwIMConnector& operator=(const CKwIMConnector&) = delete;

    // The local IP of a TCP transport, a loopback answer replaced by the host's first other IPv4 address.
    void LearnLocalIP(IKwTransport* aTrpt);

    CKwIMConnProvider* m_pProvider;
    IKwDetectionConnector* m_pConnector;
    IConnProviderSink* m_pSink;
    CKwInetAddr m_Address;
    int m_nEventType;
    BOOL m_bIndicated;
};

// The host name's first IPv4 address whose text is not "127.0.0.1", or empty when it has none.
KW_LINKMGR_EXPORT CKwString KwIMHostAddressNotLoopback();
