/*
 * Wraps Win32 critical sections, events and semaphores behind KW_ result codes, and adds a stop
 * request for the main thread, a chain of objects deleted together at clean-up, and a bounded
 * cursor over memory the caller owns. The kernel-object wrappers log a failed call with its
 * GetLastError and return a failure code. The stop request and the chain both reach their shared
 * state through the thread manager, and both allow for there being none.
 */
#include "KwUtilClasses.h"

#include <cstring>

#include "KwLog.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"

namespace {

// NULL: no limit. Otherwise milliseconds of the time value, negative as 0; spans too long for a 32-bit wait
// (s_tvMax among them) mean no limit rather than a wrapped short wait.
DWORD KwTimeoutToMs(const CKwTimeValue* aTimeout)
{
    if (!aTimeout)
        return INFINITE;
    // Widened before the multiplication, so large second counts do not wrap in 32 bits. 2 s and
    // 500000 us give 500 + 2000 = 2500 ms; a rest below one millisecond is cut off, so 999 us
    // becomes 0, a poll without waiting.
    long long llMs = (long long)aTimeout->GetUsec() / 1000 + (long long)aTimeout->GetSec() * 1000;
    if (llMs < 0)
        return 0;
    if (llMs >= (long long)INFINITE)
        return INFINITE;
    return (DWORD)llMs;
}

} // namespace

// ---- Mutexes

int CKwMutexBase::Lock()
{
    ::EnterCriticalSection(&m_Lock);
    return KW_OK;
}

int CKwMutexBase::UnLock()
{
    ::LeaveCriticalSection(&m_Lock);
    return KW_OK;
}

// Never blocks: KW_ERROR_FAILURE means another thread holds the section. The owning thread
// succeeds again, and each success needs its own UnLock.
int CKwMutexBase::TryLock()
{
    return ::TryEnterCriticalSection(&m_Lock) ? KW_OK : KW_ERROR_FAILURE;
}

CKwMutexThread::CKwMutexThread()
{
    ::InitializeCriticalSection(&m_Lock);
}

CKwMutexThread::~CKwMutexThread()
{
    ::DeleteCriticalSection(&m_Lock);
}

CKwMutexThreadRecursive::CKwMutexThreadRecursive()
{
    ::InitializeCriticalSection(&m_Lock);
}

CKwMutexThreadRecursive::~CKwMutexThreadRecursive()
{
    ::DeleteCriticalSection(&m_Lock);
}

// ---- Event

CKwEventThread::CKwEventThread(BOOL aManualReset, BOOL aInitialState, const char* aName)
{
    // With a name already in use by an event, Windows opens that event and ignores both the reset
    // mode and the initial state given here.
    m_hEvent = ::CreateEventA(NULL, aManualReset, aInitialState, aName);
    if (!m_hEvent)
        KW_ERROR_TRACE_THIS("CKwEventThread::CKwEventThread, CreateEventA() failed! err=" << ::GetLastError());
}

CKwEventThread::~CKwEventThread()
{
    if (m_hEvent && !::CloseHandle(m_hEvent))
        KW_ERROR_TRACE_THIS("CKwEventThread::~CKwEventThread, CloseHandle() failed! err=" << ::GetLastError());
}

int CKwEventThread::Wait(CKwTimeValue* aTimeout)
{
    // On an auto-reset event a successful wait also resets it, so one Signal lets one waiter
    // through.
    DWORD dwResult = ::WaitForSingleObject(m_hEvent, KwTimeoutToMs(aTimeout));
    if (dwResult == WAIT_OBJECT_0)
        return KW_OK;
    if (dwResult == WAIT_TIMEOUT)
        return KW_ERROR_TIMEOUT;
    KW_ERROR_TRACE_THIS("CKwEventThread::Wait, WaitForSingleObject() failed! result=" << dwResult
                                                                                      << " err=" << ::GetLastError());
    return KW_ERROR_FAILURE;
}

int CKwEventThread::Signal()
{
    if (::SetEvent(m_hEvent))
        return KW_OK;
    KW_ERROR_TRACE_THIS("CKwEventThread::Signal, SetEvent failed! err=" << ::GetLastError());
    return KW_ERROR_FAILURE;
}

int CKwEventThread::Pulse()
{
    if (::PulseEvent(m_hEvent))
        return KW_OK;
    KW_ERROR_TRACE_THIS("CKwEventThread::Pulse, PulseEvent failed! err=" << ::GetLastError());
    return KW_ERROR_FAILURE;
}

// ---- Semaphore

CKwSemaphore::CKwSemaphore(LONG aInitialCount, const char* aName, LONG aMaximumCount)
{
    m_hSemaphore = ::CreateSemaphoreA(NULL, aInitialCount, aMaximumCount, aName);
    if (!m_hSemaphore)
        KW_ERROR_TRACE_THIS("CKwSemaphore::CKwSemaphore, CreateSemaphoreA() failed! err=" << ::GetLastError());
}

CKwSemaphore::~CKwSemaphore()
{
    if (m_hSemaphore && !::CloseHandle(m_hSemaphore))
        KW_ERROR_TRACE_THIS("CKwSemaphore::~CKwSemaphore, CloseHandle() failed! err=" << ::GetLastError());
}

int CKwSemaphore::Lock()
{
    DWORD dwResult = ::WaitForSingleObject(m_hSemaphore, INFINITE);
    if (dwResult == WAIT_OBJECT_0)
        return KW_OK;
    KW_ERROR_TRACE_THIS("CKwSemaphore::Lock, WaitForSingleObject() failed! result=" << dwResult
                                                                                    << " err=" << ::GetLastError());
    return KW_ERROR_FAILURE;
}

// Adds aCount to the semaphore's count. If that would pass the maximum set at creation, Windows
// adds nothing at all and the call fails.
int CKwSemaphore::UnLock(LONG aCount)
{
    if (::ReleaseSemaphore(m_hSemaphore, aCount, NULL))
        return KW_OK;
    KW_ERROR_TRACE_THIS("CKwSemaphore::UnLock, ReleaseSemaphore() failed! err=" << ::GetLastError());
    return KW_ERROR_FAILURE;
}

// ---- Stop signal

CKwSignalStop CKwSignalStop::s_kwSignalStopSingleton;

CKwSignalStop* CKwSignalStop::Instance()
{
    return &s_kwSignalStopSingleton;
}

namespace {

CKwThread* KwMainThread()
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    return pManager ? pManager->GetThread(CKwThreadManager::TT_MAIN) : NULL;
}

} // namespace

int CKwSignalStop::Launch(int)
{
    // Looked up on each call, so a request made while no main thread is registered fails instead
    // of using a stale pointer.
    CKwThread* pMain = KwMainThread();
    if (!pMain)
        return KW_ERROR_FAILURE;
    return pMain->Stop(NULL);
}

int CKwSignalStop::OnEventFire()
{
    CKwThread* pMain = KwMainThread();
    if (!pMain)
        return KW_ERROR_NULL_POINTER;
    return pMain->Stop(NULL);
}

// ---- Clean-up chain

CKwCleanUpBase* CKwCleanUpBase::s_pHeader = NULL;
int CKwCleanUpBase::s_nCount = 0;

namespace {

// NULL when there is no thread manager; callers then go on without the lock.
CKwMutexThreadRecursive* KwCleanUpMutex()
{
    CKwMutexThreadRecursive* pMutex = NULL;
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager)
        pManager->GetSingletonMutex(pMutex);
    return pMutex;
}

} // namespace

// Puts the new object at the head of the chain, so CleanupAll meets the objects in reverse order
// of construction: A, B, C are cleaned up as C, B, A.
CKwCleanUpBase::CKwCleanUpBase() : m_pNext(NULL)
{
    CKwMutexThreadRecursive* pMutex = KwCleanUpMutex();
    KW_ASSERTE(pMutex);
    if (pMutex)
        pMutex->Lock();
    m_pNext = s_pHeader;
    s_pHeader = this;
    ++s_nCount;
    KW_INFO_TRACE("CKwCleanUpBase::CKwCleanUpBase, Item: " << s_nCount << ", this: " << (const void*)this);
    if (pMutex)
        pMutex->UnLock();
}

// Does not unlink the object, so a chained one must stay alive until CleanupAll reaches it.
CKwCleanUpBase::~CKwCleanUpBase() {}

void CKwCleanUpBase::CleanUp()
{
    // Requires an object made with new.
    delete this;
}

void CKwCleanUpBase::CleanupAll()
{
    // Held for the whole drain, so a constructor on another thread waits until the chain is empty.
    // The mutex is recursive, so clean-up code may take it again on this thread.
    CKwMutexThreadRecursive* pMutex = KwCleanUpMutex();
    if (pMutex)
        pMutex->Lock();
    while (s_pHeader) {
        CKwCleanUpBase* pItem = s_pHeader;
        KW_INFO_TRACE("CKwCleanUpBase::CleanupAll, Item: " << s_nCount << ", this: " << (const void*)pItem);
        --s_nCount;
        // Read before CleanUp, which may delete the item and its link with it.
        CKwCleanUpBase* pNext = pItem->m_pNext;
        pItem->CleanUp();
        s_pHeader = pNext;
    }
    if (pMutex)
        pMutex->UnLock();
}

// ---- Cursor over caller memory

CKwDataBlockNoMalloc::CKwDataBlockNoMalloc(const char* aStr, DWORD aLen)
    : m_pBegin(aStr), m_pEnd(aStr ? aStr + aLen : NULL), m_pCurrentRead(aStr), m_pCurrentWrite(const_cast<char*>(aStr))
{}

// Copies what is left, up to aCount, and moves only the read cursor; Write has its own over the
// same bytes. With 10 bytes in the block, two reads of 8 copy 8 and then 2, the second returning
// KW_ERROR_PARTIAL_DATA with *aBytesRead at 2. A block built on a NULL pointer has NULL cursors
// and gives KW_ERROR_NOT_INITIALIZED.
int CKwDataBlockNoMalloc::Read(void* aDest, DWORD aCount, DWORD* aBytesRead)
{
    KW_ASSERTE_RETURN(aDest, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pCurrentRead, KW_ERROR_NOT_INITIALIZED);
    DWORD dwLeft = (DWORD)(m_pEnd - m_pCurrentRead);
    DWORD dwCount = aCount < dwLeft ? aCount : dwLeft;
    ::memcpy(aDest, m_pCurrentRead, dwCount);
    m_pCurrentRead += dwCount;
    if (aBytesRead)
        *aBytesRead = dwCount;
    return dwCount == aCount ? KW_OK : KW_ERROR_PARTIAL_DATA;
}

int CKwDataBlockNoMalloc::Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten)
{
    KW_ASSERTE_RETURN(aSrc, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pCurrentWrite, KW_ERROR_NOT_INITIALIZED);
    // Measured from the write cursor to the fixed end, so a long write is cut short there and
    // reported as partial, not carried past the caller's memory.
    DWORD dwLeft = (DWORD)(m_pEnd - m_pCurrentWrite);
    DWORD dwCount = aCount < dwLeft ? aCount : dwLeft;
    ::memcpy(m_pCurrentWrite, aSrc, dwCount);
    m_pCurrentWrite += dwCount;
    if (aBytesWritten)
        *aBytesWritten = dwCount;
    return dwCount == aCount ? KW_OK : KW_ERROR_PARTIAL_DATA;
}
