/*
 * Keeps one owed connect outcome as a non-null sink pointer and hands it over directly or from a
 * timer. DeliverAfter packs the reason into the timer argument; OnTimeout, or the timer owner if
 * there is one, unpacks it and finishes through Deliver. m_bTimerScheduled records a pending
 * timer, so cancelling without one does nothing.
 */
#include "transport/KwConnectIndicationHelper.h"

#include "KwDebug.h"
#include "KwLog.h"
#include "KwThreadManager.h"

CKwConnectIndicationHelper::CKwConnectIndicationHelper(IKwAcceptorConnectorId* aSource, IKwTimerHandler* aTimerOwner)
    : m_pSource(aSource), m_pTimerOwner(aTimerOwner), m_pSink(NULL), m_pTimerQueue(NULL), m_bTimerScheduled(FALSE)
{}

CKwConnectIndicationHelper::~CKwConnectIndicationHelper()
{
    CancelTimer();
}

void CKwConnectIndicationHelper::Arm(IKwAcceptorConnectorSink* aSink)
{
    CancelTimer();
    m_pSink = aSink;
}

int CKwConnectIndicationHelper::Deliver(int aReason, IKwTransport* aTrpt)
{
    IKwAcceptorConnectorSink* pSink = m_pSink;
    if (!pSink)
        return KW_ERROR_NOT_FOUND;
    // Disarm first: the sink may re-arm (a new attempt) or end the connector inside its call.
    m_pSink = NULL;
    CancelTimer();
    if (aReason == KW_OK) {
        KW_ASSERTE(aTrpt);
    } else {
        // A transport passed along with a failure is ignored, not released.
        aTrpt = NULL;
    }
    IKwAcceptorConnectorId* pSource = m_pSource;
    pSink->OnConnectIndication(aReason, aTrpt, pSource);
    return KW_OK;
}

IKwTimerQueue* CKwConnectIndicationHelper::GetQueue_i()
{
    if (!m_pTimerQueue) {
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        m_pTimerQueue = pManager ? pManager->GetThreadTimerQueue(CKwThreadManager::TT_CURRENT) : NULL;
    }
    return m_pTimerQueue;
}

int CKwConnectIndicationHelper::DeliverAfter(const CKwTimeValue& aDelay, int aReason)
{
    if (!m_pSink)
        return KW_ERROR_NOT_FOUND;
    IKwTimerQueue* pQueue = GetQueue_i();
    if (!pQueue) {
        KW_ERROR_TRACE("CKwConnectIndicationHelper::DeliverAfter, no timer queue on this thread. reason="
                       << aReason << " source=" << (const void*)m_pSource);
        return KW_ERROR_NULL_POINTER;
    }
    IKwTimerHandler* pHandler = m_pTimerOwner ? m_pTimerOwner : this;
    int rv = pQueue->ScheduleTimer(pHandler, ReasonToArg(aReason), aDelay, 1);
    // The queue already had a timer for this handler; that counts as success.
    if (rv == KW_ERROR_FOUND)
        rv = KW_OK;
    if (KW_SUCCEEDED(rv))
        m_bTimerScheduled = TRUE;
    return rv;
}

void CKwConnectIndicationHelper::CancelTimer()
{
    if (!m_bTimerScheduled)
        return;
    m_bTimerScheduled = FALSE;
    // Timers are cancelled by handler, so this choice must match the one in DeliverAfter.
    if (m_pTimerQueue)
        m_pTimerQueue->CancelTimer(m_pTimerOwner ? m_pTimerOwner : this);
}

void CKwConnectIndicationHelper::Disarm()
{
    CancelTimer();
    m_pSink = NULL;
}

void CKwConnectIndicationHelper::OnTimeout(const CKwTimeValue& aCurTime, void* aArg)
{
    (void)aCurTime;
    // The timer has already fired; clearing the flag first keeps Deliver from cancelling it again.
    m_bTimerScheduled = FALSE;
    Deliver(ArgToReason(aArg), NULL);
}
