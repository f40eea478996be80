#include "KwEventQueueBase.h"

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"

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
    for (size_t i = 0; i < aEvents.size(); ++i)
        ProcessOneEvent(aEvents[i]);
    aEvents.clear();
    return KW_OK;
}

int CKwEventQueueBase::ProcessOneEvent(IKwEvent* aEvent)
{
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    aEvent->OnEventFire();
    aEvent->OnDestorySelf();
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

CKwEventQueueUsingMutex::CKwEventQueueUsingMutex() : m_dwPosted(0), m_dwHandedOut(0) {}

CKwEventQueueUsingMutex::~CKwEventQueueUsingMutex()
{
    // Dispose under our own lock while the mutex still exists; the base's destructor then finds nothing.
    DestoryPendingEventsWithLock();
}

void CKwEventQueueUsingMutex::DestoryPendingEventsWithLock()
{
    KW_INFO_TRACE_THIS("CKwEventQueueBase::DestoryPendingEvents");
    CKwEventRing taken;
    taken.swap(m_Taken);
    CKwEventRing posted;
    {
        std::lock_guard<CKwLightMutex> guard(m_Mutex);
        posted.swap(m_Events);
        m_dwHandedOut.store(m_dwPosted.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    // Outside the lock, oldest first: disposing of an event may post to this queue again.
    while (!taken.empty())
        taken.pop_front()->OnDestorySelf();
    while (!posted.empty())
        posted.pop_front()->OnDestorySelf();
}

int CKwEventQueueUsingMutex::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    return PostEventWithOldSize(aEvent, aPriority, NULL);
}

int CKwEventQueueUsingMutex::PostEventWithOldSize(IKwEvent* aEvent, EPriority aPriority, DWORD* aOldSize)
{
    (void)aPriority;
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    std::unique_lock<CKwLightMutex> guard(m_Mutex);
    // Exact when the owner last found the queue empty, as it does that under this lock; else at least 1.
    const DWORD posted = m_dwPosted.load(std::memory_order_relaxed);
    const DWORD old = posted - m_dwHandedOut.load(std::memory_order_relaxed);
    if (IsStopped()) {
        if (aOldSize)
            *aOldSize = old;
        guard.unlock();
        return RefusePost(aEvent);
    }
    m_Events.push_back(aEvent);
    m_dwPosted.store(posted + 1, std::memory_order_relaxed);
    if (aOldSize)
        *aOldSize = old;
    return KW_OK;
}

bool CKwEventQueueUsingMutex::TakeBatch(size_t aWanted, size_t* aTake, DWORD* aRemain)
{
    const DWORD handedOut = m_dwHandedOut.load(std::memory_order_relaxed);
    size_t taken = m_Taken.size();
    if (taken > aWanted) {
        // Events stay in the owner's ring after this batch: the queue is not empty.
        *aTake = aWanted;
        m_dwHandedOut.store(handedOut + (DWORD)aWanted, std::memory_order_relaxed);
        *aRemain = m_dwPosted.load(std::memory_order_relaxed) - (handedOut + (DWORD)aWanted);
        return true;
    }
    // The batch empties the owner's ring: what posters added is moved, and emptiness decided, under the lock.
    std::lock_guard<CKwLightMutex> guard(m_Mutex);
    if (m_Taken.empty()) {
        // The emptied ring goes back to the posters, so both keep their capacity.
        m_Taken.swap(m_Events);
    } else {
        // Only what the batch lacks, so the lock is held for a few moves.
        for (size_t n = m_Taken.size(); n < aWanted && !m_Events.empty(); ++n)
            m_Taken.push_back(m_Events.pop_front());
    }
    taken = m_Taken.size();
    const size_t take = aWanted < taken ? aWanted : taken;
    *aTake = take;
    m_dwHandedOut.store(handedOut + (DWORD)take, std::memory_order_relaxed);
    *aRemain = m_dwPosted.load(std::memory_order_relaxed) - (handedOut + (DWORD)take);
    return take != 0;
}

int CKwEventQueueUsingMutex::PopPendingEventsWithoutWait(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainCount)
{
    size_t take = 0;
    DWORD remain = 0;
    if (!TakeBatch(aMaxCount, &take, &remain))
        return KW_ERROR_NOT_FOUND;
    for (size_t i = 0; i < take; ++i)
        aEvents.push_back(m_Taken.pop_front());
    if (aRemainCount)
        *aRemainCount = remain;
    return KW_OK;
}

int CKwEventQueueUsingMutex::PopOnePendingEventWithoutWait(IKwEvent*& aEvent, DWORD* aRemainCount)
{
    size_t take = 0;
    DWORD remain = 0;
    if (!TakeBatch(1, &take, &remain))
        return KW_ERROR_NOT_FOUND;
    aEvent = m_Taken.pop_front();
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
    m_pEventQueue->PostEvent(this, IKwEventQueue::EPRIORITY_NORMAL);
    return result;
}
