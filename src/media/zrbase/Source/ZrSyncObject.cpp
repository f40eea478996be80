/*
 * Wraps system events and semaphores in objects that own one handle each, and builds a condition
 * from a semaphore, an auto-reset event and a waiter count. In the condition, Wait counts the
 * thread in, gives up the caller's lock and blocks on the semaphore. Signal releases one count;
 * Broadcast releases one per waiter and then blocks until the last of them reports through the
 * event. The waiter count and the broadcast flag tie these three together.
 */
#include "ZrSyncObject.h"

#include <new>

#include "ZrBaseLog.h"
#include "ZrResults.h"
#include "ZrString.h"

namespace {

constexpr LONG kMaxCount = 0x7FFFFFFF;

// Logs the failed call with the converted last error and gives its failure code.
HRESULT ApiError(int aLine, const char* aExpression)
{
    // Read first, because the conversion and the logging may themselves change the thread's last
    // error.
    DWORD error = GetLastError();
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("ZrSyncObject", aLine, aExpression, static_cast<DWORD>(Zr_HresultFromError(error)));
    return Zr_ApiFailure(error);
}

// A wait that ran out leaves no last error of its own behind: name the time-out, not a stale code.
DWORD WaitOn(HANDLE aObject, DWORD aMilliseconds)
{
    DWORD result = WaitForSingleObject(aObject, aMilliseconds);
    if (result == WAIT_TIMEOUT)
        SetLastError(ERROR_TIMEOUT);
    return result;
}

} // namespace

void Zr_InitializeCriticalSection(ZrCriticalSection* aSection, DWORD aSpinCount)
{
    if (!InitializeCriticalSectionAndSpinCount(aSection, aSpinCount))
        throw ZrException(static_cast<long>(E_OUTOFMEMORY));
}

void Zr_InitializeCriticalSection(ZrCriticalSection* aSection)
{
    // InitializeCriticalSection returns nothing, so a failure can only arrive as an exception. It
    // is translated so that callers catch ZrException for both overloads.
    try {
        InitializeCriticalSection(aSection);
    } catch (const std::bad_alloc&) {
        throw ZrException(static_cast<long>(E_OUTOFMEMORY));
    }
}

ZrThreadEvent::ZrThreadEvent(int aManualReset, int aInitiallySignalled, const char* aName)
{
    m_hEvent = CreateEventA(nullptr, aManualReset, aInitiallySignalled, aName);
    if (m_hEvent == nullptr)
        ApiError(__LINE__, "ZrThreadEvent::CreateEvent");
}

ZrThreadEvent::ZrThreadEvent() : ZrThreadEvent(0, 0, nullptr) {}

ZrThreadEvent::~ZrThreadEvent()
{
    if (m_hEvent != nullptr)
        CloseHandle(m_hEvent);
}

HRESULT ZrThreadEvent::Signal()
{
    return SetEvent(m_hEvent) ? 0 : ApiError(__LINE__, "ZrThreadEvent::Signal");
}

HRESULT ZrThreadEvent::Reset()
{
    return ResetEvent(m_hEvent) ? 0 : ApiError(__LINE__, "ZrThreadEvent::Reset");
}

// Wakes only threads already waiting and leaves the event unsignalled, so a pulse without a waiter
// is lost.
HRESULT ZrThreadEvent::Pulse()
{
    return PulseEvent(m_hEvent) ? 0 : ApiError(__LINE__, "ZrThreadEvent::Pulse");
}

HRESULT ZrThreadEvent::Wait(DWORD aMilliseconds)
{
    DWORD result = WaitForSingleObject(m_hEvent, aMilliseconds);
    if (result == WAIT_OBJECT_0)
        return 0;
    if (result == WAIT_TIMEOUT)
        return ZR_E_TIMEOUT;
    ApiError(__LINE__, "ZrThreadEvent::Wait");
    // WAIT_FAILED is 0xFFFFFFFF, so the cast gives -1, which still tests as a failed HRESULT.
    return static_cast<HRESULT>(result);
}

ZrThreadSemaphore::ZrThreadSemaphore(LONG aInitialCount, LONG aMaximumCount, const char* aName)
{
    m_hSemaphore = CreateSemaphoreA(nullptr, aInitialCount, aMaximumCount, aName);
    if (m_hSemaphore == nullptr)
        ApiError(__LINE__, "ZrThreadSemaphore::CreateSemaphore");
}

ZrThreadSemaphore::ZrThreadSemaphore() : ZrThreadSemaphore(0, kMaxCount, nullptr) {}

ZrThreadSemaphore::~ZrThreadSemaphore()
{
    if (m_hSemaphore != nullptr)
        CloseHandle(m_hSemaphore);
}

// A time-out of 0 only tries for a count, yet a miss still writes an error line.
HRESULT ZrThreadSemaphore::Lock(DWORD aMilliseconds)
{
    return WaitOn(m_hSemaphore, aMilliseconds) == WAIT_OBJECT_0 ? 0 : ApiError(__LINE__, "ZrThreadSemaphore::Lock");
}

HRESULT ZrThreadSemaphore::Unlock()
{
    return ReleaseSemaphore(m_hSemaphore, 1, nullptr) ? 0 : ApiError(__LINE__, "ZrThreadSemaphore::Unlock");
}

// All or nothing: with a maximum of 5 and a count of 4, PostN(2) fails and the count stays 4. A
// count of zero or less fails too.
HRESULT ZrThreadSemaphore::PostN(LONG aCount)
{
    return ReleaseSemaphore(m_hSemaphore, aCount, nullptr) ? 0 : ApiError(__LINE__, "ZrThreadSemaphore::PostN");
}

ZrThreadCondition::ZrThreadCondition(ZrCriticalSection* aExternalLock)
    : m_pExternalLock(aExternalLock), m_hWaitSemaphore(nullptr), m_hAllWokenEvent(nullptr), m_nWaiters(0),
      m_bBroadcast(0)
{
    // Comes before the handles are made: if it throws, the destructor does not run, and there is
    // nothing yet to close.
    Zr_InitializeCriticalSection(&m_internalLock);
    m_hWaitSemaphore = CreateSemaphoreA(nullptr, 0, kMaxCount, nullptr);
    if (m_hWaitSemaphore == nullptr)
        ApiError(__LINE__, "ZrThreadSemaphore::CreateSemaphore");
    m_hAllWokenEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_hAllWokenEvent == nullptr)
        ApiError(__LINE__, "ZrThreadCondition::ZrThreadCondition: CreateEventA");
}

// No thread may still be inside Wait, Signal or Broadcast here. The external lock belongs to the
// caller and is left alone.
ZrThreadCondition::~ZrThreadCondition()
{
    if (!CloseHandle(m_hAllWokenEvent))
        ApiError(__LINE__, "ZrThreadCondition::ZrThreadCondition: Close auto reset event handle");
    if (m_hWaitSemaphore != nullptr)
        CloseHandle(m_hWaitSemaphore);
    DeleteCriticalSection(&m_internalLock);
}

HRESULT ZrThreadCondition::Wait(DWORD aMilliseconds)
{
    // Counted in while the external lock is still held, so a thread that changes the state under
    // that lock and then signals sees this waiter. The semaphore keeps the count if the wait has
    // not begun yet.
    EnterCriticalSection(&m_internalLock);
    __atomic_add_fetch(&m_nWaiters, 1, __ATOMIC_SEQ_CST);
    LeaveCriticalSection(&m_internalLock);

    // Leaves one level only: a caller that entered the lock twice would keep it during the wait.
    LeaveCriticalSection(m_pExternalLock);
    HRESULT result = 0;
    if (WaitOn(m_hWaitSemaphore, aMilliseconds) != WAIT_OBJECT_0)
        result = ApiError(__LINE__, "ZrThreadSemaphore::Lock");

    EnterCriticalSection(&m_internalLock);
    // A timed-out thread counts itself out too. With three waiters the results are 2, 1 and 0, and
    // only the thread that gets 0 can report the end of a broadcast.
    LONG left = __atomic_sub_fetch(&m_nWaiters, 1, __ATOMIC_SEQ_CST);
    bool lastOfBroadcast = __atomic_load_n(&m_bBroadcast, __ATOMIC_SEQ_CST) != 0 && left == 0;
    LeaveCriticalSection(&m_internalLock);

    // Must precede taking the external lock back: a broadcaster may hold that lock while it waits
    // for this event, and each would block the other.
    if (lastOfBroadcast && !SetEvent(m_hAllWokenEvent))
        ApiError(__LINE__, "ZrThreadCondition::Wait, SetEvent");
    // Other threads may have held the lock in between, so the caller must test its own condition
    // again even after a result of 0.
    EnterCriticalSection(m_pExternalLock);
    return result;
}

HRESULT ZrThreadCondition::Signal()
{
    EnterCriticalSection(&m_internalLock);
    // With no waiter nothing is released, so the signal is not stored for a later Wait.
    bool haveWaiters = __atomic_load_n(&m_nWaiters, __ATOMIC_SEQ_CST) > 0;
    LeaveCriticalSection(&m_internalLock);
    if (haveWaiters && !ReleaseSemaphore(m_hWaitSemaphore, 1, nullptr))
        return ApiError(__LINE__, "ZrThreadSemaphore::Unlock");
    return 0;
}

HRESULT ZrThreadCondition::Broadcast()
{
    EnterCriticalSection(&m_internalLock);
    if (__atomic_load_n(&m_nWaiters, __ATOMIC_SEQ_CST) <= 0) {
        LeaveCriticalSection(&m_internalLock);
        return 0;
    }
    // Set before the release, since woken threads test the flag on their way out. Set later, the
    // last one could leave without reporting, and the wait below would not end.
    __atomic_store_n(&m_bBroadcast, 1, __ATOMIC_SEQ_CST);
    LeaveCriticalSection(&m_internalLock);

    HRESULT result = 0;
    if (!ReleaseSemaphore(m_hWaitSemaphore, __atomic_load_n(&m_nWaiters, __ATOMIC_SEQ_CST), nullptr)) {
        // Nobody was woken, so nobody would set the all-woken event: waiting for it would hang.
        result = ApiError(__LINE__, "ZrThreadSemaphore::PostN");
    } else if (WaitForSingleObject(m_hAllWokenEvent, INFINITE) != WAIT_OBJECT_0) {
        result = ApiError(__LINE__, "ZrThreadCondition::Broadcast, WaitForSingleObject");
    }
    // Cleared after a failure as well; otherwise a later waiter leaving last would set the event
    // with no broadcast waiting for it.
    __atomic_store_n(&m_bBroadcast, 0, __ATOMIC_SEQ_CST);
    return result;
}

LONG ZrThreadCondition::GetWaiterCount()
{
    EnterCriticalSection(&m_internalLock);
    LONG count = __atomic_load_n(&m_nWaiters, __ATOMIC_SEQ_CST);
    LeaveCriticalSection(&m_internalLock);
    return count;
}
