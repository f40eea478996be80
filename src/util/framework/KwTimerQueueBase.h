#pragma once
// The common part of a thread's timer queue. Single-threaded: every call (schedule, cancel, check) comes from
// the owner thread (the one that made the queue; checked by KW_ASSERT_OWNER_THREAD), and OnTimeout runs in it. Expiries are judged by the monotonic clock, so wall-clock changes
// never freeze or fire timers; such changes are only logged. The earliest expiry is published to the platform's
// clock as a due source, so a test that holds the clock can move it from one expiry to the next.
#include <atomic>

#include "KwClockProof.h"
#include "KwFrameworkExport.h"
#include "KwTimerQueue.h"
#include "KwUtilClasses.h"

class KW_FRAMEWORK_EXPORT CKwTimerQueueBase : public IKwTimerQueue
{
public:
    struct CNode
    {
        CNode() : m_pEh(NULL), m_pArg(NULL), m_dwCount(0) {}
        IKwTimerHandler* m_pEh; // identity and receiver
        void* m_pArg;
        CKwTimeValue m_tvExpired; // absolute (monotonic) time of the next expiry
        CKwTimeValue m_tvInterval;
        DWORD m_dwCount; // expiries still to come; all bits set for ever
    };

    CKwTimerQueueBase();
    virtual ~CKwTimerQueueBase();

    virtual int ScheduleTimer(IKwTimerHandler* aEh, void* aArg, const CKwTimeValue& aInterval, DWORD aCount) override;
    virtual int CancelTimer(IKwTimerHandler* aEh) override;

    // Fires every due timer and returns how many expired. aRemainTime, when given, receives the time until the
    // next expiry (s_tvMax when the queue is empty). A handler may schedule or cancel timers from OnTimeout.
    int CheckExpire(CKwTimeValue* aRemainTime = NULL);

    // The queue's thread is done with it: empties the queue, running the timers scheduled with KwTimerRunAtCloseArg
    // (a handler may not schedule on this queue any more) and dropping the rest. Returns how many ran.
    int RunAtClose();

    // The clock timers are judged by.
    static CKwTimeValue GetNow() { return CKwTimeValue::GetMonotonicTime(); }

    // The platform's monotonic ms (GetTickCount64) by which the earliest timer is due, KW_CLOCK_NOTHING_DUE when the
    // queue is empty; any thread. It may be early (a cancelled or moved timer) until the next check, never late.
    ULONGLONG GetDueMs() const { return m_nDueMs.load(std::memory_order_acquire); }

protected:
    // Inserts in order, removing the handler's old node first: 1 when an old node was removed, else 0.
    virtual int PushNode(const CNode& aNode) = 0;
    // 0, or 1 when the handler has no node.
    virtual int EraseNode(IKwTimerHandler* aEh) = 0;
    // Inserts in order; the handler has no other node. 0.
    virtual int RePushNode(const CNode& aNode) = 0;
    // Copies and removes the earliest node: 0, or -1 when empty.
    virtual int PopFirstNode(CNode& aNode) = 0;
    // The earliest expiry: 0, or -1 when empty.
    virtual int GetEarliestTime(CKwTimeValue& aEarliest) const = 0;

private:
    // Logs a change of the wall clock since the previous check.
    void JudgeWallClock();
    void PublishDue(const CKwTimeValue* aEarliest);
    static ULONGLONG DueOf(void* aQueue, ULONGLONG aAfter);

    CKwEnsureSingleThread m_Est;
    CKwTimeValue m_tvPrevCheckExpire; // wall clock of the previous check, for the clock-change log lines
    CKwClockProof m_WallProof; // the wall clock is still in the millisecond of m_tvPrevCheckExpire
    bool m_bRemainFarLogged; // the "remain=" line was written for the present stretch without a near timer
    std::atomic<ULONGLONG> m_nDueMs;
    int m_nDueSource;
};
