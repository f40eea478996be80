#include "KwEventQueueBase.h"

#include <chrono>
#include <thread>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"

namespace {
// One event's turn; the batch loop runs it in place rather than through the exported ProcessOneEvent.
inline void RunEvent(IKwEvent* aEvent)
{
    aEvent->OnEventFire();
    aEvent->OnDestorySelf();
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

CKwEventQueueBase::CKwEventQueueBase() : m_dwSize(0), m_Tid(0), m_bIsStopped(FALSE) {}

CKwEventQueueBase::~CKwEventQueueBase()
{
    DestoryPendingEvents();
}

int CKwEventQueueBase::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    (void)aPriority;
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    if (IsStopped())
        return RefusePost(aEvent);
    m_Events.push_back(aEvent);
    m_dwSize.fetch_add(1, std::memory_order_relaxed);
    return KW_OK;
}

int CKwEventQueueBase::RefusePost(IKwEvent* aEvent)
{
    KW_ERROR_TRACE("CKwEventQueueBase::PostEvent, has been stopped.");
    aEvent->OnDestorySelf();
    return KW_ERROR_NOT_INITIALIZED;
}

int CKwEventQueueBase::SendEvent(IKwEvent* aEvent)
{
    return SendEventThrough(aEvent, this);
}

int CKwEventQueueBase::SendEventThrough(IKwEvent* aEvent, IKwEventQueue* aPostTarget)
{
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    if (IsStopped()) {
        KW_ERROR_TRACE("CKwEventQueueBase::SendEvent, has been stopped.");
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_INITIALIZED;
    }
    if (GetOwnerThreadId() == GetCurrentThreadId()) {
        int rv = aEvent->OnEventFire();
        aEvent->OnDestorySelf();
        return rv;
    }

    CKwEventSync* pSync = new CKwEventSync(aEvent, aPostTarget);
    int rv = aPostTarget->PostEvent(pSync, EPRIORITY_NORMAL);
    if (KW_FAILED(rv)) {
        // The refusal disposed of the carrier unrun, which hands it back to us to free.
        pSync->WaitResultAndDeleteThis();
        return rv;
    }
    return pSync->WaitResultAndDeleteThis();
}

void CKwEventRing::Grow()
{
    std::vector<IKwEvent*> items(m_Items.empty() ? 16 : m_Items.size() * 2);
    for (size_t i = 0; i < m_nCount; ++i)
        items[i] = m_Items[(m_nHead + i) & (m_Items.size() - 1)];
    m_Items.swap(items);
    m_nHead = 0;
}

int CKwEventQueueBase::PopPendingEvents(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainCount)
{
    DWORD size = m_dwSize.load(std::memory_order_relaxed);
    if (size == 0)
        return KW_ERROR_NOT_FOUND;
    DWORD take = aMaxCount < size ? aMaxCount : size;
    for (DWORD i = 0; i < take; ++i)
        aEvents.push_back(m_Events.pop_front());
    m_dwSize.store(size - take, std::memory_order_relaxed);
    if (aRemainCount)
        *aRemainCount = size - take;
    return KW_OK;
}

int CKwEventQueueBase::PopOnePendingEvent(IKwEvent*& aEvent, DWORD* aRemainCount)
{
    DWORD size = m_dwSize.load(std::memory_order_relaxed);
    if (size == 0)
        return KW_ERROR_NOT_FOUND;
    aEvent = m_Events.pop_front();
    m_dwSize.store(size - 1, std::memory_order_relaxed);
    if (aRemainCount)
        *aRemainCount = size - 1;
    return KW_OK;
}

int CKwEventQueueBase::ProcessEvents(EventsType& aEvents)
{
    for (size_t i = 0; i < aEvents.size(); ++i) {
        IKwEvent* pEvent = aEvents[i];
        if (pEvent)
            RunEvent(pEvent);
        else
            ProcessOneEvent(pEvent); // its assertion
    }
    aEvents.clear();
    return KW_OK;
}

int CKwEventQueueBase::ProcessOneEvent(IKwEvent* aEvent)
{
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    RunEvent(aEvent);
    return KW_OK;
}

void CKwEventQueueBase::DestoryPendingEvents()
{
    KW_INFO_TRACE_THIS("CKwEventQueueBase::DestoryPendingEvents");
    CKwEventRing events;
    events.swap(m_Events);
    m_dwSize.store(0, std::memory_order_relaxed);
    while (!events.empty())
        events.pop_front()->OnDestorySelf();
}

void CKwEventQueueBase::DestoryPendingEventsUnder(std::mutex& aMutex, BOOL aStop)
{
    std::unique_lock<std::mutex> guard(aMutex);
    if (aStop)
        Stop();
    CKwEventRing events;
    events.swap(m_Events);
    m_dwSize.store(0, std::memory_order_relaxed);
    guard.unlock();
    // Outside the lock: disposing of an event may post to this queue again.
    while (!events.empty())
        events.pop_front()->OnDestorySelf();
}

CKwEventQueueUsingMutex::CKwEventQueueUsingMutex(DWORD aRingSize)
    : m_State(0), m_dwRingMask(0), m_dwNextTicket(0), m_dwOverflowCount(0)
{
    DWORD size = 1;
    while (size < aRingSize && size < (DWORD)1 << 31)
        size <<= 1;
    m_pRing.reset(new std::atomic<IKwEvent*>[size]());
    m_dwRingMask = size - 1;
}

CKwEventQueueUsingMutex::~CKwEventQueueUsingMutex()
{
    // Dispose while the ring still exists; the base's destructor then finds nothing.
    DestoryPendingEventsWithLock();
}

void CKwEventQueueUsingMutex::DestoryPendingEventsWithLock()
{
    KW_INFO_TRACE_THIS("CKwEventQueueBase::DestoryPendingEvents");
    EventsType events;
    DWORD remain = 0;
    TakeBatch((size_t)-1, &events, NULL, &remain);
    // Oldest first, and with nothing held: disposing of an event may post to this queue again.
    for (IKwEvent* pEvent : events)
        pEvent->OnDestorySelf();
}

int CKwEventQueueUsingMutex::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    return PostEventWithOldSize(aEvent, aPriority, NULL);
}

int CKwEventQueueUsingMutex::RefusePostWithOldSize(IKwEvent* aEvent, DWORD* aOldSize)
{
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    if (aOldSize)
        *aOldSize = GetPendingEventsCount();
    return RefusePost(aEvent);
}

void CKwEventQueueUsingMutex::PostToOverflow(DWORD aTicket, IKwEvent* aEvent)
{
    std::lock_guard<CKwLightMutex> guard(m_OverflowMutex);
    // Posters that overflow together may come in out of ticket order; nearly always this one is the newest.
    auto it = m_Overflow.end();
    while (it != m_Overflow.begin() && (int32_t)(aTicket - std::prev(it)->first) < 0)
        --it;
    m_Overflow.insert(it, std::make_pair(aTicket, aEvent));
    m_dwOverflowCount.store((DWORD)m_Overflow.size(), std::memory_order_relaxed);
}

IKwEvent* CKwEventQueueUsingMutex::TakeFromOverflow(DWORD aTicket)
{
    std::lock_guard<CKwLightMutex> guard(m_OverflowMutex);
    if (m_Overflow.empty() || m_Overflow.front().first != aTicket)
        return NULL;
    IKwEvent* pEvent = m_Overflow.front().second;
    m_Overflow.pop_front();
    m_dwOverflowCount.store((DWORD)m_Overflow.size(), std::memory_order_relaxed);
    return pEvent;
}

IKwEvent* CKwEventQueueUsingMutex::WaitForTicket(DWORD aTicket)
{
    std::atomic<IKwEvent*>& slot = m_pRing[aTicket & m_dwRingMask];
    for (unsigned tries = 0;; ++tries) {
        IKwEvent* pEvent = slot.load(std::memory_order_acquire);
        if (pEvent) {
            slot.store(NULL, std::memory_order_relaxed);
            return pEvent;
        }
        if (m_dwOverflowCount.load(std::memory_order_relaxed) != 0) {
            pEvent = TakeFromOverflow(aTicket);
            if (pEvent)
                return pEvent;
        }
        // The poster claimed the ticket and has not put the event in yet; on a busy processor it may be the
        // thread that has to run for that.
        if (tries < 16)
            CpuRelax();
        else if (tries < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

bool CKwEventQueueUsingMutex::TakeBatch(size_t aWanted, EventsType* aEvents, IKwEvent** aOne, DWORD* aRemain)
{
    const DWORD pending = (DWORD)m_State.load(std::memory_order_acquire);
    if (pending == 0)
        return false;
    const DWORD take = aWanted < pending ? (DWORD)aWanted : pending;
    DWORD ticket = m_dwNextTicket;
    for (DWORD i = 0; i < take; ++i, ++ticket) {
        // The slot cannot hold another ticket's event: the one before was taken, the one after waits for this one.
        std::atomic<IKwEvent*>& slot = m_pRing[ticket & m_dwRingMask];
        IKwEvent* pEvent = slot.load(std::memory_order_acquire);
        if (pEvent)
            slot.store(NULL, std::memory_order_relaxed);
        else
            pEvent = WaitForTicket(ticket);
        if (aOne)
            *aOne = pEvent;
        else
            aEvents->push_back(pEvent);
    }
    m_dwNextTicket = ticket;
    // After the slots are cleared, so that a post that then finds room in the ring finds its slot free.
    const uint64_t before = m_State.fetch_sub(take, std::memory_order_acq_rel);
    *aRemain = (DWORD)before - take;
    return true;
}

int CKwEventQueueUsingMutex::PopPendingEventsWithoutWait(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainCount)
{
    DWORD remain = 0;
    if (!TakeBatch(aMaxCount, &aEvents, NULL, &remain))
        return KW_ERROR_NOT_FOUND;
    if (aRemainCount)
        *aRemainCount = remain;
    return KW_OK;
}

int CKwEventQueueUsingMutex::PopOnePendingEventWithoutWait(IKwEvent*& aEvent, DWORD* aRemainCount)
{
    DWORD remain = 0;
    if (!TakeBatch(1, NULL, &aEvent, &remain))
        return KW_ERROR_NOT_FOUND;
    if (aRemainCount)
        *aRemainCount = remain;
    return KW_OK;
}

CKwEventSync::CKwEventSync(IKwEvent* aEventPost, IKwEventQueue* aEventQueue)
    : m_pEventPost(aEventPost), m_Result(KW_ERROR_NOT_AVAILABLE), m_pEventQueue(aEventQueue), m_lHasDestoryed(0),
      m_bRan(FALSE), m_bSenderDeletes(FALSE), m_SendEvent(FALSE, FALSE, NULL)
{}

CKwEventSync::~CKwEventSync()
{
    if (m_pEventPost) {
        m_pEventPost->OnDestorySelf();
        m_pEventPost = NULL;
    }
}

int CKwEventSync::OnEventFire()
{
    if (m_bRan)
        return KW_OK;
    m_Result = m_pEventPost ? m_pEventPost->OnEventFire() : KW_ERROR_NULL_POINTER;
    // The carried event is disposed before the sender wakes: the sender may own what it points to.
    if (m_pEventPost) {
        m_pEventPost->OnDestorySelf();
        m_pEventPost = NULL;
    }
    m_bRan = TRUE;
    int rv = m_Result;
    m_SendEvent.Signal();
    return rv;
}

void CKwEventSync::OnDestorySelf()
{
    if (InterlockedIncrement(&m_lHasDestoryed) >= 2) {
        delete this;
        return;
    }
    if (m_bRan)
        return; // the sender posts us back once more to be freed here
    // Thrown away unrun: release the sender with the preset result; it frees the carrier.
    if (m_pEventPost) {
        m_pEventPost->OnDestorySelf();
        m_pEventPost = NULL;
    }
    m_bSenderDeletes = TRUE;
    m_SendEvent.Signal(); // the last touch of this object on the owner's side
}

int CKwEventSync::WaitResultAndDeleteThis()
{
    int rv = m_SendEvent.Wait(NULL);
    if (KW_FAILED(rv)) {
        KW_ERROR_TRACE("CKwEventSync::WaitResultAndDeleteThis, m_SendEvent.Wait() failed!");
        return rv;
    }
    int result = m_Result;
    if (m_bSenderDeletes) {
        delete this;
        return result;
    }
    // Freed on the owner thread when it runs us the second time, or by the refusal of this post.
    (void)m_pEventQueue->PostEvent(this, IKwEventQueue::EPRIORITY_NORMAL);
    return result;
}
