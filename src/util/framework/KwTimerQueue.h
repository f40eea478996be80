#pragma once
// Timer interfaces. A timer queue belongs to one thread: every call comes from that thread and every
// OnTimeout runs in it. Other threads reach a thread's timers by posting an event to it.
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwTimeValue.h"

class KW_FRAMEWORK_EXPORT IKwTimerHandler
{
public:
    // aCurTime is the queue's clock (monotonic) at the check; aArg is the argument given to ScheduleTimer.
    virtual void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) = 0;
    virtual ~IKwTimerHandler() {}
};

class KW_FRAMEWORK_EXPORT IKwTimerQueue
{
public:
    // The handler pointer identifies the timer: a queue holds at most one timer per handler, and scheduling a
    // handler again replaces its timer (10012). aCount 0 means for ever; a zero interval only with aCount 1.
    virtual int ScheduleTimer(IKwTimerHandler* aEh, void* aArg, const CKwTimeValue& aInterval, DWORD aCount) = 0;
    // 0, or 10011 when the handler has no timer.
    virtual int CancelTimer(IKwTimerHandler* aEh) = 0;
    virtual ~IKwTimerQueue() {}
};

// The argument of a timer that must not be dropped when its queue closes (a deferred deletion: nothing else would
// free its owner). The queue's thread runs such a timer at the close, whatever its expiry; other timers are dropped
// unrun.
KW_FRAMEWORK_EXPORT void* KwTimerRunAtCloseArg();
