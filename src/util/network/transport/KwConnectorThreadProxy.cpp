/*
 * Moves connect attempts from a user thread to a real connector on the network thread and brings
 * one outcome back for each. The public connect and cancel calls run on the user thread and only
 * post events; the methods ending in _n run when those events fire, and they create, start and
 * drop the real connector. Each side keeps its own attempt number, so the user side can tell the
 * outcome of its current attempt from a late one. The stop flag and the sink belong to the user
 * thread, the connector pointer to the network thread.
 */
#include "internal/KwConnectorThreadProxy.h"

#include <new>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "internal/KwEventPostOrDestroy.h"
#include "KwEventQueue.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "internal/KwProxyRefCount.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwUtilTemplates.h"

namespace {

// User thread -> network thread: one attempt, with copies of everything the caller lent.
class CEventAsycConnect : public IKwEvent
{
public:
    // The time-out and local address are lent by pointer and may be gone when the event fires, so
    // their values are copied and the pointers aimed at the copies. A NULL stays NULL, which keeps
    // "not given" distinct from a zero value.
    CEventAsycConnect(CKwConnectorThreadProxy* aProxy, DWORD aAttempt, const CKwInetAddr& aAddrPeer,
                      CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal)
        : m_pProxy(aProxy), m_dwAttempt(aAttempt), m_AddrPeer(aAddrPeer), m_pTimeout(NULL), m_pAddrLocal(NULL)
    {
        // Keeps the proxy alive while the event waits in the queue. The destructor gives the
        // reference back, so this also holds for an event destroyed without having fired.
        m_pProxy->AddReference();
        if (aTimeout) {
            m_Timeout = *aTimeout;
            m_pTimeout = &m_Timeout;
        }
        if (aAddrLocal) {
            m_AddrLocal = *aAddrLocal;
            m_pAddrLocal = &m_AddrLocal;
        }
    }
    int OnEventFire() override { return m_pProxy->AsycConnect_n(m_dwAttempt, m_AddrPeer, m_pTimeout, m_pAddrLocal); }

protected:
    ~CEventAsycConnect() override { m_pProxy->ReleaseReference(); }

private:
    CKwConnectorThreadProxy* m_pProxy;
    DWORD m_dwAttempt;
    CKwInetAddr m_AddrPeer;
    CKwTimeValue m_Timeout;
    CKwTimeValue* m_pTimeout;
    CKwInetAddr m_AddrLocal;
    CKwInetAddr* m_pAddrLocal;
};

// Carries no attempt number: it drops whatever connector exists when it fires, so it depends on
// running in its posted order relative to the connect events.
class CEventCancelConnect : public IKwEvent
{
public:
    explicit CEventCancelConnect(CKwConnectorThreadProxy* aProxy) : m_pProxy(aProxy) { m_pProxy->AddReference(); }
    int OnEventFire() override { return m_pProxy->CancelConnect_n(); }

protected:
    ~CEventCancelConnect() override { m_pProxy->ReleaseReference(); }

private:
    CKwConnectorThreadProxy* m_pProxy;
};

} // namespace

// The reference count starts at 0, so the creator has to take the first reference. Attempt number
// 0 means no attempt yet; the first one posted is 1.
CKwConnectorThreadProxy::CKwConnectorThreadProxy(DWORD aType, IKwConnectionFactory& aFactory, CKwThread* aNetworkThread,
                                                 CKwThread* aUserThread)
    : CKwAcceptorConnectorSinkThreadProxyT<CKwConnectorThreadProxy>(this), m_pFactory(&aFactory), m_lReference(0),
      m_pThreadUser(KwThreadOrDefault(aUserThread, CKwThreadManager::TT_CURRENT)),
      m_pThreadNetwork(KwThreadOrDefault(aNetworkThread, CKwThreadManager::TT_NETWORK)), m_pConnector(NULL),
      m_dwType(aType), m_dwAttemptUser(0), m_dwAttemptNetwork(0)
{}

// The real connector holds this object as its sink, so it is cancelled before it is released and
// cannot report to a deleted proxy. ReleaseReference sends the deletion to the network thread
// because this code touches the connector.
CKwConnectorThreadProxy::~CKwConnectorThreadProxy()
{
    if (m_pConnector) {
        m_pConnector->CancelConnect();
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
    }
}

DWORD CKwConnectorThreadProxy::AddReference()
{
    return (DWORD)InterlockedIncrement(&m_lReference);
}

BOOL CKwConnectorThreadProxy::TryAddReference()
{
    return KwTryAddReferenceAlive(m_lReference);
}

DWORD CKwConnectorThreadProxy::ReleaseReference()
{
    // Always through the network thread's queue, never inside a callback of the real connector.
    return KwReleaseReferenceThen(m_lReference, [this] { KwDeleteThroughThread(this, m_pThreadNetwork); });
}

// KW_OK only says that the attempt was queued. A connector that cannot be created, or that refuses
// the address, is reported later through the sink.
int CKwConnectorThreadProxy::AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                         CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    if (!m_pThreadUser || !m_pThreadUser->GetEventQueue()) {
        KW_ERROR_TRACE_THIS("CKwConnectorThreadProxy::AsycConnect, the calling thread has no event queue.");
        return KW_ERROR_NULL_POINTER;
    }
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    if (!pQueue)
        return KW_ERROR_NULL_POINTER;
    m_pSink = aSink;
    // The new number is stored only after the post succeeds. If the current number is 3 and the
    // post fails, it stays 3 and the next call tries 4 again.
    DWORD dwAttempt = m_dwAttemptUser + 1;
    CEventAsycConnect* pEvent = new (std::nothrow) CEventAsycConnect(this, dwAttempt, aAddrPeer, aTimeout, aAddrLocal);
    if (!pEvent)
        return KW_ERROR_OUT_OF_MEMORY;
    int rv = pQueue->PostEvent(pEvent, IKwEventQueue::EPRIORITY_NORMAL);
    if (rv != KW_OK) {
        KW_ERROR_TRACE_THIS("CKwConnectorThreadProxy::AsycConnect, PostEvent() failed! rv=" << rv);
        return rv;
    }
    // DeliverIndication_i reads the number and the flag on this same thread, so it finds both set
    // even when the network thread has finished the attempt before this line runs.
    m_dwAttemptUser = dwAttempt;
    m_StopFlag.SetStartFlag();
    return KW_OK;
}

int CKwConnectorThreadProxy::CancelConnect()
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    // The flag is also set once an outcome has been delivered, so cancelling twice, or after the
    // outcome, posts nothing.
    if (m_StopFlag.IsFlagStopped())
        return KW_OK;
    // Stopping and forgetting the sink come before the event is built: even if the event cannot be
    // allocated or posted, an outcome already on its way is dropped.
    m_StopFlag.SetStopFlag();
    m_pSink = NULL;
    CEventCancelConnect* pEvent = new (std::nothrow) CEventCancelConnect(this);
    if (!pEvent)
        return KW_ERROR_OUT_OF_MEMORY;
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    return KwPostEventOrDestroy(pQueue, pEvent);
}

int CKwConnectorThreadProxy::AsycConnect_n(DWORD aAttempt, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout,
                                           CKwInetAddr* aAddrLocal)
{
    // Every attempt gets a fresh stack; the old one is given up so that nothing it still has reaches this one.
    if (m_pConnector) {
        m_pConnector->CancelConnect();
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
    }
    m_dwAttemptNetwork = aAttempt;
    IKwConnector* pConnector = NULL;
    // The flag that asks for a thread proxy is masked off because this already is the network
    // thread; type 2 with the flag set is requested as plain 2.
    int rv = m_pFactory->CreateConnectionClient(m_dwType & ~KW_CONN_FORCE_THREAD_PROXY, pConnector);
    if (rv == KW_OK && !pConnector)
        rv = KW_ERROR_NULL_POINTER;
    if (rv != KW_OK) {
        KW_ERROR_TRACE_THIS("CEventAsycConnect::OnEventFire, can't create connector in the network thread. rv=" << rv);
        // The user still gets the one outcome of the attempt, instead of waiting for ever.
        OnConnectIndication(rv, NULL, this);
        return rv;
    }
    // This field now holds the connector's reference. It stays set after an outcome or a refusal,
    // until the next attempt, a cancel or the destructor drops it.
    m_pConnector = pConnector;
    rv = m_pConnector->AsycConnect(this, aAddrPeer, aTimeout, aAddrLocal);
    if (rv != KW_OK) {
        // Refused at once: that refusal is the outcome (a late one from the connector would find the proxy
        // stopped and be dropped).
        KW_WARNING_TRACE_THIS("CEventAsycConnect::OnEventFire, AsycConnect() failed. rv=" << rv);
        OnConnectIndication(rv, NULL, this);
    }
    return KW_OK;
}

int CKwConnectorThreadProxy::CancelConnect_n()
{
    if (!m_pConnector)
        return KW_ERROR_NULL_POINTER;
    m_pConnector->CancelConnect();
    m_pConnector->ReleaseReference();
    m_pConnector = NULL;
    return KW_OK;
}

int CKwConnectorThreadProxy::DeliverIndication_i(int aReason, CKwTransportThreadProxy* aTrpt, DWORD aTag)
{
    // Both checks are needed. If attempt 4 is cancelled and 5 started at once, the flag says
    // running again when the outcome of 4 arrives, and only the tag, 4 against 5, gets it dropped.
    if (m_StopFlag.IsFlagStopped() || aTag != m_dwAttemptUser) {
        KW_WARNING_TRACE_THIS("CKwAcceptorConnectorSinkThreadProxyT::CEventOnConnectIndication::OnEventFire, stopped. "
                              "m_pOwnerThreadProxy="
                              << (const void*)this);
        // The dropped attempt did connect, but nobody will receive its transport, so it is closed
        // here.
        if (aTrpt)
            aTrpt->Disconnect(KW_ERROR_NOT_INITIALIZED);
        return KW_OK;
    }
    IKwAcceptorConnectorSink* pSink = m_pSink;
    // The state is cleared before the sink is called, since the sink may start a new attempt from
    // inside the call; clearing afterwards would wipe out that attempt's sink and flag.
    m_StopFlag.SetStopFlag();
    m_pSink = NULL;
    if (!pSink)
        return KW_ERROR_NULL_POINTER;
    pSink->OnConnectIndication(aReason, aTrpt, this);
    return KW_OK;
}
