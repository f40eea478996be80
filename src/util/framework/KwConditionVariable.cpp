#include "KwConditionVariable.h"

#include "KwLog.h"
#include "KwTimeValue.h"

CKwConditionVariableThread::CKwConditionVariableThread(CKwMutexThread& aMutex)
    : m_pMutex(&aMutex), m_nWaiters(0), m_Semaphore(0, NULL, 0x7fffffff)
{}

CKwConditionVariableThread::CKwConditionVariableThread(CKwMutexThread* aMutex)
    : m_pMutex(aMutex), m_nWaiters(0), m_Semaphore(0, NULL, 0x7fffffff)
{
    KW_ASSERTE(m_pMutex);
}

CKwConditionVariableThread::~CKwConditionVariableThread() {}

int CKwConditionVariableThread::Wait(CKwTimeValue* aTimeout)
{
    {
        CKwMutexGuard theGuard(m_WaitersLock);
        ++m_nWaiters;
    }

    int rv = m_pMutex->UnLock();
    KW_ASSERTE_RETURN(KW_SUCCEEDED(rv), rv);

    DWORD dwMs = INFINITE;
    if (aTimeout) {
        long long llMs = (long long)aTimeout->GetUsec() / 1000 + (long long)aTimeout->GetSec() * 1000;
        dwMs = llMs < 0 ? 0 : (llMs >= (long long)INFINITE ? INFINITE : (DWORD)llMs);
    }
    DWORD dwResult = ::WaitForSingleObject(m_Semaphore.GetSemaphoreType(), dwMs);

    {
        CKwMutexGuard theGuard(m_WaitersLock);
        --m_nWaiters;
    }

    if (dwResult == WAIT_OBJECT_0) {
        rv = KW_OK;
    } else if (dwResult == WAIT_TIMEOUT) {
        rv = KW_ERROR_TIMEOUT;
    } else {
        KW_ERROR_TRACE_THIS("CKwConditionVariableThread::Wait, WaitForSingleObject() failed! result="
                            << dwResult << " err=" << ::GetLastError());
        rv = KW_ERROR_FAILURE;
    }

    m_pMutex->Lock();
    return rv;
}

int CKwConditionVariableThread::Signal()
{
    int nWaiters;
    {
        CKwMutexGuard theGuard(m_WaitersLock);
        nWaiters = m_nWaiters;
    }
    if (nWaiters > 0)
        return m_Semaphore.UnLock(1);
    return KW_OK;
}
