#pragma once
// An acceptor for a thread other than the network thread. The user calls StartListen and StopListen on its own
// thread (the user thread) and receives every accepted connection there, as a CKwTransportThreadProxy; the real
// acceptor is built by the connection manager and driven on the network thread.
//
// Threads: StartListen, StopListen, the stop flag and the user's sink belong to the user thread (StartListen
// waits until the network thread has started the real acceptor); the real acceptor and the sink part's
// OnConnectIndication belong to the network thread; the reference count is interlocked (any thread).
//
// Lifetime: the creator holds one reference. The last release on the user thread deletes the proxy on the
// network thread after every event posted there before; on any other thread it deletes it at once.
// A connection that reaches the user thread after StopListen is disconnected with 10002 and never reported.
#include "internal/KwAcceptorConnectorSinkThreadProxyT.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwUtilClasses.h"

class CKwThread;
class IKwConnectionFactory;
class CKwInetAddr;

class KW_NETWORK_EXPORT CKwAcceptorThreadProxy : public IKwAcceptor,
                                                 public CKwAcceptorConnectorSinkThreadProxyT<CKwAcceptorThreadProxy>
{
public:
    // aType: the connection-type word as the caller gave it. NULL threads: the network thread, the calling thread.
    // aFactory builds the real acceptor on the network thread and outlives the proxy.
    CKwAcceptorThreadProxy(DWORD aType, IKwConnectionFactory& aFactory, CKwThread* aNetworkThread = NULL,
                           CKwThread* aUserThread = NULL);

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    BOOL TryAddReference();

    BOOL IsConnector() override { return FALSE; }
    // 0 when the real acceptor listens; 10003 when already listening; 10008 for a null sink; otherwise the
    // network side's code (the real acceptor's, or the connection manager's).
    [[nodiscard]] int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen) override;
    int StopListen(int aReason) override;

    CKwThread* GetNetworkThread() const { return m_pThreadNetwork; }
    CKwThread* GetUserThread() const { return m_pThreadUser; }
    DWORD GetConnType() const { return m_dwType; }
    DWORD GetIndicationTag_i() const { return 0; }
    int DeliverIndication_i(int aReason, CKwTransportThreadProxy* aTrpt, DWORD aTag);

    // Network thread.
    int StartListen_n(const CKwInetAddr& aAddr);
    int StopListen_n(int aReason);

protected:
    ~CKwAcceptorThreadProxy() override;

private:
    template <class DeleteType>
    friend class CKwEventDeleteT;

    IKwConnectionFactory* m_pFactory;
    volatile LONG m_lReference;
    CKwStopFlag m_StopFlag;
    CKwThread* m_pThreadUser;
    CKwThread* m_pThreadNetwork;
    IKwAcceptor* m_pAcceptor;
    DWORD m_dwType;
};
