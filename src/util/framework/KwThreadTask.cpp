#include "KwThreadTask.h"

#include <chrono>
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

CKwEventQueueUsingConditionVariable::~CKwEventQueueUsingConditionVariable() {}

int CKwEventQueueUsingConditionVariable::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    int rv = PostEventWithOldSize(aEvent, aPriority, NULL);
    // The worker raises its flag before it decides, under the list's lock, that the queue is empty: either it
    // finds this post there, or this post took the lock after it and sees the flag. The worker holds m_Mutex from
    // its flag until its wait counts it as a waiter, so once this post has held m_Mutex the signal is never lost.
    // It signals after letting go: the woken worker takes m_Mutex again at once, and would otherwise block on this
    // post and need a second wake-up from its unlock.
    if (KW_SUCCEEDED(rv) && m_bSleeping.load(std::memory_order_seq_cst)) {
        {
            CKwMutexGuard guard(m_Mutex);
        }
        m_Condition.Signal();
    }
    return rv;
}

int CKwEventQueueUsingConditionVariable::PopOrWaitPendingEvents(EventsType& aEvents, CKwTimeValue* aTimeout,
                                                                DWORD aMaxCount)
{
    // What the worker took from the posters earlier is handed out without looking at theirs.
    if (TakenCount() > aMaxCount)
        return PopPendingEventsWithoutWait(aEvents, aMaxCount, NULL);
    DWORD dwPending = GetPendingEventsCount();
    if (dwPending != 0 && dwPending < kBatch) {
        // A few events came while the last batch ran: a poster on another processor may be at it right now.
        // Taking them at once would take the list from it every few events, each time a transfer between
        // processors for both sides, and leave the next batch as small again: the two would go on in step, each
        // event paying for the transfers. Wait on the processor while the count still grows, so the poster gets
        // well ahead and the batches stay large; a count that stopped growing (a poster that is done, or one that
        // waits for this processor) is taken as it is. One event may be a round trip's, whose poster waits for
        // it, so the first look comes sooner then.
        std::chrono::nanoseconds watch = dwPending == 1 ? kFirstWatch : kWatch;
        for (int i = 0; i < kWatches; ++i) {
            const auto end = std::chrono::steady_clock::now() + watch;
            do
                CpuRelax();
            while (std::chrono::steady_clock::now() < end);
            const DWORD dwNow = GetPendingEventsCount();
            if (dwNow >= kBatch || dwNow == dwPending)
                break;
            dwPending = dwNow;
            watch = kWatch;
        }
    } else if (dwPending == 0) {
        // Before sleeping, give the processor to any thread that waits for it, up to m_nSpinLimit times and at
        // most kSpinTime. An event that comes only after a few of them comes at a steady pace (the next chunk of a
        // stream, the next round trip): the spin took it without a wake-up, so the next spin is long again. An
        // event that is there after the first belongs to a burst: its poster goes on posting without a wake-up
        // while nobody sleeps, and one wake-up takes what it posted meanwhile, so the next spin gives up after one
        // and sleeps.
        const auto start = std::chrono::steady_clock::now();
        int nYields = 0;
        do {
            ::SwitchToThread();
            ++nYields;
        } while (nYields < m_nSpinLimit && GetPendingEventsCount() == 0 &&
                 std::chrono::steady_clock::now() - start < kSpinTime);
        m_nSpinLimit = nYields == 1 && GetPendingEventsCount() != 0 ? 1 : kSteadySpin;
    }
    if (GetPendingEventsCount() == 0) {
        CKwMutexGuard guard(m_Mutex);
        m_bSleeping.store(true, std::memory_order_seq_cst);
        if (IsEmptyUnderLock()) {
            int rv = m_Condition.Wait(aTimeout);
            if (KW_FAILED(rv) && rv != KW_ERROR_TIMEOUT) {
                KW_ERROR_TRACE_THIS("CKwEventQueueUsingConditionVariable::PopOrWaitPendingEvents, Wait() failed! size="
                                    << GetPendingEventsCount() << " rv=" << rv);
            }
        }
        m_bSleeping.store(false, std::memory_order_relaxed);
    }
    return PopPendingEventsWithoutWait(aEvents, aMaxCount, NULL);
}

void CKwEventQueueUsingConditionVariable::StopAndDestoryPendingEvents()
{
    // Stopped before the list is emptied: a post that takes the lock after that sees the stop and is refused.
    Stop();
    DestoryPendingEventsWithLock();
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
    KW_INFO_TRACE_THIS("CKwThreadTask::OnThreadRun, End.");
}

IKwTimerQueue* CKwThreadTask::GetTimerQueue()
{
    return m_pTimerQueue;
}
