#pragma once
// Condition variable over a semaphore. The caller holds the external mutex around Wait; Signal may be
// called with or without it. A wake-up carries no condition: the caller re-examines its state after Wait.
// A Signal without waiters is lost.
#include "KwFrameworkExport.h"
#include "KwUtilClasses.h"

class KW_FRAMEWORK_EXPORT CKwConditionVariableThread
{
public:
    explicit CKwConditionVariableThread(CKwMutexThread& aMutex);
    explicit CKwConditionVariableThread(CKwMutexThread* aMutex);
    ~CKwConditionVariableThread();

    // NULL waits without limit. 0 woken, 10014 time-out, 10001 failure; the external mutex is held again on return.
    int Wait(CKwTimeValue* aTimeout = NULL);
    // Wakes one waiter if there is one.
    int Signal();

    CKwMutexThread& GetUnderlyingMutex() { return *m_pMutex; }

private:
    CKwConditionVariableThread(const CKwConditionVariableThread&) = delete;
    CKwConditionVariableThread& operator=(const CKwConditionVariableThread&) = delete;

    CKwMutexThread* m_pMutex;
    int m_nWaiters;
    CKwMutexThread m_WaitersLock;
    CKwSemaphore m_Semaphore;
};
