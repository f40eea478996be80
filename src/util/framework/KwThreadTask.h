#pragma once
// Worker threads that run posted events (and, for CKwThreadTask, their own timers).
//
// Posts come from any thread; the worker pops and runs them outside the queue's lock. Stop posts a stop event
// and then refuses further events (10002): events posted before the stop still run, the thread ends after the
// batch that holds the stop event and disposes of anything left unrun. The timer queue of a CKwThreadTask is
// used only by the worker: other threads post events to it to schedule or cancel timers there.
#include <chrono>

#include "KwEventQueueBase.h"
#include "KwThread.h"
#include "KwConditionVariable.h"

class CKwTimerQueueOrderedList;

// The worker's queue: posts signal a condition variable the worker waits on while the queue is empty; a post
// signals only when the worker has said it is about to sleep. The list is its base's: the worker takes what was
// posted in one hold of the lock and hands it out in batches, so a burst of posts meets it on the lock rarely.
class KW_FRAMEWORK_EXPORT CKwEventQueueUsingConditionVariable : public CKwEventQueueInBatches
{
public:
    CKwEventQueueUsingConditionVariable();
    virtual ~CKwEventQueueUsingConditionVariable();

    virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) override;
    // Owner thread: waits (aTimeout NULL: without limit) while the queue is empty, then takes up to aMaxCount
    // events. 0 when events were taken, 10011 when the queue is still empty.
    int PopOrWaitPendingEvents(EventsType& aEvents, CKwTimeValue* aTimeout, DWORD aMaxCount);
    // Owner thread, when its loop ended: refuses further posts and disposes of what is queued, unrun.
    void StopAndDestoryPendingEvents();

private:
    CKwMutexThread m_Mutex; // held by the worker from raising m_bSleeping until it sleeps
    CKwConditionVariableThread m_Condition;
    std::atomic<bool> m_bSleeping{false};
    // Owner thread only: how often the worker gives up the processor before it sleeps. The time bound keeps a
    // loaded processor, where every yield may run another thread for a while, from delaying a timer's wait.
    static constexpr int kSteadySpin = 64;
    static constexpr std::chrono::microseconds kSpinTime{50};
    // Below this many pending events the worker lets a batch build up: it looks at the count every kWatch (the
    // first time after kFirstWatch when one event is pending), at most kWatches times.
    static constexpr DWORD kBatch = 256;
    static constexpr std::chrono::nanoseconds kFirstWatch{250};
    static constexpr std::chrono::nanoseconds kWatch{1000};
    static constexpr int kWatches = 32;
    int m_nSpinLimit = kSteadySpin;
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
