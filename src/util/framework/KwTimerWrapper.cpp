/*
 * Binds one handler to the timer queue of the thread that schedules it and passes expiries on to a
 * sink. Schedule gives the queue the wrapper as handler and the sink as its argument, so OnTimeout
 * gets the sink back from the queue, not from a member. m_bScheduled tells that no Cancel followed
 * the last Schedule, not that a timer is still queued.
 */
#include "KwTimerWrapper.h"

#include <exception>

#include "KwError.h"
#include "KwLog.h"
#include "KwThread.h"
#include "KwThreadManager.h"

CKwTimerWrapper::CKwTimerWrapper() : m_bScheduled(FALSE), m_pTimerQueue(NULL) {}

CKwTimerWrapper::~CKwTimerWrapper()
{
    Cancel();
}

int CKwTimerWrapper::Schedule(CKwTimerWrapperSink* aSink, const CKwTimeValue& aInterval, DWORD aCount)
{
    KW_INFO_TRACE("CKwTimerWrapper::Schedule, sink=" << aSink << " m_bScheduled=" << m_bScheduled << " this=" << this);
    if (!m_pTimerQueue) {
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        CKwThread* pThread = pManager ? pManager->GetThread(CKwThreadManager::TT_CURRENT) : NULL;
        if (pThread)
            m_pTimerQueue = pThread->GetTimerQueue();
        if (!m_pTimerQueue) {
            KW_WARNING_TRACE("CKwTimerWrapper::Schedule, this thread doesn't suppport TimerQueue! sink="
                             << aSink << " this=" << this);
            return KW_ERROR_NULL_POINTER;
        }
    }
    // A counted timer that ran out leaves the flag set, so this may find nothing to cancel; its
    // result is dropped.
    if (m_bScheduled)
        Cancel();
    m_bScheduled = TRUE;
    return m_pTimerQueue->ScheduleTimer(this, aSink, aInterval, aCount);
}

int CKwTimerWrapper::Cancel()
{
    KW_INFO_TRACE("CKwTimerWrapper::Cancel, m_bScheduled=" << m_bScheduled << " this=" << this);
    if (!m_bScheduled)
        return KW_OK;
    m_bScheduled = FALSE;
    if (!m_pTimerQueue)
        return KW_ERROR_NULL_POINTER;
    return m_pTimerQueue->CancelTimer(this);
}

void CKwTimerWrapper::OnTimeout(const CKwTimeValue& aCurTime, void* aArg)
{
    (void)aCurTime;
    CKwTimerWrapperSink* pSink = static_cast<CKwTimerWrapperSink*>(aArg);
    if (!pSink)
        return;
    // An exception from the sink ends here instead of unwinding into the queue that called.
    try {
        pSink->OnTimer(this);
    } catch (...) {
        KW_ERROR_TRACE("CKwTimerWrapper::OnTimeout, catch exception! sink=" << pSink << " this=" << this);
    }
}
