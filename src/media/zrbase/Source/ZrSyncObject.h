#pragma once
// Events, semaphores and a condition over the platform's waitable objects. Every call returns 0 or an HRESULT; a
// failing system call writes the API error line of the base log. Nothing throws but the critical-section set-up
// (ZrException with E_OUTOFMEMORY), and so the condition's constructor.
//
// Threads: every call may come from any thread; the system objects do the synchronisation.
#include "KwPlatformThreads.h"
#include "ZrbaseExport.h"

typedef CRITICAL_SECTION ZrCriticalSection;

ZRBASE_EXPORT void Zr_InitializeCriticalSection(ZrCriticalSection* aSection, DWORD aSpinCount);
ZRBASE_EXPORT void Zr_InitializeCriticalSection(ZrCriticalSection* aSection);

class ZRBASE_EXPORT ZrThreadEvent
{
public:
    // A failed creation is logged and leaves the handle null; later calls then fail in the system.
    ZrThreadEvent(int aManualReset, int aInitiallySignalled, const char* aName);
    ZrThreadEvent(); // auto reset, not signalled, unnamed
    ~ZrThreadEvent();
    ZrThreadEvent(const ZrThreadEvent&) = delete;
    ZrThreadEvent& operator=(const ZrThreadEvent&) = delete;

    HRESULT Signal();
    HRESULT Reset();
    HRESULT Pulse();
    // 0 when signalled, ZR_E_TIMEOUT (no log line) when the time ran out, else the wait's own result (logged).
    HRESULT Wait(DWORD aMilliseconds);

    HANDLE GetHandle() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};

class ZRBASE_EXPORT ZrThreadSemaphore
{
public:
    ZrThreadSemaphore(LONG aInitialCount, LONG aMaximumCount, const char* aName);
    ZrThreadSemaphore(); // initial 0, maximum 0x7FFFFFFF, unnamed
    ~ZrThreadSemaphore();
    ZrThreadSemaphore(const ZrThreadSemaphore&) = delete;
    ZrThreadSemaphore& operator=(const ZrThreadSemaphore&) = delete;

    // Every outcome but a taken count fails and is logged, a time-out included (ZR_E_TIMEOUT).
    HRESULT Lock(DWORD aMilliseconds);
    HRESULT Unlock();
    HRESULT PostN(LONG aCount);

    HANDLE GetHandle() const { return m_hSemaphore; }

private:
    HANDLE m_hSemaphore;
};

// A condition over the caller's critical section, which every waiter holds when it calls Wait. Broadcast returns
// once every thread it woke has left its wait.
class ZRBASE_EXPORT ZrThreadCondition
{
public:
    explicit ZrThreadCondition(ZrCriticalSection* aExternalLock);
    ~ZrThreadCondition();
    ZrThreadCondition(const ZrThreadCondition&) = delete;
    ZrThreadCondition& operator=(const ZrThreadCondition&) = delete;

    // Leaves the external lock while it waits and holds it again when it returns, whatever the result.
    HRESULT Wait(DWORD aMilliseconds);
    HRESULT Signal();
    HRESULT Broadcast();

    // Threads between the start and the end of Wait (tests).
    LONG GetWaiterCount();
    HANDLE GetWaitHandle() const { return m_hWaitSemaphore; }

private:
    ZrCriticalSection* m_pExternalLock;
    ZrCriticalSection m_internalLock;
    HANDLE m_hWaitSemaphore;
    HANDLE m_hAllWokenEvent;
    LONG m_nWaiters;
    LONG m_bBroadcast;
};
