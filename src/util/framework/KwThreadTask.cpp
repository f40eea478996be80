#include "KwThreadTask.h"

#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwTimerQueueOrderedList.h"

// Ends a task thread's loop; runs on the worker itself, so the stop flag needs no lock.
class CKwEventStopTaskThread : public IKwEvent
{
public:
    explicit CKwEventStopTaskThread(CKwThreadTaskWithEventQueueOnly* aThread) : m_pThread(aThread) {}
    virtual int OnEventFire() override
    {
        m_pThread->m_StopFlag.SetStopFlag();
        return KW_OK;
    }

private:
    CKwThreadTaskWithEventQueueOnly* m_pThread;
};

CKwEventQueueUsingConditionVariable::CKwEventQueueUsingConditionVariable() : m_Condition(m_Mutex) {}

CKwEventQueueUsingConditionVariable::~CKwEventQueueUsingConditionVariable()
{
    DestoryPendingEventsUnder(m_ListMutex);
}

int CKwEventQueueUsingConditionVariable::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    (void)aPriority;
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_INVALID_ARG);
    std::unique_lock<std::mutex> list(m_ListMutex);
    if (IsStopped()) {
        list.unlock();
        return RefusePost(aEvent);
    }
    m_Events.push_back(aEvent);
    m_dwSize.fetch_add(1, std::memory_order_seq_cst);
    list.unlock();
    // The worker raises its flag before it looks at the count for the last time, and this post counted itself
    // before it looks at the flag: one of the two sees the other. The worker holds m_Mutex from its flag until
    // its wait counts it as a waiter, so once this post has held m_Mutex the signal is never lost. It signals
    // after letting go: the woken worker takes m_Mutex again at once, and would otherwise block on this post and
    // need a second wake-up from its unlock.
    if (m_bSleeping.load(std::memory_order_seq_cst)) {
        {
            CKwMutexGuard guard(m_Mutex);
        }
        m_Condition.Signal();
    }
    return KW_OK;
}

int CKwEventQueueUsingConditionVariable::PopOrWaitPendingEvents(EventsType& aEvents, CKwTimeValue* aTimeout,
                                                                DWORD aMaxCount)
{
    // Before sleeping, give the processor once to any thread that waits for it. A poster on this same processor
    // then goes on posting (without a wake-up: nobody sleeps yet) until it blocks, and one wake-up takes its whole
    // burst, where sleeping at once took a wake-up, and two switches, every few events.
    if (m_dwSize.load(std::memory_order_relaxed) == 0)
        ::SwitchToThread();
    if (m_dwSize.load(std::memory_order_relaxed) == 0) {
        CKwMutexGuard guard(m_Mutex);
        m_bSleeping.store(true, std::memory_order_seq_cst);
        if (m_dwSize.load(std::memory_order_seq_cst) == 0) {
            int rv = m_Condition.Wait(aTimeout);
            if (KW_FAILED(rv) && rv != KW_ERROR_TIMEOUT) {
                KW_ERROR_TRACE_THIS("CKwEventQueueUsingConditionVariable::PopOrWaitPendingEvents, Wait() failed! size="
                                    << m_dwSize.load(std::memory_order_relaxed) << " rv=" << rv);
            }
        }
        m_bSleeping.store(false, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> list(m_ListMutex);
    return PopPendingEvents(aEvents, aMaxCount, NULL);
}

void CKwEventQueueUsingConditionVariable::StopAndDestoryPendingEvents()
{
    KW_INFO_TRACE_THIS("CKwEventQueueBase::DestoryPendingEvents");
    DestoryPendingEventsUnder(m_ListMutex, TRUE);
}

CKwThreadTaskWithEventQueueOnly::CKwThreadTaskWithEventQueueOnly() {}

CKwThreadTaskWithEventQueueOnly::~CKwThreadTaskWithEventQueueOnly() {}

int CKwThreadTaskWithEventQueueOnly::Stop(CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    KW_INFO_TRACE_THIS("CKwThreadTaskWithEventQueueOnly::Stop");
    CKwEventStopTaskThread* pStop = new (std::nothrow) CKwEventStopTaskThread(this);
    int rv = pStop ? GetEventQueue()->PostEvent(pStop, IKwEventQueue::EPRIORITY_NORMAL) : KW_ERROR_OUT_OF_MEMORY;
    m_EventQueue.Stop();
    return rv;
}

void CKwThreadTaskWithEventQueueOnly::OnThreadInit()
{
    m_EventQueue.Reset2CurrentThreadId();
    m_StopFlag.m_Est.Reset2CurrentThreadId();
    m_StopFlag.SetStartFlag();
}

void CKwThreadTaskWithEventQueueOnly::OnThreadRun()
{
    KW_INFO_TRACE_THIS("CKwThreadTaskWithEventQueueOnly::OnThreadRun, Begin.");
    CKwEventQueueBase::EventsType events;
    while (!m_StopFlag.IsFlagStopped()) {
        if (KW_SUCCEEDED(m_EventQueue.PopOrWaitPendingEvents(events, NULL, (DWORD)-1)))
            m_EventQueue.ProcessEvents(events);
    }
    m_EventQueue.StopAndDestoryPendingEvents();
    KW_INFO_TRACE_THIS("CKwThreadTaskWithEventQueueOnly::OnThreadRun, End.");
}

IKwEventQueue* CKwThreadTaskWithEventQueueOnly::GetEventQueue()
{
    return &m_EventQueue;
}

CKwThreadTask::CKwThreadTask() : m_pTimerQueue(NULL) {}

CKwThreadTask::~CKwThreadTask()
{
    delete m_pTimerQueue;
    m_pTimerQueue = NULL;
}

void CKwThreadTask::OnThreadInit()
{
    m_pTimerQueue = new (std::nothrow) CKwTimerQueueOrderedList();
    CKwThreadTaskWithEventQueueOnly::OnThreadInit();
}

void CKwThreadTask::OnThreadRun()
{
    KW_INFO_TRACE_THIS("CKwThreadTask::OnThreadRun, Begin.");
    CKwEventQueueBase::EventsType events;
    while (!m_StopFlag.IsFlagStopped()) {
        CKwTimeValue remain = CKwTimeValue::s_tvMax;
        if (m_pTimerQueue)
            m_pTimerQueue->CheckExpire(&remain);
        CKwTimeValue* pTimeout = remain == CKwTimeValue::s_tvMax ? NULL : &remain;
        if (KW_SUCCEEDED(m_EventQueue.PopOrWaitPendingEvents(events, pTimeout, 5)))
            m_EventQueue.ProcessEvents(events);
    }
    m_EventQueue.StopAndDestoryPendingEvents();
    // Deferred deletions still queued run now; anything released later is deleted at once.
    CKwTimerQueueOrderedList* pQueue = m_pTimerQueue;
    m_pTimerQueue = NULL;
    if (pQueue) {
        pQueue->RunAtClose();
        delete pQueue;
    }
    KW_INFO_TRACE_THIS("CKwThreadTask::OnThreadRun, End.");
}

IKwTimerQueue* CKwThreadTask::GetTimerQueue()
{
    return m_pTimerQueue;
}
