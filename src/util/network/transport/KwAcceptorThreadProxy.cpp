/*
 * Lets a user thread run a listener that lives on the network thread. StartListen sends an event
 * and waits while StartListen_n creates the real acceptor through the factory; StopListen posts
 * one and returns without waiting for StopListen_n. New connections reach the user's sink through
 * DeliverIndication_i, which first checks that the proxy is still started. m_pSink and m_StopFlag
 * are changed by the user's calls, m_pAcceptor on the network thread, and each event holds a
 * reference that keeps the proxy alive until the event is destroyed.
 */
#include "internal/KwAcceptorThreadProxy.h"

#include <new>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "internal/KwEventPostOrDestroy.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "internal/KwProxyRefCount.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwUtilTemplates.h"

namespace {

// User thread -> network thread, sent: the caller waits, so the address is read where the caller keeps it.
class CEventStartListen : public IKwEvent
{
public:
    CEventStartListen(CKwAcceptorThreadProxy* aProxy, const CKwInetAddr& aAddr) : m_pProxy(aProxy), m_Addr(aAddr)
    {
        m_pProxy->AddReference();
    }
    int OnEventFire() override { return m_pProxy->StartListen_n(m_Addr); }

protected:
    ~CEventStartListen() override { m_pProxy->ReleaseReference(); }

private:
    CKwAcceptorThreadProxy* m_pProxy;
    // Posting this event instead of sending it would leave the reference dangling once the caller
    // had returned.
    const CKwInetAddr& m_Addr;
};

// User thread -> network thread, posted: it can outlive the StopListen call, so the reason is held
// by value.
class CEventStopListen : public IKwEvent
{
public:
    CEventStopListen(CKwAcceptorThreadProxy* aProxy, int aReason) : m_pProxy(aProxy), m_nReason(aReason)
    {
        m_pProxy->AddReference();
    }
    int OnEventFire() override { return m_pProxy->StopListen_n(m_nReason); }

protected:
    ~CEventStopListen() override { m_pProxy->ReleaseReference(); }

private:
    CKwAcceptorThreadProxy* m_pProxy;
    int m_nReason;
};

} // namespace

CKwAcceptorThreadProxy::CKwAcceptorThreadProxy(DWORD aType, IKwConnectionFactory& aFactory, CKwThread* aNetworkThread,
                                               CKwThread* aUserThread)
    : CKwAcceptorConnectorSinkThreadProxyT<CKwAcceptorThreadProxy>(this), m_pFactory(&aFactory), m_lReference(0),
      m_pThreadUser(KwThreadOrDefault(aUserThread, CKwThreadManager::TT_CURRENT)),
      m_pThreadNetwork(KwThreadOrDefault(aNetworkThread, CKwThreadManager::TT_NETWORK)), m_pAcceptor(NULL),
      m_dwType(aType)
{
    // The proxy may be built on a thread other than its user thread, so the owner check of
    // StartListen and StopListen is bound explicitly.
    if (m_pThreadUser)
        m_StopFlag.m_Est.Reset2ThreadId(m_pThreadUser->GetThreadId());
}

CKwAcceptorThreadProxy::~CKwAcceptorThreadProxy()
{
    // Still set when no StopListen_n ran after the last successful start. The acceptor's count
    // belongs to the network thread, which is why the last release sends the deletion there.
    if (m_pAcceptor) {
        m_pAcceptor->StopListen(KW_OK);
        m_pAcceptor->ReleaseReference();
        m_pAcceptor = NULL;
    }
}

DWORD CKwAcceptorThreadProxy::AddReference()
{
    return (DWORD)InterlockedIncrement(&m_lReference);
}

BOOL CKwAcceptorThreadProxy::TryAddReference()
{
    return KwTryAddReferenceAlive(m_lReference);
}

DWORD CKwAcceptorThreadProxy::ReleaseReference()
{
    // Always through the network thread's queue, never inside a callback of the real acceptor.
    return KwReleaseReferenceThen(m_lReference, [this] { KwDeleteThroughThread(this, m_pThreadNetwork); });
}

int CKwAcceptorThreadProxy::StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    // Stopped is the idle state; a proxy that is already started must go through StopListen before
    // it can start again.
    if (!m_StopFlag.IsFlagStopped()) {
        KwAssertFailed(__FILE__, __LINE__, "CKwStopFlag::IsFlagStopped()");
        return KW_ERROR_ALREADY_INITIALIZED;
    }
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    if (!m_pThreadUser || !m_pThreadUser->GetEventQueue()) {
        KW_ERROR_TRACE_THIS("CKwAcceptorThreadProxy::StartListen, the calling thread has no event queue.");
        return KW_ERROR_NULL_POINTER;
    }
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    m_pSink = aSink;
    // Preset for a failed allocation, which skips the block below and ends in the common failure
    // path.
    int rv = KW_ERROR_OUT_OF_MEMORY;
    CEventStartListen* pEvent = new (std::nothrow) CEventStartListen(this, aAddrListen);
    if (pEvent) {
        if (pQueue) {
            rv = pQueue->SendEvent(pEvent);
        } else {
            // The event never reached a queue, so it is destroyed here; its destructor gives back
            // the proxy reference.
            pEvent->OnDestorySelf();
            rv = KW_ERROR_NULL_POINTER;
        }
    }
    if (rv == KW_OK) {
        // Set only once the network side is listening, so a failed start leaves the proxy stopped
        // and free to try again.
        m_StopFlag.SetStartFlag();
        return KW_OK;
    }
    KW_WARNING_TRACE_THIS("CKwAcceptorThreadProxy::StartListen, SendEvent() failed."
                          << " rv=" << rv);
    m_pSink = NULL;
    return rv;
}

int CKwAcceptorThreadProxy::StopListen(int aReason)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    if (m_StopFlag.IsFlagStopped())
        return KW_OK;
    // Flag and sink change before the network thread knows of the stop. A connection accepted in
    // between meets the stopped branch of DeliverIndication_i and is disconnected there.
    m_StopFlag.SetStopFlag();
    m_pSink = NULL;
    CEventStopListen* pEvent = new (std::nothrow) CEventStopListen(this, aReason);
    if (!pEvent)
        return KW_ERROR_OUT_OF_MEMORY;
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    // The result tells about the posting only; what StopListen_n returns does not reach this
    // caller.
    return KwPostEventOrDestroy(pQueue, pEvent);
}

int CKwAcceptorThreadProxy::StartListen_n(const CKwInetAddr& aAddr)
{
    // An acceptor can be left over when StopListen set the flag but could not allocate its event.
    // Overwriting the pointer would leak it while it still listens.
    if (m_pAcceptor) {
        m_pAcceptor->StopListen(KW_OK);
        m_pAcceptor->ReleaseReference();
        m_pAcceptor = NULL;
    }
    IKwAcceptor* pAcceptor = NULL;
    // The proxy bit is cleared and the other type bits pass unchanged, so that the factory makes a
    // real acceptor rather than another proxy.
    int rv = m_pFactory->CreateConnectionServer(m_dwType & ~KW_CONN_FORCE_THREAD_PROXY, pAcceptor);
    if (rv != KW_OK || !pAcceptor) {
        if (rv == KW_OK)
            rv = KW_ERROR_NULL_POINTER;
        KW_ERROR_TRACE_THIS("CEventStartListen::OnEventFire, can't create acceptor in the network thread. rv=" << rv);
        return rv;
    }
    rv = pAcceptor->StartListen(this, aAddr);
    if (rv != KW_OK) {
        pAcceptor->ReleaseReference();
        return rv;
    }
    // Stored only after a successful start, so a non-null m_pAcceptor is one that was started and
    // whose reference is held here.
    m_pAcceptor = pAcceptor;
    return KW_OK;
}

int CKwAcceptorThreadProxy::StopListen_n(int aReason)
{
    if (!m_pAcceptor)
        return KW_ERROR_NULL_POINTER;
    int rv = m_pAcceptor->StopListen(aReason);
    m_pAcceptor->ReleaseReference();
    m_pAcceptor = NULL;
    return rv;
}

int CKwAcceptorThreadProxy::DeliverIndication_i(int aReason, CKwTransportThreadProxy* aTrpt, DWORD aTag)
{
    (void)aTag;
    if (m_StopFlag.IsFlagStopped()) {
        KW_WARNING_TRACE_THIS("CKwAcceptorConnectorSinkThreadProxyT::CEventOnConnectIndication::OnEventFire, stopped. "
                              "m_pOwnerThreadProxy="
                              << (const void*)this);
        // No sink will take this transport any more, so it is disconnected here.
        if (aTrpt)
            aTrpt->Disconnect(KW_ERROR_NOT_INITIALIZED);
        return KW_OK;
    }
    if (!m_pSink)
        return KW_ERROR_NULL_POINTER;
    // The sink is given the proxy as the source, not the acceptor behind it.
    m_pSink->OnConnectIndication(aReason, aTrpt, this);
    return KW_OK;
}
