#pragma once
// A timer on the calling thread's timer queue that calls a sink back.
//
// The first Schedule binds the wrapper to the calling thread's queue for its whole life; use it only from that
// thread. Cancel it, or destroy it (the destructor cancels), before the sink goes away.
#include "KwFrameworkExport.h"
#include "KwTimerQueue.h"

class CKwTimerWrapper;

class KW_FRAMEWORK_EXPORT CKwTimerWrapperSink
{
public:
    virtual void OnTimer(CKwTimerWrapper* aId) = 0;

protected:
    virtual ~CKwTimerWrapperSink() {}
};

class KW_FRAMEWORK_EXPORT CKwTimerWrapper : public IKwTimerHandler
{
public:
    CKwTimerWrapper();
    virtual ~CKwTimerWrapper();

    // aCount 0: for ever. 10005 when the calling thread has no timer queue; 10012 when it replaced a timer.
    int Schedule(CKwTimerWrapperSink* aSink, const CKwTimeValue& aInterval, DWORD aCount = 0);
    // 0 when not scheduled; 10011 when a counted timer already ran out.
    int Cancel();
    // Stays set after the last expiry of a counted timer.
    BOOL IsScheduled() const { return m_bScheduled; }

protected:
    virtual void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override;

private:
    BOOL m_bScheduled;
    IKwTimerQueue* m_pTimerQueue;
};
