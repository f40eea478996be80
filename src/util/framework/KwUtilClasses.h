#pragma once
// Small synchronisation and utility classes that every library builds on.
//
// Threads: the mutexes, events and semaphores may be used from any thread. CKwEnsureSingleThread and
// CKwStopFlag take no locks. The clean-up chain is changed only under the thread manager's singleton mutex.
#include <atomic>

#include "KwDebug.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwFrameworkExport.h"
#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"

class CKwTimeValue;

// In-process lock over a critical section. Re-entrant for the owning thread; Lock never fails. Not copyable.
class KW_FRAMEWORK_EXPORT CKwMutexBase
{
public:
    int Lock();
    int UnLock();
    // 0 when entered (also when the caller already holds it), 10001 when another thread holds it.
    int TryLock();
    CRITICAL_SECTION& GetMutexType() { return m_Lock; }

protected:
    CKwMutexBase() {}
    ~CKwMutexBase() {}
    CKwMutexBase(const CKwMutexBase&) = delete;
    CKwMutexBase& operator=(const CKwMutexBase&) = delete;

    CRITICAL_SECTION m_Lock;
};

// The ordinary in-process lock.
class KW_FRAMEWORK_EXPORT CKwMutexThread : public CKwMutexBase
{
public:
    CKwMutexThread();
    ~CKwMutexThread();
};

// The lock meant to be taken again by its owner (the singleton mutex).
class KW_FRAMEWORK_EXPORT CKwMutexThreadRecursive : public CKwMutexBase
{
public:
    CKwMutexThreadRecursive();
    ~CKwMutexThreadRecursive();
};

// Scoped lock over any of the mutexes: unlocks only what it locked.
class CKwMutexGuard
{
public:
    explicit CKwMutexGuard(CKwMutexBase& aMutex) : m_pMutex(&aMutex), m_bLocked(FALSE)
    {
        if (m_pMutex->Lock() == KW_OK)
            m_bLocked = TRUE;
    }
    ~CKwMutexGuard() { UnLock(); }
    int UnLock()
    {
        if (!m_bLocked)
            return KW_OK;
        m_bLocked = FALSE;
        return m_pMutex->UnLock();
    }

private:
    CKwMutexGuard(const CKwMutexGuard&) = delete;
    CKwMutexGuard& operator=(const CKwMutexGuard&) = delete;

    CKwMutexBase* m_pMutex;
    BOOL m_bLocked;
};

// Records the thread that owns an object (its creator, until moved with the Reset calls). The entry points of
// an object of one thread check their caller with KW_ASSERT_OWNER_THREAD.
class CKwEnsureSingleThread
{
public:
    CKwEnsureSingleThread() : m_ThreadIdOpen(GetCurrentThreadId()) {}
    bool IsOwnerThread() const { return m_ThreadIdOpen == GetCurrentThreadId(); }
    void Reset2CurrentThreadId() { m_ThreadIdOpen = GetCurrentThreadId(); }
    void Reset2ThreadId(DWORD aThreadId) { m_ThreadIdOpen = aThreadId; }
    DWORD GetThreadId() const { return m_ThreadIdOpen; }

private:
    DWORD m_ThreadIdOpen;
};

// A call from another thread than aEst's owner is the system's assertion (logged, and the code goes on). Only
// where KW_THREAD_CHECKS is defined (the sanitizer builds); elsewhere it costs nothing.
#ifdef KW_THREAD_CHECKS
#define KW_ASSERT_OWNER_THREAD(aEst) KW_ASSERTE((aEst).IsOwnerThread())
#else
#define KW_ASSERT_OWNER_THREAD(aEst) ((void)sizeof((aEst).IsOwnerThread()))
#endif

// Lock policy of objects that live on one thread: records the owner; locking does nothing.
class CKwMutexNullSingleThread : public CKwEnsureSingleThread
{
public:
    int Lock() { return KW_OK; }
    int UnLock() { return KW_OK; }
    int TryLock() { return KW_OK; }
};

// Win32 event object (manual or auto reset). A failed creation is logged and leaves a NULL handle.
class KW_FRAMEWORK_EXPORT CKwEventThread
{
public:
    CKwEventThread(BOOL aManualReset = FALSE, BOOL aInitialState = FALSE, const char* aName = NULL);
    ~CKwEventThread();

    // NULL waits without limit; a negative time-out is a zero one. 0 signalled, 10014 time-out, 10001 failure.
    int Wait(CKwTimeValue* aTimeout = NULL);
    int Signal();
    // Releases the current waiters and leaves the event unsignalled.
    int Pulse();
    HANDLE GetEventHandle() const { return m_hEvent; }

private:
    CKwEventThread(const CKwEventThread&) = delete;
    CKwEventThread& operator=(const CKwEventThread&) = delete;

    HANDLE m_hEvent;
};

// Win32 semaphore. A failed creation is logged and leaves a NULL handle.
class KW_FRAMEWORK_EXPORT CKwSemaphore
{
public:
    CKwSemaphore(LONG aInitialCount = 0, const char* aName = NULL, LONG aMaximumCount = 0x7fffffff);
    ~CKwSemaphore();

    // Waits for one count without limit. 0, or 10001 on failure.
    int Lock();
    // Releases aCount. 0, or 10001 on failure.
    int UnLock(LONG aCount = 1);
    HANDLE GetSemaphoreType() const { return m_hSemaphore; }

private:
    CKwSemaphore(const CKwSemaphore&) = delete;
    CKwSemaphore& operator=(const CKwSemaphore&) = delete;

    HANDLE m_hSemaphore;
};

// Started/stopped flag of a component: stopped at construction. Written by one thread, polled by another.
class CKwStopFlag
{
public:
    CKwStopFlag() : m_bStoppedFlag(TRUE) {}
    void SetStartFlag() { m_bStoppedFlag.store(FALSE, std::memory_order_release); }
    void SetStopFlag() { m_bStoppedFlag.store(TRUE, std::memory_order_release); }
    BOOL IsFlagStopped() const { return m_bStoppedFlag.load(std::memory_order_acquire); }

    CKwEnsureSingleThread m_Est;

private:
    std::atomic<BOOL> m_bStoppedFlag;
};

// The stop signal of the main thread: Launch, or posting the instance to any thread's queue, stops the main
// thread's reactor loop. The one instance is static; OnDestorySelf does nothing, so it may be posted any
// number of times.
class KW_FRAMEWORK_EXPORT CKwSignalStop : public IKwEvent
{
public:
    static CKwSignalStop* Instance();
    // Stops the main thread (its Stop with NULL) and returns its result; 10001 without a main thread.
    int Launch(int aReason = 0);
    // The same from a queue; 10005 without a main thread.
    int OnEventFire() override;
    void OnDestorySelf() override {}

    CKwSignalStop() : m_nReserved(0) {}
    ~CKwSignalStop() override {}

private:
    int m_nReserved;
    static CKwSignalStop s_kwSignalStopSingleton;
};

// An item of the process-wide clean-up chain. Every library's process-wide objects derive from it (through
// the lazy-singleton wrapper): the constructor links the item in front of the chain, and CleanupAll, run
// first in the thread manager's shutdown, destroys the items newest first. An item's destructor does not
// unlink it: an item in the chain is destroyed only by CleanupAll.
class KW_FRAMEWORK_EXPORT CKwCleanUpBase
{
public:
    static void CleanupAll();

protected:
    CKwCleanUpBase();
    virtual ~CKwCleanUpBase();
    // Default: delete the item.
    virtual void CleanUp();

private:
    CKwCleanUpBase(const CKwCleanUpBase&) = delete;
    CKwCleanUpBase& operator=(const CKwCleanUpBase&) = delete;

    CKwCleanUpBase* m_pNext;

    static CKwCleanUpBase* s_pHeader;
    static int s_nCount;
};

// A read and a write cursor over caller memory (not owned). The cursors are independent: reads are bounded
// by the end of the memory, not by what was written.
class KW_FRAMEWORK_EXPORT CKwDataBlockNoMalloc
{
public:
    CKwDataBlockNoMalloc(const char* aStr, DWORD aLen);

    // 0 when the whole count was copied, 10013 when fewer bytes were, 10008 for a NULL destination, 10002
    // without memory. aBytesRead may be NULL.
    int Read(void* aDest, DWORD aCount, DWORD* aBytesRead = NULL);
    int Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten = NULL);

private:
    const char* m_pBegin;
    const char* m_pEnd;
    const char* m_pCurrentRead;
    char* m_pCurrentWrite;
};
