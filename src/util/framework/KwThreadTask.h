#pragma once
// Worker threads that run posted events (and, for CKwThreadTask, their own timers).
//
// Posts come from any thread; the worker pops and runs them outside the queue's lock. Stop posts a stop event
// and then refuses further events (10002): events posted before the stop still run, the thread ends after the
// batch that holds the stop event and disposes of anything left unrun. The timer queue of a CKwThreadTask is
// used only by the worker: other threads post events to it to schedule or cancel timers there.
#include "KwEventQueueBase.h"
#include "KwThread.h"
#include "KwConditionVariable.h"

class CKwTimerQueueOrderedList;

// The worker's queue: posts signal a condition variable the worker waits on while the queue is empty; a post
// signals only when the worker has said it is about to sleep.
class KW_FRAMEWORK_EXPORT CKwEventQueueUsingConditionVariable : public CKwEventQueueBase
{
public:
    CKwEventQueueUsingConditionVariable();
    virtual ~CKwEventQueueUsingConditionVariable();

    [[nodiscard]] virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) override;
    // Owner thread: waits (aTimeout NULL: without limit) while the queue is empty, then takes up to aMaxCount
    // events. 0 when events were taken, 10011 when the queue is still empty.
    int PopOrWaitPendingEvents(EventsType& aEvents, CKwTimeValue* aTimeout, DWORD aMaxCount);
    // Owner thread, when its loop ended: refuses further posts and disposes of what is queued, unrun.
    void StopAndDestoryPendingEvents();

private:
    CKwMutexThread m_Mutex; // held by the worker from raising m_bSleeping until it sleeps
    CKwConditionVariableThread m_Condition;
    // Guards the list. Posts take only this lock (never held across a call out, so without the platform's owner
    // bookkeeping), and m_Mutex only when the worker may be asleep.
    std::mutex m_ListMutex;
    std::atomic<bool> m_bSleeping{false};
};

class KW_FRAMEWORK_EXPORT CKwThreadTaskWithEventQueueOnly : public CKwThread
{
public:
    CKwThreadTaskWithEventQueueOnly();
    virtual ~CKwThreadTaskWithEventQueueOnly();

    // Posts the stop event and stops the queue; the time-out is ignored. The post's result, or 10007.
    virtual int Stop(CKwTimeValue* aTimeout = NULL) override;
    virtual void OnThreadInit() override;
    virtual void OnThreadRun() override;
    virtual IKwEventQueue* GetEventQueue() override;

protected:
    friend class CKwEventStopTaskThread;
    CKwStopFlag m_StopFlag;
    CKwEventQueueUsingConditionVariable m_EventQueue;
};

class KW_FRAMEWORK_EXPORT CKwThreadTask : public CKwThreadTaskWithEventQueueOnly
{
public:
    CKwThreadTask();
    virtual ~CKwThreadTask();

    virtual void OnThreadInit() override;
    // Due timers fire before every wait; at most 5 events run between two timer checks.
    virtual void OnThreadRun() override;
    virtual IKwTimerQueue* GetTimerQueue() override;

private:
    CKwTimerQueueOrderedList* m_pTimerQueue;
};
