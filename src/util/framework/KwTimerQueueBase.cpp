#include "KwTimerQueueBase.h"

#include "KwClockProof.h"
#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformClock.h"

void* KwTimerRunAtCloseArg()
{
    static char s_Tag;
    return &s_Tag;
}

CKwTimerQueueBase::CKwTimerQueueBase() : m_bRemainFarLogged(false), m_nDueMs(KW_CLOCK_NOTHING_DUE)
{
    m_nDueSource = KwPlatformClockAddDueSource(&DueOf, this);
}

CKwTimerQueueBase::~CKwTimerQueueBase()
{
    KwPlatformClockRemoveDueSource(m_nDueSource);
}

ULONGLONG CKwTimerQueueBase::DueOf(void* aQueue, ULONGLONG aAfter)
{
    (void)aAfter;
    return static_cast<CKwTimerQueueBase*>(aQueue)->GetDueMs();
}

// aEarliest NULL: the queue is empty. Expiries are in whole ms of the platform clock unless an interval had a
// fraction: rounded up, the clock then reads past the expiry.
void CKwTimerQueueBase::PublishDue(const CKwTimeValue* aEarliest)
{
    ULONGLONG due = KW_CLOCK_NOTHING_DUE;
    if (aEarliest)
        due = (ULONGLONG)((aEarliest->GetTotalInUsec() + 999) / 1000);
    m_nDueMs.store(due, std::memory_order_release);
}

int CKwTimerQueueBase::ScheduleTimer(IKwTimerHandler* aEh, void* aArg, const CKwTimeValue& aInterval, DWORD aCount)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aEh, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(aInterval > CKwTimeValue::s_tvZero || aCount == 1, KW_ERROR_INVALID_ARG);

    CNode node;
    node.m_pEh = aEh;
    node.m_pArg = aArg;
    node.m_tvInterval = aInterval;
    node.m_tvExpired = GetNow() + aInterval;
    node.m_dwCount = aCount == 0 ? (DWORD)-1 : aCount;

    int rv = PushNode(node);
    // A timer moved later leaves the published time early until the next check: the controller then only looks once
    // more.
    if ((ULONGLONG)((node.m_tvExpired.GetTotalInUsec() + 999) / 1000) < GetDueMs())
        PublishDue(&node.m_tvExpired);
    if (rv == 0)
        return KW_OK;
    if (rv == 1)
        return KW_ERROR_FOUND;
    return KW_ERROR_FAILURE;
}

int CKwTimerQueueBase::CancelTimer(IKwTimerHandler* aEh)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aEh, KW_ERROR_INVALID_ARG);
    int rv = EraseNode(aEh);
    if (rv == 0)
        return KW_OK;
    if (rv == 1)
        return KW_ERROR_NOT_FOUND;
    return KW_ERROR_FAILURE;
}

int CKwTimerQueueBase::RunAtClose()
{
    int nRun = 0;
    CNode node;
    while (PopFirstNode(node) == 0) {
        if (node.m_pArg != KwTimerRunAtCloseArg())
            continue;
        node.m_pEh->OnTimeout(GetNow(), node.m_pArg);
        ++nRun;
    }
    PublishDue(NULL);
    return nRun;
}

void CKwTimerQueueBase::JudgeWallClock()
{
    CKwTimeValue wall = KwTimeOfDayWithProof(m_WallProof);
    if (wall < m_tvPrevCheckExpire) {
        KW_ERROR_TRACE("CheckExpire, time fall back! last="
                       << m_tvPrevCheckExpire.GetTotalInMsec() << " cur=" << wall.GetTotalInMsec()
                       << " diff=" << (m_tvPrevCheckExpire - wall).GetTotalInMsec() << " this=" << this);
    } else if (m_tvPrevCheckExpire != CKwTimeValue::s_tvZero && wall.GetSec() - m_tvPrevCheckExpire.GetSec() > 3600) {
        KW_INFO_TRACE("CheckExpire, big jump ahead! last=" << m_tvPrevCheckExpire.GetSec() << " cur=" << wall.GetSec()
                                                           << " diff=" << (wall.GetSec() - m_tvPrevCheckExpire.GetSec())
                                                           << " this=" << this);
    }
    m_tvPrevCheckExpire = wall;
}

int CKwTimerQueueBase::CheckExpire(CKwTimeValue* aRemainTime)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    // The monotonic clock is read only when there is a timer to judge.
    CKwTimeValue now;
    bool bHaveNow = false;

    // Wall-clock changes do not move timers (they run on the monotonic clock) but are worth a line. While the wall
    // clock provably stays in the millisecond of the last check there is nothing to judge; every shift through
    // the platform ends the proof, so its line is never late (after a step of the system clock itself, a
    // millisecond at most).
    if (!KwClockProofHolds(m_WallProof))
        JudgeWallClock();

    int nExpired = 0;
    for (;;) {
        CKwTimeValue earliest;
        if (GetEarliestTime(earliest) != 0) {
            if (aRemainTime)
                *aRemainTime = CKwTimeValue::s_tvMax;
            PublishDue(NULL);
            break;
        }
        if (!bHaveNow) {
            now = GetNow();
            bHaveNow = true;
        }
        if (earliest > now) {
            if (aRemainTime)
                *aRemainTime = earliest - now;
            PublishDue(&earliest);
            break;
        }

        CNode node;
        if (PopFirstNode(node) != 0)
            break;
        if (node.m_dwCount != (DWORD)-1)
            --node.m_dwCount;
        if (node.m_dwCount > 0 && node.m_tvInterval > CKwTimeValue::s_tvZero) {
            // Periods missed while the thread was busy are skipped, not made up.
            if (node.m_tvExpired <= now) {
                int64_t late = (now - node.m_tvExpired).GetTotalInUsec();
                int64_t step = node.m_tvInterval.GetTotalInUsec();
                int64_t periods = late / step + 1;
                int64_t expiry = node.m_tvExpired.GetTotalInUsec() + periods * step;
                node.m_tvExpired = CKwTimeValue((long)(expiry / 1000000), (long)(expiry % 1000000));
            }
            RePushNode(node);
        }

        // The node is re-queued or gone before the call, so the handler may reschedule or cancel itself.
        node.m_pEh->OnTimeout(now, node.m_pArg);
        ++nExpired;
    }

    // A thread with no near timer checks on every pass of its loop: the line marks the change into that state,
    // not every pass through it.
    const bool bFar = aRemainTime && aRemainTime->GetSec() > 3600;
    if (bFar && !m_bRemainFarLogged) {
        KW_INFO_TRACE("CheckExpire, remain=" << aRemainTime->GetSec() << " this=" << this);
    }
    if (aRemainTime)
        m_bRemainFarLogged = bFar;
    return nExpired;
}
