#pragma once
// A connector for a thread other than the network thread (or for a caller that forces a proxy). The user calls
// AsycConnect and CancelConnect on its own thread (the user thread); every attempt builds a fresh real connector
// stack through the connection manager on the network thread, and its outcome comes back to the user thread as
// exactly one OnConnectIndication, always after AsycConnect returned, with a CKwTransportThreadProxy on success.
// CancelConnect suppresses the outcome: a connection made meanwhile is disconnected with 10002 unseen.
//
// Threads: AsycConnect, CancelConnect, the stop flag, the sink and the user's callback belong to the thread that
// constructed the proxy; the real connector is built, started, cancelled and released only on the network thread;
// the reference count is interlocked (any thread).
//
// Lifetime: the creator holds one reference; the last release deletes the proxy on the network thread after every
// event posted there before.
#include "internal/KwAcceptorConnectorSinkThreadProxyT.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwUtilClasses.h"

class CKwThread;
class IKwConnectionFactory;
class CKwInetAddr;
class CKwTimeValue;

class KW_NETWORK_EXPORT CKwConnectorThreadProxy : public IKwConnector,
                                                  public CKwAcceptorConnectorSinkThreadProxyT<CKwConnectorThreadProxy>
{
public:
    // aType: the connection-type word as the caller gave it. NULL threads: the network thread, the calling thread.
    // aFactory builds the real connector on the network thread and outlives the proxy.
    CKwConnectorThreadProxy(DWORD aType, IKwConnectionFactory& aFactory, CKwThread* aNetworkThread = NULL,
                            CKwThread* aUserThread = NULL);

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    BOOL TryAddReference();

    BOOL IsConnector() override { return TRUE; }
    // 0 when the attempt went to the network thread (the outcome follows once); the post's code otherwise, with
    // no outcome to follow. A failure to build the real connector is reported as the outcome.
    [[nodiscard]] int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                  CKwTimeValue* aTimeout = NULL, CKwInetAddr* aAddrLocal = NULL) override;
    int CancelConnect() override;

    CKwThread* GetNetworkThread() const { return m_pThreadNetwork; }
    CKwThread* GetUserThread() const { return m_pThreadUser; }
    DWORD GetConnType() const { return m_dwType; }
    // Network thread: the attempt the real connector belongs to.
    DWORD GetIndicationTag_i() const { return m_dwAttemptNetwork; }
    int DeliverIndication_i(int aReason, CKwTransportThreadProxy* aTrpt, DWORD aTag);

    // Network thread.
    int AsycConnect_n(DWORD aAttempt, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal);
    int CancelConnect_n();

protected:
    ~CKwConnectorThreadProxy() override;

private:
    template <class DeleteType>
    friend class CKwEventDeleteT;

    IKwConnectionFactory* m_pFactory;
    volatile LONG m_lReference;
    CKwStopFlag m_StopFlag;
    CKwThread* m_pThreadUser;
    CKwThread* m_pThreadNetwork;
    IKwConnector* m_pConnector;
    DWORD m_dwType;
    // Attempt numbers: an outcome belongs to the attempt that is current on the user thread, or it is stale.
    DWORD m_dwAttemptUser; // user thread
    DWORD m_dwAttemptNetwork; // network thread
};
