#include "transport/KwTransportThreadProxy.h"

#include <new>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "internal/KwEventPostOrDestroy.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "internal/KwProxyRefCount.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwUtilTemplates.h"

// Every proxy event holds one reference to its proxy for its whole life. The reference is taken by the
// creator: AddReference on the user thread (the user holds one), TryAddReference on the network thread.
class CKwTransportProxyEventBase : public IKwEvent
{
public:
    explicit CKwTransportProxyEventBase(CKwTransportThreadProxy* aProxy) : m_pProxy(aProxy) {}

protected:
    ~CKwTransportProxyEventBase() override { m_pProxy->ReleaseReference(); }

    CKwTransportThreadProxy* m_pProxy;
};

namespace {

void CopyPara(CKwTransportParameter* aFrom, CKwTransportParameter& aTo, BOOL& aHave)
{
    aHave = aFrom != NULL;
    if (aFrom)
        aTo = *aFrom;
}

// User thread -> network thread.
class CEventDisconnect : public CKwTransportProxyEventBase
{
public:
    CEventDisconnect(CKwTransportThreadProxy* aProxy, int aReason)
        : CKwTransportProxyEventBase(aProxy), m_nReason(aReason)
    {}
    int OnEventFire() override
    {
        IKwTransport* pTrpt = m_pProxy->GetRealTransport();
        if (!pTrpt)
            return KW_ERROR_NULL_POINTER;
        return pTrpt->Disconnect(m_nReason);
    }

private:
    int m_nReason;
};

// User thread -> network thread, sent (the caller waits): an option call against the real transport.
class CEventOption : public IKwEvent
{
public:
    CEventOption(IKwTransport* aTrpt, BOOL aSet, DWORD aCommand, LPVOID aArg)
        : m_pTrpt(aTrpt), m_bSet(aSet), m_dwCommand(aCommand), m_pArg(aArg)
    {}
    int OnEventFire() override
    {
        return m_bSet ? m_pTrpt->SetOption(m_dwCommand, m_pArg) : m_pTrpt->GetOption(m_dwCommand, m_pArg);
    }

private:
    IKwTransport* m_pTrpt;
    BOOL m_bSet;
    DWORD m_dwCommand;
    LPVOID m_pArg;
};

} // namespace

// User thread -> network thread: the sends in the lane (duplicates of the callers' bytes).
class CKwTransportProxyEventSendLane : public CKwTransportProxyEventBase
{
public:
    explicit CKwTransportProxyEventSendLane(CKwTransportThreadProxy* aProxy) : CKwTransportProxyEventBase(aProxy) {}
    int OnEventFire() override { return m_pProxy->SendLane_i(); }
};

// Network thread -> user thread.
class CKwTransportProxyEventOnReceive : public CKwTransportProxyEventBase
{
public:
    CKwTransportProxyEventOnReceive(CKwTransportThreadProxy* aProxy, CKwMessageBlock* aData,
                                    CKwTransportParameter* aPara)
        : CKwTransportProxyEventBase(aProxy), m_pData(aData)
    {
        CopyPara(aPara, m_Para, m_bHavePara);
    }
    int OnEventFire() override { return m_pProxy->DeliverReceive_i(*m_pData, m_bHavePara ? &m_Para : NULL); }

protected:
    ~CKwTransportProxyEventOnReceive() override { m_pData->DestroyChained(); }

private:
    CKwMessageBlock* m_pData;
    CKwTransportParameter m_Para;
    BOOL m_bHavePara;
};

// Network thread -> user thread: the network side can take data again.
class CKwTransportProxyEventOnSend : public CKwTransportProxyEventBase
{
public:
    CKwTransportProxyEventOnSend(CKwTransportThreadProxy* aProxy, CKwTransportParameter* aPara)
        : CKwTransportProxyEventBase(aProxy)
    {
        CopyPara(aPara, m_Para, m_bHavePara);
    }
    int OnEventFire() override { return m_pProxy->DeliverSend_i(m_bHavePara ? &m_Para : NULL); }

private:
    CKwTransportParameter m_Para;
    BOOL m_bHavePara;
};

// Network thread -> user thread: the connection is gone.
class CEventOnDisconnect : public CKwTransportProxyEventBase
{
public:
    CEventOnDisconnect(CKwTransportThreadProxy* aProxy, int aReason)
        : CKwTransportProxyEventBase(aProxy), m_nReason(aReason)
    {}
    int OnEventFire() override { return m_pProxy->DeliverDisconnect_i(m_nReason); }

private:
    int m_nReason;
};

// User thread -> user thread: what arrived before the user opened the proxy, delivered after Open returned.
class CKwTransportProxyEventFlushEarly : public CKwTransportProxyEventBase
{
public:
    explicit CKwTransportProxyEventFlushEarly(CKwTransportThreadProxy* aProxy) : CKwTransportProxyEventBase(aProxy) {}
    int OnEventFire() override { return m_pProxy->DeliverEarly_i(); }
};

CKwTransportThreadProxy::CKwTransportThreadProxy(IKwTransport* aTrpt, CKwThread* aNetworkThread, CKwThread* aUserThread,
                                                 DWORD aType)
    : m_lReference(0), m_pTransport(aTrpt), m_pSink(NULL), m_pThreadUser(aUserThread), m_pThreadNetwork(aNetworkThread),
      m_dwType(aType), m_bBlocked(FALSE), m_bNeedOnSend(FALSE), m_dwPendingCount(0), m_bDeleteLaunched(FALSE),
      m_bJoinSends((aType & ~(KW_CONN_THREAD_PROXY | KW_CONN_FORCE_THREAD_PROXY)) == KW_CONN_TCP),
      m_nEarlyDisconnect(0), m_bOptionWindow(FALSE)
{
    KW_ASSERTE(m_pTransport);
    KW_ASSERTE(m_pThreadUser);
    KW_ASSERTE(m_pThreadNetwork);
    if (m_pTransport)
        m_pTransport->AddReference();
    if (m_pThreadUser)
        m_StopFlag.m_Est.Reset2ThreadId(m_pThreadUser->GetThreadId());
    m_StopFlag.SetStartFlag();
}

CKwTransportThreadProxy::~CKwTransportThreadProxy()
{
    if (m_pTransport) {
        m_pTransport->Disconnect(KW_OK);
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
    for (CKwMessageBlock* pData : m_EarlyData)
        pData->DestroyChained();
    m_EarlyData.clear();
    for (CPendingItem& item : m_PendingList)
        item.m_pData->DestroyChained();
    m_PendingList.clear();
    for (CPendingItem& item : m_Lane)
        item.m_pData->DestroyChained();
    m_Lane.clear();
    m_dwPendingCount = 0;
}

DWORD CKwTransportThreadProxy::AddReference()
{
    return (DWORD)InterlockedIncrement(&m_lReference);
}

BOOL CKwTransportThreadProxy::TryAddReference()
{
    return KwTryAddReferenceAlive(m_lReference);
}

DWORD CKwTransportThreadProxy::ReleaseReference()
{
    return KwReleaseReferenceThen(m_lReference, [this] { LaunchDelete_i(); });
}

void CKwTransportThreadProxy::LaunchDelete_i()
{
    if (m_bDeleteLaunched.exchange(TRUE))
        return;
    // A zero timer keeps the proxy alive until the releasing call has returned.
    if (m_TimerDelete.Schedule(this, CKwTimeValue::s_tvZero, 1) == KW_OK)
        return;
    // This thread has no timer queue: the deletion event alone still runs after everything queued before it on
    // the network thread, and every event of this proxy holds its own reference.
    KW_WARNING_TRACE_THIS(
        "CKwTransportThreadProxy::ReleaseReference, no timer queue, deleting through the network thread.");
    KwDeleteThroughThread(this, m_pThreadNetwork);
}

void CKwTransportThreadProxy::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    m_TimerDelete.Cancel();
    // The real transport is touched only on the network thread: from any other thread the deletion goes there,
    // behind every event this thread posted for the proxy before.
    if (!m_pThreadNetwork || CKwThreadManager::IsEqualCurrentThread(m_pThreadNetwork->GetThreadId())) {
        delete this;
        return;
    }
    KwDeleteThroughThread(this, m_pThreadNetwork);
}

void CKwTransportThreadProxy::OpenOptionWindow_i()
{
    // On the network thread, where the real transport may be asked. An answer that failed is not kept: the user's
    // question crosses as it would without the window.
    CKeptOptions kept;
    kept.m_bLocal = m_pTransport && m_pTransport->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &kept.m_Local) == KW_OK;
    kept.m_bPeer = m_pTransport && m_pTransport->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &kept.m_Peer) == KW_OK;
    kept.m_bType = m_pTransport && m_pTransport->GetOption(KW_OPT_TRANSPORT_TYPE, &kept.m_dwType) == KW_OK;
    std::lock_guard<std::mutex> lock(m_OptionMutex);
    m_Kept = kept;
    m_bOptionWindow.store(TRUE, std::memory_order_release);
}

void CKwTransportThreadProxy::CloseOptionWindow()
{
    if (!m_bOptionWindow.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_OptionMutex);
    m_bOptionWindow.store(FALSE, std::memory_order_release);
}

BOOL CKwTransportThreadProxy::KeptOption(DWORD aCommand, LPVOID aArg)
{
    if (!aArg || !m_bOptionWindow.load(std::memory_order_acquire))
        return FALSE;
    std::lock_guard<std::mutex> lock(m_OptionMutex);
    if (!m_bOptionWindow.load(std::memory_order_relaxed))
        return FALSE;
    if (aCommand == KW_OPT_TRANSPORT_LOCAL_ADDR && m_Kept.m_bLocal)
        *static_cast<CKwInetAddr*>(aArg) = m_Kept.m_Local;
    else if (aCommand == KW_OPT_TRANSPORT_PEER_ADDR && m_Kept.m_bPeer)
        *static_cast<CKwInetAddr*>(aArg) = m_Kept.m_Peer;
    else if (aCommand == KW_OPT_TRANSPORT_TYPE && m_Kept.m_bType)
        *static_cast<DWORD*>(aArg) = m_Kept.m_dwType;
    else
        return FALSE;
    return TRUE;
}

BOOL CKwTransportThreadProxy::IsRudpStack() const
{
    return (m_dwType & (KW_CONN_RUDP | KW_CONN_UDP)) == (KW_CONN_RUDP | KW_CONN_UDP);
}

int CKwTransportThreadProxy::Open(IKwTransportSink* aSink)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    // The real transport was opened with this proxy as its sink when the proxy was made.
    BOOL bFirst = m_pSink == NULL;
    m_pSink = aSink;
    if (bFirst && (!m_EarlyData.empty() || m_nEarlyDisconnect != 0)) {
        AddReference();
        CKwTransportProxyEventFlushEarly* pEvent = new (std::nothrow) CKwTransportProxyEventFlushEarly(this);
        if (!pEvent)
            ReleaseReference();
        else
            PostToUser_i(pEvent);
    }
    return KW_OK;
}

int CKwTransportThreadProxy::DeliverEarly_i()
{
    while (!m_EarlyData.empty() && m_pSink && !m_StopFlag.IsFlagStopped()) {
        CKwMessageBlock* pData = m_EarlyData.front();
        m_EarlyData.pop_front();
        m_pSink->OnReceive(*pData, this, NULL);
        pData->DestroyChained();
    }
    if (m_nEarlyDisconnect != 0) {
        int nReason = m_nEarlyDisconnect;
        m_nEarlyDisconnect = 0;
        return DeliverDisconnect_i(nReason);
    }
    return KW_OK;
}

IKwTransportSink* CKwTransportThreadProxy::GetSink()
{
    return m_pSink;
}

int CKwTransportThreadProxy::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                                      int aChannel)
{
    if (!IsRudpStack())
        return SendData(aData, NULL);
    if (!m_pTransport)
        return KW_ERROR_NULL_POINTER;
    // The reliable-UDP transport guards itself against calls from other threads.
    int rv = m_pTransport->SendData(aData, aReliability, aResendBudget, aPriority, aChannel);
    if (rv == KW_ERROR_PARTIAL_DATA)
        m_bNeedOnSend = TRUE;
    return rv;
}

int CKwTransportThreadProxy::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    if (IsRudpStack())
        return SendData(aData, 4, -1, 2, 0);
    if (aPara)
        aPara->m_dwHaveSent = 0;
    // After Disconnect or OnDisconnect nothing would carry the bytes: say so instead of taking them.
    if (m_StopFlag.IsFlagStopped())
        return KW_ERROR_NOT_INITIALIZED;
    if (m_bBlocked.load(std::memory_order_acquire)) {
        m_bNeedOnSend = TRUE;
        return KW_ERROR_PARTIAL_DATA;
    }
    if (m_pThreadNetwork && CKwThreadManager::IsEqualCurrentThread(m_pThreadNetwork->GetThreadId()))
        return Send_i(&aData, aPara, FALSE);

    DWORD dwLen = aData.GetChainedLength();
    CKwMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return KW_ERROR_OUT_OF_MEMORY;
    int rv = JoinLane_i(pDup, aPara);
    if (KW_FAILED(rv))
        return rv;
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    return KW_OK;
}

int CKwTransportThreadProxy::SetOption(DWORD aCommand, LPVOID aArg)
{
    if (!m_pTransport)
        return KW_ERROR_NULL_POINTER;
    // Only the limit of bytes kept by the layers above leaves the addresses and the type word as they are.
    if (aCommand != KW_OPT_TRANSPORT_MAX_BUFF_LEN)
        CloseOptionWindow();
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    if (!pQueue)
        return KW_ERROR_NULL_POINTER;
    CEventOption* pEvent = new (std::nothrow) CEventOption(m_pTransport, TRUE, aCommand, aArg);
    if (!pEvent)
        return KW_ERROR_OUT_OF_MEMORY;
    return pQueue->SendEvent(pEvent);
}

int CKwTransportThreadProxy::GetOption(DWORD aCommand, LPVOID aArg)
{
    if (!m_pTransport)
        return KW_ERROR_NULL_POINTER;
    if (aCommand == KW_OPT_TRANSPORT_LOWER) {
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<IKwTransport**>(aArg) = m_pTransport;
        return KW_OK;
    }
    DWORD* pType = NULL;
    if (aCommand == KW_OPT_TRANSPORT_TYPE) {
        pType = static_cast<DWORD*>(aArg);
        KW_ASSERTE_RETURN(pType, KW_ERROR_INVALID_ARG);
    }
    int rv = KW_OK;
    if (!KeptOption(aCommand, aArg)) {
        IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
        if (!pQueue)
            return KW_ERROR_NULL_POINTER;
        CEventOption* pEvent = new (std::nothrow) CEventOption(m_pTransport, FALSE, aCommand, aArg);
        if (!pEvent)
            return KW_ERROR_OUT_OF_MEMORY;
        rv = pQueue->SendEvent(pEvent);
    }
    if (pType && rv == KW_OK) {
        if (m_dwType & KW_CONN_FORCE_THREAD_PROXY)
            *pType |= KW_CONN_FORCE_THREAD_PROXY;
        else if (m_dwType & KW_CONN_THREAD_PROXY)
            *pType |= KW_CONN_THREAD_PROXY;
    }
    return rv;
}

int CKwTransportThreadProxy::Disconnect(int aReason)
{
    KW_ASSERT_OWNER_THREAD(m_StopFlag.m_Est);
    if (m_StopFlag.IsFlagStopped())
        return KW_OK;
    m_StopFlag.SetStopFlag();
    m_pSink = NULL;
    KW_INFO_TRACE_THIS("CKwTransportThreadProxy::Disconnect, aReason=" << aReason
                                                                       << " tran=" << (const void*)m_pTransport);
    AddReference();
    CEventDisconnect* pEvent = new (std::nothrow) CEventDisconnect(this, aReason);
    if (!pEvent) {
        ReleaseReference();
        return KW_ERROR_OUT_OF_MEMORY;
    }
    IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
    return KwPostEventOrDestroy(pQueue, pEvent);
}

int CKwTransportThreadProxy::JoinLane_i(CKwMessageBlock* aDup, CKwTransportParameter* aPara)
{
    CPendingItem item;
    item.m_pData = aDup;
    CopyPara(aPara, item.m_Para, item.m_bHavePara);
    {
        std::lock_guard<std::mutex> lock(m_LaneMutex);
        BOOL bFirst = m_Lane.empty();
        m_Lane.push_back(item);
        if (!bFirst)
            return KW_OK; // the event posted for the first one takes this one too
    }
    AddReference();
    CKwTransportProxyEventSendLane* pEvent = new (std::nothrow) CKwTransportProxyEventSendLane(this);
    int rv = KW_ERROR_OUT_OF_MEMORY;
    if (pEvent) {
        IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
        rv = KwPostEventOrDestroy(pQueue, pEvent);
    } else {
        ReleaseReference();
    }
    if (KW_SUCCEEDED(rv))
        return KW_OK;
    KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::SendData, PostEvent() failed!"
                        << " rv=" << rv);
    // No event will take the lane, which holds this send alone (only this thread adds to it): it stays the caller's.
    {
        std::lock_guard<std::mutex> lock(m_LaneMutex);
        m_Lane.clear();
    }
    aDup->DestroyChained();
    return rv;
}

int CKwTransportThreadProxy::SendLane_i()
{
    // One look takes the whole lane: a send that joins after it posts the next event.
    std::vector<CPendingItem> items;
    {
        std::lock_guard<std::mutex> lock(m_LaneMutex);
        items.swap(m_Lane);
    }
    // Small sends are joined up to about one socket buffer: a partial send then walks few spent blocks.
    constexpr DWORD kJoinBytes = 0x10000;
    constexpr size_t kJoinSends = 256;
    int rv = KW_OK;
    for (size_t i = 0; i < items.size();) {
        CPendingItem& first = items[i++];
        if (m_bJoinSends) {
            CKwMessageBlock* pTail = first.m_pData;
            while (pTail->GetNext())
                pTail = pTail->GetNext();
            DWORD dwBytes = first.m_pData->GetChainedLength();
            for (size_t nJoined = 1; i < items.size() && dwBytes < kJoinBytes && nJoined < kJoinSends; ++nJoined) {
                CKwMessageBlock* pNext = items[i++].m_pData;
                dwBytes += pNext->GetChainedLength();
                pTail->Append(pNext);
                while (pTail->GetNext())
                    pTail = pTail->GetNext();
            }
        }
        int rvOne = Send_i(first.m_pData, first.m_bHavePara ? &first.m_Para : NULL, TRUE);
        if (KW_FAILED(rvOne))
            rv = rvOne;
    }
    return rv;
}

int CKwTransportThreadProxy::Send_i(CKwMessageBlock* aData, CKwTransportParameter* aPara, BOOL aOwned)
{
    if (!m_pTransport) {
        if (aOwned && aData)
            aData->DestroyChained();
        return KW_ERROR_NULL_POINTER;
    }
    if (aData) {
        DWORD dwLen = aData->GetChainedLength();
        int rvSend = KW_OK;
        BOOL bTried = FALSE;
        if (m_PendingList.empty()) {
            bTried = TRUE;
            if (aPara)
                aPara->m_dwHaveSent = 0; // all readable bytes
            rvSend = m_pTransport->SendData(*aData, aPara);
            if (rvSend == KW_OK || (m_dwType & KW_CONN_UDP)) {
                if (aOwned)
                    aData->DestroyChained();
                return rvSend;
            }
        }
        // Keep what the real transport did not take.
        CPendingItem item;
        item.m_pData = aOwned ? aData : aData->DuplicateChained();
        CopyPara(aPara, item.m_Para, item.m_bHavePara);
        if (!item.m_pData) {
            KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::Send_i, DuplicateChained() failed.");
            return KW_ERROR_OUT_OF_MEMORY;
        }
        m_PendingList.push_back(item);
        ++m_dwPendingCount;
        if (!aOwned) {
            aData->AdvanceChainedReadPtr(aData->GetChainedLength());
            if (aPara)
                aPara->m_dwHaveSent = dwLen;
        }
        if (bTried) {
            if (rvSend != KW_ERROR_PARTIAL_DATA)
                KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::Send_i, SendData() failed. rvSend=" << rvSend);
            m_bBlocked.store(TRUE, std::memory_order_release);
            return KW_OK;
        }
    }
    BOOL bWasBlocked = m_bBlocked.load(std::memory_order_acquire);
    Drain_i();
    // The user may have been told 10013 while this send was on its way; it hears OnSend now, since the real
    // transport owes no OnSend after a send that took everything.
    if (bWasBlocked && aData && !m_bBlocked.load(std::memory_order_acquire))
        PostSendReady_i(NULL);
    return KW_OK;
}

void CKwTransportThreadProxy::Drain_i()
{
    while (!m_PendingList.empty()) {
        CPendingItem& item = m_PendingList.front();
        // A record left over from a partial send holds the bytes taken then; as input it would cap this send.
        if (item.m_bHavePara)
            item.m_Para.m_dwHaveSent = 0;
        int rv = m_pTransport->SendData(*item.m_pData, item.m_bHavePara ? &item.m_Para : NULL);
        if (rv != KW_OK) {
            if (rv != KW_ERROR_PARTIAL_DATA)
                KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::Send_i, SendData() failed. rvSend=" << rv);
            m_bBlocked.store(TRUE, std::memory_order_release);
            return;
        }
        item.m_pData->DestroyChained();
        m_PendingList.pop_front();
        --m_dwPendingCount;
    }
    m_bBlocked.store(FALSE, std::memory_order_release);
}

int CKwTransportThreadProxy::PostToUser_i(IKwEvent* aEvent)
{
    IKwEventQueue* pQueue = m_pThreadUser ? m_pThreadUser->GetEventQueue() : NULL;
    if (!pQueue) {
        aEvent->OnDestorySelf();
        return KW_ERROR_NULL_POINTER;
    }
    int rv = pQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
    if (KW_FAILED(rv))
        KW_ERROR_TRACE_THIS("CKwTransportThreadProxy, PostEvent() to the user thread failed! rv=" << rv);
    return rv;
}

void CKwTransportThreadProxy::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    // Arriving data changes neither the addresses nor the type word: the window stays open. A peer that speaks
    // first (a controller ping, a join) would otherwise close it before a busy user thread takes the indication,
    // and every question of that delivery would wait for the network thread again.
    if (!TryAddReference())
        return; // released by its user: nobody to tell
    CKwMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup) {
        KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::OnReceive, DuplicateChained() failed.");
        ReleaseReference();
        return;
    }
    CKwTransportProxyEventOnReceive* pEvent = new (std::nothrow) CKwTransportProxyEventOnReceive(this, pDup, aPara);
    if (!pEvent) {
        pDup->DestroyChained();
        ReleaseReference();
        return;
    }
    PostToUser_i(pEvent);
}

void CKwTransportThreadProxy::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    CloseOptionWindow();
    if (!(m_dwType & KW_CONN_UDP)) {
        (void)Send_i(NULL, NULL, FALSE); // what the transport refuses stays pending, and m_bBlocked says so
        if (m_bBlocked.load(std::memory_order_acquire))
            return;
    }
    PostSendReady_i(aPara);
}

void CKwTransportThreadProxy::PostSendReady_i(CKwTransportParameter* aPara)
{
    if (!TryAddReference())
        return;
    CKwTransportProxyEventOnSend* pEvent = new (std::nothrow) CKwTransportProxyEventOnSend(this, aPara);
    if (!pEvent) {
        ReleaseReference();
        return;
    }
    PostToUser_i(pEvent);
}

void CKwTransportThreadProxy::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    CloseOptionWindow();
    if (aTrptId == m_pTransport)
        KW_INFO_TRACE_THIS("CKwTransportThreadProxy::OnDisconnect, reason=" << aReason);
    else
        KW_ERROR_TRACE_THIS("CKwTransportThreadProxy::OnDisconnect input = " << (const void*)aTrptId << " holder = "
                                                                             << (const void*)m_pTransport);
    if (m_pTransport)
        m_pTransport->Disconnect(aReason);
    if (!TryAddReference())
        return;
    CEventOnDisconnect* pEvent = new (std::nothrow) CEventOnDisconnect(this, aReason);
    if (!pEvent) {
        ReleaseReference();
        return;
    }
    PostToUser_i(pEvent);
}

int CKwTransportThreadProxy::DeliverReceive_i(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    if (m_StopFlag.IsFlagStopped())
        return KW_OK;
    if (!m_pSink || !m_EarlyData.empty()) {
        // Not opened yet (the indication is still on its way to the user): keep the bytes for Open.
        CKwMessageBlock* pDup = aData.DuplicateChained();
        if (!pDup)
            return KW_ERROR_OUT_OF_MEMORY;
        m_EarlyData.push_back(pDup);
        return KW_OK;
    }
    m_pSink->OnReceive(aData, this, aPara);
    return KW_OK;
}

int CKwTransportThreadProxy::DeliverSend_i(CKwTransportParameter* aPara)
{
    if (m_StopFlag.IsFlagStopped())
        return KW_OK;
    if (!m_pSink)
        return KW_ERROR_NULL_POINTER;
    if (!m_bNeedOnSend)
        return KW_OK;
    m_bNeedOnSend = FALSE;
    m_pSink->OnSend(this, aPara);
    return KW_OK;
}

int CKwTransportThreadProxy::DeliverDisconnect_i(int aReason)
{
    KW_INFO_TRACE_THIS("CEventOnDisconnect::OnEventFire, m_pOwnerThreadProxy=" << (const void*)this
                                                                               << ",psink=" << (const void*)m_pSink);
    if (m_StopFlag.IsFlagStopped()) {
        KW_WARNING_TRACE_THIS("CEventOnDisconnect::OnEventFire, stopped. m_pOwnerThreadProxy=" << (const void*)this);
        return KW_OK;
    }
    if (!m_pSink || !m_EarlyData.empty()) {
        // Reported after the early bytes, once the user has opened the proxy.
        m_nEarlyDisconnect = aReason ? aReason : KW_ERROR_NETWORK_SOCKET_ERROR;
        return KW_OK;
    }
    m_StopFlag.SetStopFlag();
    IKwTransportSink* pSink = m_pSink;
    m_pSink = NULL;
    pSink->OnDisconnect(aReason, this);
    return KW_OK;
}
