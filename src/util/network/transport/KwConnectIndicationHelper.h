#pragma once
// The one outcome owed for a connect attempt.
//
// Every connector reports each AsycConnect exactly once through its sink's OnConnectIndication, and never inside
// the call that started the attempt: an immediate failure goes out from a zero-delay timer, after the call has
// returned. CancelConnect (and the connector's last release) suppresses the outcome. Every connector of this
// library keeps that rule through this one helper:
//   Arm(sink)            an attempt starts: one outcome is owed to the sink;
//   Deliver(reason, tr)  the outcome is known (called from a callback that came after the starting call returned);
//   DeliverLater(reason) the outcome is known now but must not go out inside the current call (zero-delay timer);
//   DeliverAfter(t, r)   a time limit: the reason goes out after t unless the outcome came first;
//   Disarm()             the attempt is given up: nothing goes out, a pending timer is cancelled.
// After a delivery or a Disarm nothing more goes out until the next Arm, whatever arrives late.
//
// Thread: the thread of the connector that holds the helper; the timers run on that thread's timer queue (bound
// on first use). Not locked.
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwTimeValue.h"
#include "KwTimerQueue.h"

class KW_NETWORK_EXPORT CKwConnectIndicationHelper : public IKwTimerHandler
{
public:
    // aSource: the connector named as aRequestId in the outcome. aTimerOwner: when given, the helper's timers call
    // aTimerOwner->OnTimeout(time, reason) instead, and the owner finishes with Deliver(reason, NULL) (so that it
    // can log and close first); when NULL the helper delivers the reason with no transport itself.
    explicit CKwConnectIndicationHelper(IKwAcceptorConnectorId* aSource, IKwTimerHandler* aTimerOwner = NULL);
    ~CKwConnectIndicationHelper() override;

    CKwConnectIndicationHelper(const CKwConnectIndicationHelper&) = delete;
    CKwConnectIndicationHelper& operator=(const CKwConnectIndicationHelper&) = delete;

    // A new attempt owes one outcome to aSink (NULL: nothing is owed). Cancels a timer of an earlier attempt.
    void Arm(IKwAcceptorConnectorSink* aSink);
    BOOL IsArmed() const { return m_pSink != NULL; }
    IKwAcceptorConnectorSink* GetSink() const { return m_pSink; }

    // Hands the owed outcome over: reason 0 with aTrpt, any other reason with no transport. The helper is
    // disarmed (and its timer cancelled) before the sink is called, so the sink may start a new attempt or drop
    // the connector's last reference inside the call: the caller touches nothing of the connector that the
    // sink's call may have ended. 0 when delivered; 10011 when nothing was owed (nothing is called).
    int Deliver(int aReason, IKwTransport* aTrpt);

    // Delivers aReason with no transport once aDelay has passed (zero: at the thread's next timer check, never
    // inside the current call); replaces an earlier timer of this helper. 0 when the timer runs; 10011 when
    // nothing is owed; 10005 when the thread has no timer queue; else the queue's code.
    int DeliverAfter(const CKwTimeValue& aDelay, int aReason);
    int DeliverLater(int aReason) { return DeliverAfter(CKwTimeValue::s_tvZero, aReason); }

    // Cancels a pending timer; the outcome stays owed.
    void CancelTimer();
    // Nothing is owed any more; a pending timer is cancelled.
    void Disarm();

    // IKwTimerHandler (used when there is no timer owner): delivers the reason given to DeliverAfter.
    void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override;

    // The reason carried as a timer argument, and back.
    static void* ReasonToArg(int aReason) { return reinterpret_cast<void*>(static_cast<INT_PTR>(aReason)); }
    static int ArgToReason(void* aArg) { return static_cast<int>(reinterpret_cast<INT_PTR>(aArg)); }

private:
    IKwTimerQueue* GetQueue_i();

    IKwAcceptorConnectorId* m_pSource;
    IKwTimerHandler* m_pTimerOwner;
    IKwAcceptorConnectorSink* m_pSink;
    IKwTimerQueue* m_pTimerQueue;
    BOOL m_bTimerScheduled;
};
